// The search's paths: a node remade in place reads as a new node on its new
// parent, and a node that lets go of its parent releases only the nodes no
// other path holds.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "planners/tp/event.hpp"
#include "planners/tp/ftp/state_path.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::StatePath;

// The instance numbers from `node` back to the root.
std::vector<unsigned long> numbers(StatePath const* node) {
  std::vector<unsigned long> out;
  for (; node != nullptr; node = node->parent_ptr()) out.push_back(node->event_instance().second);
  return out;
}

TEST(FtpStatePathTest, ARemadeNodeReadsAsANewNodeOnItsNewParent) {
  tp::Event a;
  tp::Event b;
  auto const root = std::make_shared<StatePath>(tp::EventInstance(&a, 2), nullptr, 7);
  auto const left = std::make_shared<StatePath>(tp::EventInstance(&a, 3), root, 8);
  auto const right = std::make_shared<StatePath>(tp::EventInstance(&b, 4), root);
  auto node = std::make_shared<StatePath>(tp::EventInstance(&b, 5), left, 9);
  EXPECT_EQ(numbers(node.get()), (std::vector<unsigned long>{5, 3, 2}));

  node->drop_parent();
  EXPECT_EQ(node->parent_ptr(), nullptr);
  EXPECT_EQ(left.use_count(), 1);
  node->remake(tp::EventInstance(&a, 6), right, StatePath::kNoId);
  EXPECT_EQ(numbers(node.get()), (std::vector<unsigned long>{6, 4, 2}));
  EXPECT_EQ(node->event_instance().first, &a);
  EXPECT_EQ(node->tn_id(), StatePath::kNoId);
  EXPECT_EQ(node->parent(), right);
  EXPECT_EQ(right.use_count(), 2);
}

TEST(FtpStatePathTest, DroppingAParentReleasesOnlyTheNodesNoOtherPathHolds) {
  tp::Event e;
  // A long chain, its middle also held elsewhere: dropping the head's
  // parent releases the nodes above the middle, not by recursion.
  std::shared_ptr<StatePath> chain;
  std::shared_ptr<StatePath> middle;
  std::size_t const n = 200000;
  for (std::size_t k = 0; k < n; ++k) {
    chain = std::make_shared<StatePath>(tp::EventInstance(&e, k), std::move(chain));
    if (k == n / 2) middle = chain;
  }
  std::weak_ptr<StatePath> const next_to_head = chain->parent();
  chain->drop_parent();
  EXPECT_TRUE(next_to_head.expired());
  EXPECT_EQ(middle.use_count(), 1);
  EXPECT_EQ(numbers(middle.get()).size(), n / 2 + 1);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
