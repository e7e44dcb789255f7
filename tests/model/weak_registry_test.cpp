#include "model/weak_registry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ridaz {
namespace model {
namespace {

struct Item {
  int key;
};
// Few distinct hashes, so that many entries share a probe run and removals
// must move the entries after them back.
struct ItemHash {
  std::size_t operator()(const Item* i) const { return static_cast<std::size_t>(i->key % 3); }
};
struct ItemEquality {
  bool operator()(const Item* a, const Item* b) const { return a->key == b->key; }
};
using Registry = WeakRegistry<Item, ItemHash, ItemEquality>;

std::shared_ptr<Item> lookup(const Registry& registry, int key) {
  Item probe{key};
  return registry.find(&probe, ItemHash()(&probe));
}

// Every live item stays findable through insertions that grow the table and
// removals (in several orders) that close the gaps they leave.
TEST(WeakRegistryTest, FindsEveryItemThroughGrowthAndRemovals) {
  const std::vector<std::vector<int>> removal_orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 8, 2, 6, 1, 9, 3, 7, 5}};
  for (const auto& order : removal_orders) {
    Registry registry;
    std::vector<std::shared_ptr<Item>> items;
    for (int k = 0; k < 40; ++k) {
      items.push_back(std::make_shared<Item>(Item{k}));
      registry.insert(ItemHash()(items.back().get()), items.back());
    }
    EXPECT_EQ(registry.size(), 40u);
    for (int k : order) {
      registry.remove(items[k].get());
      EXPECT_FALSE(registry.contains(items[k].get()));
    }
    EXPECT_EQ(registry.size(), 30u);
    for (int k = 0; k < 40; ++k) {
      const bool removed = k < 10;
      EXPECT_EQ(lookup(registry, k), removed ? nullptr : items[k]) << k;
      EXPECT_EQ(registry.contains(items[k].get()), !removed) << k;
    }
  }
}

// A dead entry is no match, removing an unknown address changes nothing,
// and an object registered again replaces its former entry.
TEST(WeakRegistryTest, DeadUnknownAndRepeatedEntries) {
  Registry registry;
  auto a = std::make_shared<Item>(Item{1});
  registry.insert(ItemHash()(a.get()), a);
  a.reset();
  EXPECT_EQ(lookup(registry, 1), nullptr);
  Item other{1};
  registry.remove(&other);
  EXPECT_EQ(registry.size(), 1u);

  auto b = std::make_shared<Item>(Item{4});
  registry.insert(ItemHash()(b.get()), b);
  b->key = 5;
  registry.insert(ItemHash()(b.get()), b);
  EXPECT_EQ(registry.size(), 2u);
  EXPECT_EQ(lookup(registry, 5), b);
  b->key = 4;
  EXPECT_EQ(lookup(registry, 4), nullptr);
  registry.remove(b.get());
  EXPECT_EQ(registry.size(), 1u);
  EXPECT_FALSE(registry.contains(b.get()));
}

// An object that keeps its hash and finds its owners itself.
struct KeptItem : std::enable_shared_from_this<KeptItem> {
  explicit KeptItem(int k) : key(k) {}
  int key;
};
struct KeptItemHash {
  std::size_t operator()(const KeptItem* i) const { return static_cast<std::size_t>(i->key % 3); }
};
struct KeptItemEquality {
  bool operator()(const KeptItem* a, const KeptItem* b) const { return a->key == b->key; }
};
using Kept = WeakRegistry<KeptItem, KeptItemHash, KeptItemEquality, false>;

// Objects that keep their hash leave by it: every live one stays findable
// through growth and removals in several orders, and a removal under the
// wrong hash, or of an object never registered, changes nothing.
TEST(WeakRegistryTest, ObjectsKeepingTheirHashLeaveByIt) {
  const std::vector<std::vector<int>> removal_orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 8, 2, 6, 1, 9, 3, 7, 5}};
  for (const auto& order : removal_orders) {
    Kept registry;
    std::vector<std::shared_ptr<KeptItem>> items;
    std::vector<std::size_t> hashes;
    for (int k = 0; k < 40; ++k) {
      items.push_back(std::make_shared<KeptItem>(k));
      hashes.push_back(KeptItemHash()(items.back().get()));
      registry.insert(hashes.back(), items.back());
    }
    EXPECT_EQ(registry.size(), 40u);
    EXPECT_GE(registry.capacity(), 80u);
    KeptItem stranger{0};
    registry.remove(&stranger, hashes[0]);
    registry.remove(items[0].get(), hashes[0] + 1);
    EXPECT_EQ(registry.size(), 40u);
    EXPECT_TRUE(registry.contains(items[0].get(), hashes[0]));
    for (int k : order) {
      registry.remove(items[k].get(), hashes[k]);
      EXPECT_FALSE(registry.contains(items[k].get(), hashes[k]));
    }
    EXPECT_EQ(registry.size(), 30u);
    for (int k = 0; k < 40; ++k) {
      const bool removed = k < 10;
      KeptItem probe{k};
      EXPECT_EQ(registry.find(&probe, hashes[k]), removed ? nullptr : items[k]) << k;
      EXPECT_EQ(registry.contains(items[k].get(), hashes[k]), !removed) << k;
    }
  }
}

// An object that knows its owners is no match while it is being destroyed,
// though its entry stays until it takes it out; a live equal object is.
TEST(WeakRegistryTest, AnObjectBeingDestroyedIsNoMatch) {
  Kept registry;
  KeptItem probe{7};
  const std::size_t hash = KeptItemHash()(&probe);
  auto twin = std::make_shared<KeptItem>(7);
  std::shared_ptr<KeptItem> met_while_dying = twin;
  bool destroyed = false;
  std::shared_ptr<KeptItem> dying(new KeptItem(7), [&](KeptItem* item) {
    met_while_dying = registry.find(&probe, hash);
    registry.remove(item, hash);
    delete item;
    destroyed = true;
  });
  registry.insert(hash, dying);
  EXPECT_EQ(registry.find(&probe, hash), dying);
  dying.reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(met_while_dying, nullptr);
  EXPECT_EQ(registry.size(), 0u);
  registry.insert(hash, twin);
  EXPECT_EQ(registry.find(&probe, hash), twin);
}

// Reserving keeps the entries there findable, never shrinks the table, and
// leaves room for that many entries in all: inserting up to that count moves
// nothing again.
TEST(WeakRegistryTest, ReserveMakesRoomForTheCountInAll) {
  struct Case {
    int before;
    std::size_t reserved;
    std::size_t capacity;
  };
  const std::vector<Case> cases = {
      {0, 0, 16}, {0, 8, 16}, {0, 9, 32}, {5, 100, 256}, {40, 10, 128}, {40, 64, 128}, {40, 65, 256}};
  for (const Case& c : cases) {
    Registry registry;
    std::vector<std::shared_ptr<Item>> items;
    auto add = [&](int k) {
      items.push_back(std::make_shared<Item>(Item{k}));
      registry.insert(ItemHash()(items.back().get()), items.back());
    };
    for (int k = 0; k < c.before; ++k) add(k);
    registry.reserve(c.reserved);
    EXPECT_EQ(registry.capacity(), c.capacity) << c.before << " " << c.reserved;
    for (int k = c.before; k < static_cast<int>(c.reserved); ++k) add(k);
    EXPECT_EQ(registry.capacity(), c.capacity) << c.before << " " << c.reserved;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
      EXPECT_EQ(lookup(registry, k), items[k]) << k;
    }
  }
}

TEST(WeakRegistryTest, RefusesAReserveBeyondAddressableSlots) {
  Registry registry;
  EXPECT_THROW(registry.reserve(std::numeric_limits<std::size_t>::max() / 2), std::length_error);
  EXPECT_EQ(registry.capacity(), 0u);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
