#include "planners/tp/ftp/fluent_set.hpp"

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace {

using tp::ftp::FluentSet;

class FluentSetTest : public ::testing::Test {
 protected:
  FluentSetTest() {
    for (long i = 0; i < 200; ++i) {
      nodes.push_back(env.expression_factory.make_integer_constant(integer(i)));
    }
  }

  static bool meet(std::set<Node*> const& a, std::set<Node*> const& b) {
    std::vector<Node*> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return !common.empty();
  }

  Environment env;
  std::vector<Node*> nodes;
};

// Two different nodes whose summary bits are one and the same, and a node
// whose bit is another: the summary alone would call the first pair
// interfering.
TEST_F(FluentSetTest, AnswersAsTheSetsDoWhateverTheSummariesShare) {
  // More nodes than bits: two of them share one.
  Node* a = nullptr;
  Node* same_bit = nullptr;
  for (std::size_t i = 0; i < nodes.size() && a == nullptr; ++i) {
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      if (FluentSet::bit(nodes[i]) != FluentSet::bit(nodes[j])) continue;
      a = nodes[i];
      same_bit = nodes[j];
      break;
    }
  }
  Node* other_bit = nullptr;
  for (Node* n : nodes) {
    if (FluentSet::bit(n) != FluentSet::bit(a)) other_bit = n;
  }
  ASSERT_NE(same_bit, nullptr);
  ASSERT_NE(other_bit, nullptr);
  struct Case {
    std::string what;
    std::set<Node*> x;
    std::set<Node*> y;
    bool shared;
  };
  std::vector<Case> const cases = {
      {"one node in common", {a}, {a}, true},
      {"a common node among others", {a, other_bit}, {same_bit, a}, true},
      {"different nodes, one summary bit", {a}, {same_bit}, false},
      {"different nodes, different bits", {a}, {other_bit}, false},
      {"the bits meet, the nodes do not", {a, other_bit}, {same_bit}, false},
      {"an empty set", {}, {a, same_bit}, false},
      {"two empty sets", {}, {}, false},
  };
  for (Case const& c : cases) {
    FluentSet const x(c.x);
    FluentSet const y(c.y);
    EXPECT_EQ(x.shares_a_node(y), c.shared) << c.what;
    EXPECT_EQ(y.shares_a_node(x), c.shared) << c.what;
    EXPECT_EQ(static_cast<std::set<Node*> const&>(x), c.x) << c.what;
    EXPECT_EQ(x.summary() == 0, c.x.empty()) << c.what;
  }
}

// Random sets of a few nodes, their summaries often meeting by chance:
// every answer is the sets' own.
TEST_F(FluentSetTest, AgreesWithTheIntersectionOnRandomSets) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, 29);
  std::uniform_int_distribution<int> size(0, 4);
  int shared = 0;
  for (int round = 0; round < 2000; ++round) {
    std::set<Node*> x;
    std::set<Node*> y;
    for (int k = size(random); k > 0; --k) x.insert(nodes[pick(random)]);
    for (int k = size(random); k > 0; --k) y.insert(nodes[pick(random)]);
    bool const expected = meet(x, y);
    shared += expected;
    EXPECT_EQ(FluentSet(x).shares_a_node(FluentSet(y)), expected) << round;
  }
  // Both answers came up often.
  EXPECT_GT(shared, 100);
  EXPECT_LT(shared, 1900);
}

}  // namespace
}  // namespace ridaz
