/*
 * Checks substitution over expression nodes through two maps: one replaces whole nodes, the other
 * swaps only the head of an application and keeps its arguments. Results are compared by pointer,
 * which works because the expression factory hands back the same node for the same structure, so
 * each expected value is simply built again. The tests go from plain node replacement through head
 * replacement and its refusals to rebuilding with empty maps and the lifetime of the caller's
 * maps.
 */
#include "model/walkers/expression_substituter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::text;
using testing_support::WalkerTest;
using NodeMap = std::unordered_map<Node*, Node*>;

class ExpressionSubstituterTest : public WalkerTest {
 protected:
  Node* substitute(Node* e, const NodeMap& nodes, const NodeMap& heads = {},
                   bool match_input = false) {
    // A new substituter for each call keeps whatever one case leaves behind from reaching the
    // next, whose maps differ.
    ExpressionSubstituter substituter(env, nodes, heads, match_input);
    return substituter(e);
  }

  std::shared_ptr<InstanceImpl> c_instance = instance("c");
  Node* c = ef.make_instance_reference(c_instance);
  // Held as members because a fluent reference does not keep its fluent alive. The two numeric
  // fluents both take two arguments, so one can take over the other's argument list.
  std::shared_ptr<FluentImpl> f2_fluent = fluent("f2", numeric, 2);
  std::shared_ptr<FluentImpl> g2_fluent = fluent("g2", numeric, 2);
  std::shared_ptr<FluentImpl> h_fluent = fluent("h", t, 1);
  std::shared_ptr<ConstantImpl> k_constant = constant("k", numeric, 1);
  Node* fa = ef.make_fluent_reference(f_fluent, {a});
  // A head is written as an application with an empty argument list, even though the fluent is
  // applied to one argument above; keys of the head map have this form.
  Node* f_head = ef.make_fluent_reference(f_fluent, {});
  Node* k_head = ef.make_constant_reference(k_constant, {});
  Node* s_head = ef.make_unresolved_symbol("s", {});
  Node* sa = ef.make_unresolved_symbol("s", {a});
};

TEST_F(ExpressionSubstituterTest, NodeMapReplacesWholeNodes) {
  EXPECT_EQ(substitute(ef.make_and(x, z), {{x, y}}), ef.make_and(y, z));
  EXPECT_EQ(substitute(ef.make_and(x, z), {{x, y}, {z, n}}), ef.make_and(y, n));
  // No chaining: a replacement is stored as it is.
  EXPECT_EQ(substitute(x, {{x, y}, {y, n}}), y);
  // Each operand is looked up once on its own: x gives y, and the original y gives n, so the new y
  // is not turned into n as well.
  EXPECT_EQ(substitute(ef.make_and(x, y), {{x, y}, {y, n}}), ef.make_and(y, n));
  Node* not_x = ef.make_not(x);
  // The replacement contains its own key x; searching it again would never settle.
  EXPECT_EQ(substitute(ef.make_and(x, y), {{x, not_x}}), ef.make_and(not_x, y));
}

TEST_F(ExpressionSubstituterTest, RebuiltNodeOrWalkedNodeIsLookedUp) {
  // Both the whole node and its argument are keys, so the result shows which form is looked up. By
  // default f(a) is first rebuilt as f(c), which is no key, and stays. With match_input the walked
  // f(a) itself is found and gives b.
  const NodeMap map = {{fa, b}, {a, c}};
  EXPECT_EQ(substitute(fa, map), ef.make_fluent_reference(f_fluent, {c}));
  EXPECT_EQ(substitute(fa, map, {}, true), b);
}

TEST_F(ExpressionSubstituterTest, EveryOccurrenceOfAKeyIsReplaced) {
  Node* conjunction = ef.make_and(x, y);
  EXPECT_EQ(substitute(ef.make_or(conjunction, z), {{conjunction, n}}), ef.make_or(n, z));
  EXPECT_EQ(substitute(ef.make_and(conjunction, ef.make_not(conjunction)), {{conjunction, n}}),
            ef.make_and(n, ef.make_not(n)));
}

TEST_F(ExpressionSubstituterTest, HeadMapReplacesTheHeadAndKeepsSubstitutedArguments) {
  Node* hb = ef.make_fluent_reference(h_fluent, {b});
  Node* hc = ef.make_fluent_reference(h_fluent, {c});
  Node* f2 = ef.make_fluent_reference(f2_fluent, {a, hb});
  Node* g2_head = ef.make_fluent_reference(g2_fluent, {});
  Node* f2_head = ef.make_fluent_reference(f2_fluent, {});
  // Arguments are substituted before the head is swapped: f2(a, h(b)) gets h(c) from the node map,
  // then g2 as its head.
  EXPECT_EQ(substitute(f2, {{b, c}}, {{f2_head, g2_head}}),
            ef.make_fluent_reference(g2_fluent, {a, hc}));
  // A fluent without parameters is its own head.
  EXPECT_EQ(substitute(x, {}, {{x, y}}), y);
  // Only the head of the replacement counts, not its arguments.
  EXPECT_EQ(substitute(fa, {}, {{f_head, ef.make_fluent_reference(h_fluent, {b})}}),
            ef.make_fluent_reference(h_fluent, {a}));
  // The re-headed node then goes through the node map.
  Node* ha = ef.make_fluent_reference(h_fluent, {a});
  EXPECT_EQ(substitute(fa, {{ha, y}}, {{f_head, ha}}), y);
}

TEST_F(ExpressionSubstituterTest, AcceptedKindsOfNewHeads) {
  Node* u_head = ef.make_unresolved_symbol("u", {});
  Node* ka = ef.make_constant_reference(k_constant, {a});
  const std::vector<std::tuple<Node*, Node*, Node*, Node*>> cases = {
      // expression, old head, new head, result
      {fa, f_head, u_head, ef.make_unresolved_symbol("u", {a})},
      {fa, f_head, k_head, ka},
      {ka, k_head, f_head, fa},
      {ka, k_head, u_head, ef.make_unresolved_symbol("u", {a})},
      {sa, s_head, u_head, ef.make_unresolved_symbol("u", {a})},
      {sa, s_head, f_head, fa},
      {sa, s_head, k_head, ka},
      // A symbol may also become an object or a parameter, losing its arguments.
      {sa, s_head, c, c},
      {sa, s_head, p, p},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(substitute(std::get<0>(entry), {}, {{std::get<1>(entry), std::get<2>(entry)}}),
              std::get<3>(entry))
        << text(std::get<0>(entry)) << " with " << text(std::get<2>(entry));
  }
}

TEST_F(ExpressionSubstituterTest, RefusedKindsOfNewHeads) {
  const std::vector<std::tuple<Node*, Node*, Node*>> cases = {
      {fa, f_head, c},
      {fa, f_head, p},
      {ef.make_constant_reference(k_constant, {a}), k_head, c},
      {sa, s_head, tru},
      {sa, s_head, ef.make_label_reference("s")},
  };
  for (const auto& entry : cases) {
    // The application sits under a negation, so the refusal must also come out of a nested
    // position, and the message names the new head, not the application.
    EXPECT_EQ(error_text<InternalError>([&] {
                substitute(ef.make_not(std::get<0>(entry)), {},
                           {{std::get<1>(entry), std::get<2>(entry)}});
              }),
              "InternalError: An application cannot take the head " + text(std::get<2>(entry)) +
                  ": fluents and constants take a fluent, a constant or a name, names also an "
                  "object or a parameter")
        << text(std::get<0>(entry)) << " with " << text(std::get<2>(entry));
  }
}

TEST_F(ExpressionSubstituterTest, EmptyMapsRebuildLikeTheIdentityButForSymbols) {
  // Rebuilding a sum of three operands groups it to the left in pairs, so even empty maps can
  // return a different node; the binary conjunction below comes back as the same pointer.
  EXPECT_EQ(substitute(ef.make_plus({x, y, z}), {}), ef.make_plus(ef.make_plus(x, y), z));
  Node* kept = ef.make_and(x, fa);
  EXPECT_EQ(substitute(kept, {}), kept);
  // Symbols are rebuilt over their substituted arguments.
  EXPECT_EQ(substitute(ef.make_unresolved_symbol("s", {x}), {{x, y}}),
            ef.make_unresolved_symbol("s", {y}));
}

TEST_F(ExpressionSubstituterTest, CallersMapsMayBeDroppedAfterConstruction) {
  auto nodes = std::make_unique<NodeMap>(NodeMap{{x, y}});
  ExpressionSubstituter substituter(env, *nodes, {}, false);
  // Destroys the caller's map before the first walk, so the substituter must work from its own
  // copy. The temporary empty head map is already gone by then, and two walks show that the copy
  // outlasts one use.
  nodes.reset();
  EXPECT_EQ(substituter(ef.make_not(x)), ef.make_not(y));
  EXPECT_EQ(substituter(ef.make_or(x, z)), ef.make_or(y, z));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
