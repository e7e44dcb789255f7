#include "model/expressions/node.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <unordered_set>
#include <vector>

namespace ridaz {
namespace {

// A payload that counts its destructions, to show the manager never frees one.
struct CountingPayload : Payload {
  explicit CountingPayload(int* destroyed) : destroyed(destroyed) {}
  ~CountingPayload() override { ++*destroyed; }
  int* destroyed;
};

class NodeManagerTest : public ::testing::Test {
 protected:
  int destroyed = 0;
  CountingPayload p{&destroyed};
  CountingPayload q{&destroyed};
  NodeManager manager;
};

TEST_F(NodeManagerTest, SameLeafTwiceIsOneNodeAndTakesNoId) {
  Node* a = manager.make_node(&p);
  EXPECT_EQ(manager.size(), 1u);
  Node* b = manager.make_node(&p);
  EXPECT_EQ(a, b);
  EXPECT_EQ(manager.size(), 1u);
  EXPECT_EQ(a->id, 0u);
  EXPECT_EQ(a->payload, &p);
  EXPECT_EQ(a->num_children, 0u);
}

TEST_F(NodeManagerTest, IdsFollowCreationOrderOfDistinctNodes) {
  Node* a = manager.make_node(&p);
  Node* b = manager.make_node(&q);
  Node* ab = manager.make_node(&p, a, b);
  manager.make_node(&p, a, b);  // existing: no id used
  Node* ba = manager.make_node(&p, b, a);
  EXPECT_EQ(a->id, 0u);
  EXPECT_EQ(b->id, 1u);
  EXPECT_EQ(ab->id, 2u);
  EXPECT_EQ(ba->id, 3u);
  EXPECT_NE(ab, ba);  // order of children matters
  EXPECT_EQ(manager.size(), 4u);
}

TEST_F(NodeManagerTest, EqualPayloadValuesInDifferentObjectsAreDifferentNodes) {
  Node* a = manager.make_node(&p);
  EXPECT_NE(manager.make_node(&p, a), manager.make_node(&q, a));
}

TEST_F(NodeManagerTest, ChildrenAreStoredInOrderForEveryArity) {
  std::vector<Node*> leaves;
  std::vector<std::unique_ptr<CountingPayload>> payloads;
  for (int i = 0; i < 6; ++i) {
    payloads.push_back(std::make_unique<CountingPayload>(&destroyed));
    leaves.push_back(manager.make_node(payloads.back().get()));
  }
  Node* one = manager.make_node(&p, leaves[0]);
  Node* two = manager.make_node(&p, leaves[0], leaves[1]);
  Node* three = manager.make_node(&p, leaves[0], leaves[1], leaves[2]);
  Node* four = manager.make_node(&p, leaves[0], leaves[1], leaves[2], leaves[3]);
  Node* six = manager.make_node(&p, leaves.data(), leaves.size());
  const std::vector<std::pair<Node*, std::size_t>> cases = {
      {one, 1}, {two, 2}, {three, 3}, {four, 4}, {six, 6}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.first->num_children, c.second);
    std::vector<Node*> expected(leaves.begin(), leaves.begin() + c.second);
    EXPECT_EQ(c.first->children().to_vector(), expected);
    for (std::size_t i = 0; i < c.second; ++i) EXPECT_EQ(c.first->child(i), leaves[i]);
    // Every child was created first, so it has a smaller id.
    for (Node* child : c.first->children()) EXPECT_LT(child->id, c.first->id);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.first->children().begin()) % alignof(Node*), 0u);
  }
  // The fixed-arity and the array forms build the same node.
  EXPECT_EQ(manager.make_node(&p, leaves.data(), 4), four);
}

TEST_F(NodeManagerTest, AllocAndCacheEqualsMakeNode) {
  Node* leaf = manager.make_node(&p);
  EXPECT_EQ(manager.cache_node(manager.alloc(&p, 0)), leaf);

  Node* block = manager.alloc(&q, 2);
  block->mutable_children()[0] = leaf;
  block->mutable_children()[1] = leaf;
  Node* stored = manager.cache_node(block);
  EXPECT_EQ(stored, manager.make_node(&q, leaf, leaf));
  EXPECT_EQ(stored->id, 1u);
}

TEST_F(NodeManagerTest, NullChildHashesAsZeroButIsDistinctFromFirstNode) {
  Node* first = manager.make_node(&q);
  ASSERT_EQ(first->id, 0u);
  Node* with_null = manager.make_node(&p, nullptr);
  Node* with_first = manager.make_node(&p, first);
  EXPECT_NE(with_null, with_first);
  EXPECT_EQ(manager.make_node(&p, nullptr), with_null);
  EXPECT_EQ(with_null->child(0), nullptr);
  NodeManager::NodeHash hash;
  EXPECT_EQ(hash(with_null), hash(with_first));
}

TEST_F(NodeManagerTest, NodeHashOfLeafIsPayloadAddress) {
  Node* leaf = manager.make_node(&p);
  EXPECT_EQ(NodeManager::NodeHash()(leaf), reinterpret_cast<std::uintptr_t>(&p));
  Node* parent = manager.make_node(&q, leaf);
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(&q);
  h ^= (h >> 2) + (h << 6) + 0x9e3779b9ULL + leaf->id;
  EXPECT_EQ(NodeManager::NodeHash()(parent), h);
}

TEST_F(NodeManagerTest, StdHashIsTheIdAndKeysCompareByPointer) {
  Node* first = manager.make_node(&p);
  Node* second = manager.make_node(&q);
  std::hash<Node*> hash;
  EXPECT_EQ(hash(first), 0u);
  EXPECT_EQ(hash(nullptr), 0u);
  EXPECT_EQ(hash(second), 1u);
  std::unordered_set<Node*> keys{first, nullptr};
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(NodeManagerTest, ManyNodesStayInternedAcrossGrowth) {
  Node* leaf = manager.make_node(&p);
  std::vector<Node*> chain{leaf};
  for (int i = 0; i < 20000; ++i) chain.push_back(manager.make_node(&q, chain.back(), leaf));
  EXPECT_EQ(manager.size(), chain.size());
  Node* rebuilt = leaf;
  for (std::size_t i = 1; i < chain.size(); ++i) {
    rebuilt = manager.make_node(&q, rebuilt, leaf);
    ASSERT_EQ(rebuilt, chain[i]);
    ASSERT_EQ(rebuilt->id, i);
  }
  EXPECT_EQ(manager.size(), chain.size());
}

// Nodes too large for a shared arena chunk, and duplicates offered through
// alloc/cache_node in any order, are interned like the others.
TEST_F(NodeManagerTest, LargeNodesAndOfferedDuplicatesStayInterned) {
  Node* leaf = manager.make_node(&p);
  std::vector<Node*> many(500, leaf);
  Node* large = manager.make_node(&q, many.data(), many.size());
  EXPECT_EQ(large->num_children, 500u);
  EXPECT_EQ(manager.make_node(&q, many.data(), many.size()), large);

  Node* first = manager.alloc(&q, 1);
  first->mutable_children()[0] = leaf;
  Node* second = manager.alloc(&p, 1);
  second->mutable_children()[0] = leaf;
  // The first block is a new node; the second, offered after it, too.
  Node* stored_first = manager.cache_node(first);
  Node* stored_second = manager.cache_node(second);
  EXPECT_EQ(stored_first, first);
  EXPECT_EQ(stored_second, second);
  // Duplicates offered out of allocation order come back as the stored nodes.
  Node* again_first = manager.alloc(&q, 1);
  again_first->mutable_children()[0] = leaf;
  Node* again_large = manager.alloc(&q, many.size());
  for (std::size_t i = 0; i < many.size(); ++i) again_large->mutable_children()[i] = leaf;
  EXPECT_EQ(manager.cache_node(again_first), first);
  EXPECT_EQ(manager.cache_node(again_large), large);
  EXPECT_EQ(manager.size(), 4u);
  // A node made after the returned blocks is whole and has the next id.
  Node* after = manager.make_node(&p, first, second);
  EXPECT_EQ(after->child(0), first);
  EXPECT_EQ(after->child(1), second);
  EXPECT_EQ(after->id, 4u);
}

// A child count beyond what a node header records is refused before any
// memory is asked for.
TEST_F(NodeManagerTest, ChildCountBeyondTheHeaderIsRefused) {
  EXPECT_THROW(manager.alloc(&p, 1ul << 32), std::bad_alloc);
  EXPECT_EQ(manager.size(), 0u);
  Node* leaf = manager.make_node(&p);
  EXPECT_EQ(leaf->id, 0u);
}

// Nodes whose hashes agree in every bit the table keeps (a null child
// hashes like the first node) are told apart by their contents, before and
// after the table moves.
TEST_F(NodeManagerTest, EqualHashesStayDistinctAcrossGrowth) {
  Node* first = manager.make_node(&q);
  std::vector<std::pair<Node*, Node*>> pairs;
  std::vector<std::unique_ptr<CountingPayload>> payloads;
  for (int i = 0; i < 3000; ++i) {
    payloads.push_back(std::make_unique<CountingPayload>(&destroyed));
    Payload* own = payloads.back().get();
    pairs.emplace_back(manager.make_node(own, nullptr), manager.make_node(own, first));
  }
  EXPECT_EQ(manager.size(), 1u + 2 * pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_NE(pairs[i].first, pairs[i].second);
    ASSERT_EQ(manager.make_node(payloads[i].get(), nullptr), pairs[i].first);
    ASSERT_EQ(manager.make_node(payloads[i].get(), first), pairs[i].second);
    ASSERT_EQ(pairs[i].second->child(0), first);
  }
  EXPECT_EQ(manager.size(), 1u + 2 * pairs.size());
}

// Room made ahead holds exactly the nodes asked for: they are made
// without another move of the table, and the table is the one doubling
// would have reached for them. Nodes stored before keep their ids and are
// found again.
TEST_F(NodeManagerTest, ReservedRoomHoldsTheNodesAskedFor) {
  struct Case {
    int before;
    std::uint64_t more;
    std::size_t capacity;
  };
  // 12 nodes fit 16 slots, 13 need 32; 24 fit 32, 25 need 64.
  const Case cases[] = {{0, 0, 0},   {0, 1, 16},  {0, 12, 16},  {0, 13, 32},
                        {5, 7, 16},  {5, 8, 32},  {12, 12, 32}, {12, 13, 64},
                        {20, 1, 32}, {30, 0, 64}, {30, 100, 256}};
  for (const Case& c : cases) {
    NodeManager m;
    Node* leaf = c.before > 0 ? m.make_node(&p) : nullptr;
    std::vector<Node*> made{leaf};
    for (int i = 1; i < c.before; ++i) made.push_back(m.make_node(&q, made.back()));
    m.reserve(c.more);
    EXPECT_EQ(m.capacity(), c.capacity) << c.before << " + " << c.more;
    Node* last = made.back();
    for (std::uint64_t i = 0; i < c.more; ++i) {
      last = last == nullptr ? m.make_node(&p) : m.make_node(&q, last, last);
    }
    EXPECT_EQ(m.capacity(), c.capacity) << c.before << " + " << c.more;
    EXPECT_EQ(m.size(), static_cast<std::uint64_t>(c.before) + c.more);
    for (int i = 1; i < c.before; ++i) {
      ASSERT_EQ(m.make_node(&q, made[i - 1]), made[i]);
      ASSERT_EQ(made[i]->id, static_cast<std::uint64_t>(i));
    }
  }
}

// Ids follow creation order whatever room was made ahead.
TEST_F(NodeManagerTest, ReservingLeavesIdsAsTheyWere) {
  NodeManager reserved;
  reserved.reserve(5000);
  Node* a = manager.make_node(&p);
  Node* b = reserved.make_node(&p);
  for (int i = 0; i < 3000; ++i) {
    a = manager.make_node(i % 2 == 0 ? &q : &p, a);
    b = reserved.make_node(i % 2 == 0 ? &q : &p, b);
    ASSERT_EQ(a->id, b->id);
  }
  EXPECT_EQ(manager.size(), reserved.size());
  EXPECT_THROW(reserved.reserve(std::uint64_t(1) << 40), std::bad_alloc);
  EXPECT_EQ(reserved.make_node(&p), reserved.make_node(&p));
}

// A look-up finds every stored node, before and after the table moves,
// finds none for what was never made (a node of another payload, other
// children, or children in another order), and stores nothing.
TEST_F(NodeManagerTest, LookupFindsStoredNodesAndMakesNone) {
  NodeManager empty;
  EXPECT_EQ(empty.lookup(&p, nullptr, 0), nullptr);
  EXPECT_EQ(empty.size(), 0u);
  Node* leaf = manager.make_node(&p);
  std::vector<Node*> made{leaf};
  for (int i = 0; i < 2000; ++i) {
    made.push_back(manager.make_node(i % 2 == 0 ? &q : &p, made.back(), leaf));
    if (i == 10 || i == 1999) {
      for (std::size_t k = 1; k < made.size(); ++k) {
        Node* const children[2] = {made[k - 1], leaf};
        ASSERT_EQ(manager.lookup(made[k]->payload, children, 2), made[k]) << k;
      }
    }
  }
  const std::uint64_t size = manager.size();
  Node* const swapped[2] = {leaf, made[5]};
  Node* const other_child[2] = {made[5], made[7]};
  EXPECT_EQ(manager.lookup(&p, nullptr, 0), leaf);
  EXPECT_EQ(manager.lookup(&q, nullptr, 0), nullptr);
  EXPECT_EQ(manager.lookup(made[6]->payload, swapped, 2), nullptr);
  EXPECT_EQ(manager.lookup(made[6]->payload, other_child, 2), nullptr);
  EXPECT_EQ(manager.lookup(made[6]->payload, other_child, 1), nullptr);
  EXPECT_EQ(manager.size(), size);
}

// Asking ahead for slots, of stored nodes or of nodes yet to be made (their
// expected addresses), and on a manager without a table, changes nothing.
TEST_F(NodeManagerTest, PrefetchChangesNothing) {
  NodeManager empty;
  Node* const none[1] = {nullptr};
  empty.prefetch(&p, none, 1);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.capacity(), 0u);
  Node* leaf = manager.make_node(&p);
  Node* pair = manager.make_node(&q, leaf, leaf);
  Node* const children[3] = {leaf, pair, reinterpret_cast<Node*>(manager.next_block())};
  for (std::size_t count = 0; count <= 3; ++count) manager.prefetch(&q, children, count);
  EXPECT_EQ(manager.size(), 2u);
  EXPECT_EQ(manager.make_node(&q, leaf, leaf), pair);
  EXPECT_EQ(manager.make_node(&q, pair)->id, 2u);
}

// A new node is made where next_block said while its chunk has room, and
// a node found again moves nothing on.
TEST_F(NodeManagerTest, NextBlockIsWhereTheNextNewNodeGoes) {
  Node* leaf = manager.make_node(&p);
  for (int i = 0; i < 50; ++i) {
    const std::uintptr_t expected = manager.next_block();
    Node* made = manager.make_node(i % 2 == 0 ? &q : &p, leaf, leaf);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(made), expected) << i;
    ASSERT_EQ(manager.next_block(), expected + NodeManager::block_bytes(2)) << i;
    ASSERT_EQ(manager.make_node(i % 2 == 0 ? &q : &p, leaf, leaf), made);
    ASSERT_EQ(manager.next_block(), expected + NodeManager::block_bytes(2)) << i;
    leaf = made;
  }
}

// Nodes made unindexed take their ids in creation order among the others,
// are found by make_node, lookup, cache_node and make_unindexed alike
// before and after their slots are written (also while the table and the
// pending nodes' own table grow), and are made once.
TEST_F(NodeManagerTest, UnindexedNodesAreFoundBeforeAndAfterIndexing) {
  // Chains of pairs, every `interned`-th made by make_node; indexed every
  // `every` nodes (0: only at the end).
  struct Case {
    int interned;
    int every;
  };
  for (Case const c : {Case{0, 0}, Case{3, 0}, Case{0, 700}, Case{5, 2500}}) {
    SCOPED_TRACE(c.interned * 10000 + c.every);
    NodeManager nodes;
    Node* leaf = nodes.make_node(&p);
    std::vector<Node*> made{leaf};
    // Per node: whether make_unindexed made it and it is still pending.
    std::vector<bool> pending{false};
    for (int i = 0; i < 6000; ++i) {
      Node* const children[2] = {made.back(), leaf};
      Payload* payload = i % 2 == 0 ? &q : &p;
      bool const interned = c.interned != 0 && i % c.interned == 0;
      Node* node = interned ? nodes.make_node(payload, children[0], children[1])
                            : nodes.make_unindexed(payload, children, 2);
      ASSERT_EQ(node->id, made.size()) << i;
      ASSERT_EQ(node->child(0), made.back()) << i;
      made.push_back(node);
      pending.push_back(!interned);
      if (c.every != 0 && i % c.every == c.every - 1) {
        pending.assign(pending.size(), false);
        nodes.index_pending();
        ASSERT_EQ(nodes.pending(), 0u);
      }
    }
    EXPECT_GT(nodes.pending(), 0u);
    for (int indexed = 0; indexed < 2; ++indexed) {
      for (std::size_t k = 1; k < made.size(); ++k) {
        Node* const children[2] = {made[k - 1], leaf};
        Payload* payload = made[k]->payload;
        ASSERT_EQ(nodes.lookup(payload, children, 2), made[k]) << k;
        ASSERT_EQ(nodes.make_node(payload, children[0], children[1]), made[k]) << k;
        if (indexed == 0 && pending[k]) {
          ASSERT_EQ(nodes.make_unindexed(payload, children, 2), made[k]) << k;
        }
        Node* offered = nodes.alloc(payload, 2);
        offered->mutable_children()[0] = children[0];
        offered->mutable_children()[1] = children[1];
        ASSERT_EQ(nodes.cache_node(offered), made[k]) << k;
      }
      EXPECT_EQ(nodes.size(), made.size());
      nodes.index_pending();
      EXPECT_EQ(nodes.pending(), 0u);
    }
    // A node over the last one is new again.
    Node* const children[2] = {made.back(), leaf};
    EXPECT_EQ(nodes.lookup(&p, children, 2), nullptr);
    EXPECT_EQ(nodes.make_node(&p, made.back(), leaf)->id, made.size());
  }
}

// The id and the child count share one word: neither spills into the
// other, however large the id or the count.
TEST_F(NodeManagerTest, IdsAndChildCountsKeepApart) {
  std::vector<Node*> leaves;
  leaves.push_back(manager.make_node(&p));
  for (int i = 1; i < 3000; ++i) leaves.push_back(manager.make_node(&p, leaves.back()));
  Node* wide = manager.make_node(&q, leaves.data(), leaves.size());
  EXPECT_EQ(wide->id, 3000u);
  EXPECT_EQ(wide->num_children, 3000u);
  EXPECT_EQ(wide->child(2999), leaves.back());
  EXPECT_EQ(sizeof(Node), 2 * sizeof(void*));
  EXPECT_THROW(manager.alloc(&q, Node::kMaxChildren + 1), std::bad_alloc);
  EXPECT_EQ(manager.size(), 3001u);
}

TEST(NodeManagerLifetime, DestroyingTheManagerFreesNodesButNoPayload) {
  int destroyed = 0;
  CountingPayload p(&destroyed);
  {
    NodeManager manager;
    Node* leaf = manager.make_node(&p);
    for (int i = 0; i < 100; ++i) leaf = manager.make_node(&p, leaf);
  }
  // The node blocks are checked by the leak sanitizer; payloads are untouched.
  EXPECT_EQ(destroyed, 0);
}

}  // namespace
}  // namespace ridaz
