#include "model/walkers/free_vars.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <utility>
#include <vector>

#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::text;
using testing_support::WalkerTest;
using NodeSet = std::unordered_set<Node*>;

class ExpressionFreeVarsTest : public WalkerTest {
 protected:
  std::shared_ptr<ConstantImpl> c_constant = constant("c", numeric, 1);
  Node* three = integer_constant(3);
};

TEST_F(ExpressionFreeVarsTest, CollectsFluentReferencesByKind) {
  Node* ga = ef.make_fluent_reference(g_fluent, {a});
  Node* fga = ef.make_fluent_reference(f_fluent, {ga});
  Node* fn = ef.make_fluent_reference(f_fluent, {n});
  const std::vector<std::pair<Node*, NodeSet>> cases = {
      // Arguments of fluents are searched too.
      {ef.make_gt(fga, three), {fga, ga}},
      {fn, {fn, n}},
      // A constant contributes its arguments' fluents, not itself.
      {ef.make_constant_reference(c_constant, {x}), {x}},
      // Only the member of a scoping is searched.
      {ef.make_scoping(a, x), {x}},
      {ef.make_scoping(x, y), {y}},
      // Nor the elements of a set constant, nor a symbol's arguments.
      {ef.make_set_constant({x, y}), {}},
      {ef.make_unresolved_symbol("s", {x}), {}},
      // Only the radicand of a square root.
      {ef.make_sqrt(n, y), {n}},
      {ef.make_not(x), {x}},
      {ef.make_and(x, ef.make_or({y, z, x})), {x, y, z}},
      {ef.make_temporal_expression(ef.make_closed_interval(ef.make_start_anchor(), n),
                                   ef.make_assign(x, y)),
       {n, x, y}},
      {ef.make_forall({p_param}, {x, ef.make_equals(p, a)}), {x}},
      {ef.make_contains(x, n, "l"), {x, n}},
      {ef.make_plus({}), {}},
      {three, {}},
      {a, {}},
      {p, {}},
  };
  ExpressionFreeVars free_vars(env);
  for (const auto& c : cases) EXPECT_EQ(free_vars(c.first), c.second) << text(c.first);
}

// A long chain of binary ors, then of ands, keeps no set per sub-chain: what
// the walker stores grows with the length, not with its square. A sub-chain
// read from elsewhere gets its own set.
TEST_F(ExpressionFreeVarsTest, LongChainsStoreLittle) {
  struct Probe : ExpressionFreeVars {
    using ExpressionFreeVars::ExpressionFreeVars;
    std::size_t stored() const {
      std::size_t count = 0;
      for (const auto& entry : memo) count += entry.second.size();
      return count;
    }
  };
  constexpr long kLength = 3000;
  NodeSet all;
  Node* chain = nullptr;
  Node* middle = nullptr;
  for (long i = kLength; i-- > 0;) {
    Node* fi = ef.make_fluent_reference(f_fluent, {integer_constant(i)});
    all.insert(fi);
    // ands in the second half, ors in the first
    chain = chain == nullptr ? fi : (i < kLength / 2 ? ef.make_or(fi, chain) : ef.make_and(fi, chain));
    if (i == kLength / 2) middle = chain;
  }
  Probe walker(env);
  EXPECT_EQ(walker(chain), all);
  EXPECT_LE(walker.stored(), 3u * kLength);
  EXPECT_EQ(walker(middle).size(), static_cast<std::size_t>(kLength - kLength / 2));
  EXPECT_EQ(walker(ef.make_and(middle, n)).size(), static_cast<std::size_t>(kLength / 2 + 1));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
