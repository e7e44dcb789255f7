#include "model/expressions/node_verdicts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ridaz {
namespace model {
namespace {

struct Leaf : Payload {};

class NodeVerdictsTest : public ::testing::Test {
 protected:
  // A leaf node per payload, with ids 0, 1, ... in order.
  std::vector<Node*> nodes() {
    std::vector<Node*> made;
    for (Leaf& leaf : leaves) made.push_back(manager.make_node(&leaf));
    return made;
  }

  NodeManager manager;
  std::vector<Leaf> leaves = std::vector<Leaf>(1000);
};

TEST_F(NodeVerdictsTest, ValuesAreKeptPerNodeAcrossGrowth) {
  const std::vector<Node*> all = nodes();
  ASSERT_EQ(all[999]->id, 999u);
  NodeVerdicts verdicts;
  // Nothing recorded: none, inside the table's room and past it.
  EXPECT_EQ(verdicts.get(all[0]), 0);
  verdicts.set(all[3], 7);
  EXPECT_EQ(verdicts.get(all[3]), 7);
  EXPECT_EQ(verdicts.get(all[2]), 0);
  EXPECT_EQ(verdicts.get(all[4]), 0);
  EXPECT_EQ(verdicts.get(all[999]), 0);
  // A node far past the room grows the table; earlier values stay.
  verdicts.set(all[999], 2);
  verdicts.set(all[64], 5);
  verdicts.set(all[63], 4);
  EXPECT_EQ(verdicts.get(all[3]), 7);
  EXPECT_EQ(verdicts.get(all[999]), 2);
  EXPECT_EQ(verdicts.get(all[64]), 5);
  EXPECT_EQ(verdicts.get(all[63]), 4);
  EXPECT_EQ(verdicts.get(all[998]), 0);
  EXPECT_EQ(verdicts.get(all[65]), 0);
  // A later value replaces the former.
  verdicts.set(all[3], 1);
  EXPECT_EQ(verdicts.get(all[3]), 1);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
