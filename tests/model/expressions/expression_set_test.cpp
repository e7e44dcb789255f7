#include <vector>

#include "core/errors.hpp"
#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

class ExpressionSetTest : public testing::ModelObjectsTest {
 protected:
  // Nodes 0..n-1 of the fixture, made in that order (so their ids increase).
  void SetUp() override {
    for (long i = 0; i < 6; ++i) nodes.push_back(integer_constant(100 + i));
  }
  std::vector<Node*> pick(const std::vector<int>& positions) {
    std::vector<Node*> result;
    for (int p : positions) result.push_back(nodes[p]);
    return result;
  }
  static std::vector<Node*> contents(const ExpressionSet& set) {
    return std::vector<Node*>(set.begin(), set.end());
  }

  std::vector<Node*> nodes;
};

// Whatever the order and repetitions of the insertions, one at a time or in
// bulk (into an empty set or after others), the set holds each node once in
// creation order.
TEST_F(ExpressionSetTest, HoldsEachNodeOnceInCreationOrder) {
  struct Case {
    std::vector<int> first;
    std::vector<int> then;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{0, 1, 2}, {}, {0, 1, 2}},
      {{2, 0, 1}, {}, {0, 1, 2}},
      {{1, 1, 0, 1}, {}, {0, 1}},
      {{0, 2}, {1}, {0, 1, 2}},
      {{0, 2}, {2, 3}, {0, 2, 3}},
      {{3, 4}, {0, 1}, {0, 1, 3, 4}},
      {{5, 1}, {4, 4, 2, 0}, {0, 1, 2, 4, 5}},
      {{}, {3, 3}, {3}},
  };
  for (const Case& c : cases) {
    ExpressionSet one_by_one;
    for (Node* n : pick(c.first)) one_by_one.insert(n);
    for (Node* n : pick(c.then)) one_by_one.insert(n);
    ExpressionSet in_bulk;
    const std::vector<Node*> first = pick(c.first);
    const std::vector<Node*> then = pick(c.then);
    in_bulk.insert(first.begin(), first.end());
    in_bulk.insert(then.begin(), then.end());
    EXPECT_EQ(contents(one_by_one), pick(c.expected));
    EXPECT_EQ(contents(in_bulk), pick(c.expected));
  }
}

// Bulk insertions out of order, with repetitions, of small and larger
// sizes, into empty and filled sets: each node once, by id.
TEST_F(ExpressionSetTest, BulkInsertionsOfEverySizeSortAndDropRepeats) {
  std::vector<Node*> many;
  for (long i = 0; i < 80; ++i) many.push_back(integer_constant(1000 + i));
  for (std::size_t size : {2u, 7u, 31u, 32u, 33u, 40u, 80u}) {
    for (std::size_t already : {0u, 1u, 5u}) {
      // A scrambled pick of `size` nodes, some twice.
      std::vector<Node*> batch;
      for (std::size_t i = 0; i < size; ++i) batch.push_back(many[(i * 37 + 11) % size]);
      for (std::size_t i = 0; i < size; i += 3) batch.push_back(many[(i * 37 + 11) % size]);
      ExpressionSet set;
      for (std::size_t i = 0; i < already; ++i) set.insert(many[79 - i]);
      set.insert(batch.begin(), batch.end());
      std::vector<Node*> expected(many.begin(), many.begin() + static_cast<long>(size));
      for (std::size_t i = already; i > 0; --i) {
        if (79 - (i - 1) >= size) expected.push_back(many[79 - (i - 1)]);
      }
      EXPECT_EQ(contents(set), expected) << size << " " << already;
    }
  }
}

TEST_F(ExpressionSetTest, InsertFindAndCount) {
  ExpressionSet set;
  EXPECT_TRUE(set.insert(nodes[3]).second);
  EXPECT_TRUE(set.insert(nodes[1]).second);
  auto again = set.insert(nodes[3]);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, nodes[3]);
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(nodes[1]), 1u);
  EXPECT_EQ(set.count(nodes[2]), 0u);
  EXPECT_EQ(set.find(nodes[4]), set.end());
  EXPECT_EQ(*set.find(nodes[3]), nodes[3]);
  EXPECT_EQ(*set.rbegin(), nodes[3]);
  set.clear();
  EXPECT_TRUE(set.empty());
}

// A set on lent room holds what a set of its own would: in the room while
// every node given fits (a bulk insertion takes room for all it is given,
// repeats included), in memory of its own after. A copy takes memory of
// its own.
TEST_F(ExpressionSetTest, LentRoomHoldsTheNodesWhileTheyFit) {
  struct Case {
    std::size_t room;
    std::vector<int> one_by_one;
    std::vector<int> in_bulk;
    std::vector<int> expected;
    bool in_room;
  };
  const std::vector<Case> cases = {
      {1, {}, {}, {}, true},
      {1, {3}, {}, {3}, true},
      {1, {3, 1}, {}, {1, 3}, false},
      {3, {}, {2, 0, 1}, {0, 1, 2}, true},
      {3, {}, {2, 0, 2, 1}, {0, 1, 2}, false},
      {3, {4}, {2, 0, 1}, {0, 1, 2, 4}, false},
      {4, {5, 0}, {3, 1}, {0, 1, 3, 5}, true},
      {4, {5, 0}, {3, 1, 2, 4}, {0, 1, 2, 3, 4, 5}, false},
  };
  for (const Case& c : cases) {
    std::vector<Node*> room(c.room, nullptr);
    ExpressionSet set;
    set.lend(room.data(), room.size());
    for (Node* n : pick(c.one_by_one)) set.insert(n);
    const std::vector<Node*> bulk = pick(c.in_bulk);
    set.insert(bulk.begin(), bulk.end());
    EXPECT_EQ(contents(set), pick(c.expected)) << c.room;
    EXPECT_EQ(set.begin() == room.data(), c.in_room) << c.room;
    const ExpressionSet copy = set;
    EXPECT_EQ(contents(copy), pick(c.expected)) << c.room;
    EXPECT_TRUE(copy.empty() || copy.begin() != set.begin()) << c.room;
  }
}

// A null node in a bulk addition is refused before any node is added.
TEST_F(ExpressionSetTest, ScopeRefusesNullInBulk) {
  auto a = action("act");
  EXPECT_THROW(a->add_expressions({nodes[0], nullptr}), InvalidParameterError);
  EXPECT_TRUE(a->expressions.empty());
  a->add_expressions({nodes[2], nodes[0], nodes[2]});
  EXPECT_EQ(contents(a->expressions), pick({0, 2}));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
