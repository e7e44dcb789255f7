#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/walker_test_support.hpp"
#include "model/walkers/to_dnf.hpp"
#include "model/walkers/to_nnf.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::text;
using testing_support::WalkerTest;
using Conjunction = std::unordered_set<Node*>;
using Form = std::vector<Conjunction>;

std::string form_text(const Form& form) {
  std::string result;
  for (const auto& conjunction : form) {
    result += "{";
    for (Node* literal : conjunction) result += text(literal) + ";";
    result += "}";
  }
  return result;
}

class NormalFormsTest : public WalkerTest {
 protected:
  Node* w = ef.make_fluent_reference(fluent("w", boolean), {});
  Node* three = integer_constant(3);
};

TEST_F(NormalFormsTest, NegationNormalForm) {
  auto c_constant = constant("c", boolean);
  Node* c = ef.make_constant_reference(c_constant, {});
  Node* not_x = ef.make_not(x);
  Node* not_y = ef.make_not(y);
  const std::vector<std::pair<Node*, Node*>> cases = {
      {ef.make_not(ef.make_and(x, not_y)), ef.make_or(not_x, y)},
      {ef.make_not(ef.make_imply(x, y)), ef.make_and(x, not_y)},
      {ef.make_imply(x, y), ef.make_or(not_x, y)},
      {ef.make_not(ef.make_iff(x, y)), ef.make_or(ef.make_and(x, not_y), ef.make_and(not_x, y))},
      {ef.make_iff(x, y), ef.make_or(ef.make_and(x, y), ef.make_and(not_x, not_y))},
      // An equality whose first operand is a boolean fluent, constant or
      // literal is an equivalence.
      {ef.make_equals(x, y), ef.make_or(ef.make_and(x, y), ef.make_and(not_x, not_y))},
      {ef.make_not(ef.make_equals(x, y)), ef.make_or(ef.make_and(x, not_y), ef.make_and(not_x, y))},
      {ef.make_equals(c, y), ef.make_or(ef.make_and(c, y), ef.make_and(ef.make_not(c), not_y))},
      {ef.make_equals(tru, y),
       ef.make_or(ef.make_and(tru, y), ef.make_and(ef.make_not(tru), not_y))},
      // Any other first operand keeps the equality an atom.
      {ef.make_equals(p, x), ef.make_equals(p, x)},
      {ef.make_not(ef.make_equals(p, x)), ef.make_not(ef.make_equals(p, x))},
      {ef.make_equals(n, three), ef.make_equals(n, three)},
      {ef.make_equals(ef.make_lt(n, three), x), ef.make_equals(ef.make_lt(n, three), x)},
      {ef.make_not(ef.make_lt(n, three)), ef.make_not(ef.make_lt(n, three))},
      {ef.make_not(tru), ef.make_not(tru)},
      {tru, tru},
      {ef.make_not(ef.make_not(x)), x},
      {ef.make_not(ef.make_not(ef.make_not(x))), not_x},
      {ef.make_not(ef.make_and({x, y, z})), ef.make_or({not_x, not_y, ef.make_not(z)})},
      {ef.make_not(ef.make_or({x})), ef.make_and({not_x})},
      {ef.make_not(ef.make_and({})), ef.make_or({})},
      {ef.make_and({x, ef.make_or(y, ef.make_imply(z, x))}),
       ef.make_and({x, ef.make_or(y, ef.make_or(ef.make_not(z), x))})},
  };
  ToNNF nnf(env);
  for (const auto& c : cases) EXPECT_EQ(nnf(c.first), c.second) << text(c.first);
  EXPECT_EQ(nnf.recursive_conversion(x, false), not_x);
  EXPECT_EQ(nnf.recursive_conversion(ef.make_imply(x, y), false), ef.make_and(x, not_y));
}

// The negated sides are made first, then the positive conjunction, then the
// disjunction.
TEST_F(NormalFormsTest, EquivalenceMakesItsNodesInAFixedOrder) {
  ToNNF nnf(env);
  Node* result = nnf(ef.make_iff(x, y));
  Node* negative = result->child(1);
  Node* positive = result->child(0);
  EXPECT_LT(negative->child(1)->id, negative->child(0)->id);  // not y before not x
  EXPECT_LT(negative->child(0)->id, negative->id);
  EXPECT_LT(negative->id, positive->id);
  EXPECT_LT(positive->id, result->id);
}

TEST_F(NormalFormsTest, NegationNormalFormOfADeadFluentFails) {
  auto dead = fluent("d", boolean);
  Node* d = ef.make_fluent_reference(dead, {});
  dead.reset();
  ToNNF nnf(env);
  EXPECT_EQ(error_text<InternalError>([&] { nnf(ef.make_equals(d, y)); }),
            "InternalError: Trying to lock an expired weak_ptr!");
}

TEST_F(NormalFormsTest, DisjunctiveNormalForm) {
  Node* equals_fa = ef.make_equals(x, a);
  Node* lt = ef.make_lt(n, three);
  const std::vector<std::pair<Node*, Form>> cases = {
      {ef.make_and(ef.make_or(x, y), ef.make_or(z, w)), {{x, z}, {x, w}, {y, z}, {y, w}}},
      {ef.make_and(x, x), {{x}}},
      {ef.make_or(x, x), {{x}, {x}}},
      {ef.make_and(ef.make_or(x, y), x), {{x}, {y, x}}},
      {ef.make_or(ef.make_and(x, y), z), {{x, y}, {z}}},
      // A disjunction read by a disjunction and by a conjunction.
      {ef.make_and(ef.make_or(x, ef.make_or(y, z)), ef.make_or(y, z)),
       {{x, y}, {x, z}, {y}, {y, z}, {z, y}, {z}}},
      {ef.make_or(ef.make_or(x, y), ef.make_or(ef.make_or(x, y), ef.make_or({}))),
       {{x}, {y}, {x}, {y}}},
      {ef.make_and({x, y, ef.make_or(z, w)}), {{x, y, z}, {x, y, w}}},
      // An object compared with a fluent is turned round.
      {ef.make_equals(a, x), {{equals_fa}}},
      {equals_fa, {{equals_fa}}},
      {ef.make_equals(a, b), {{ef.make_equals(a, b)}}},
      {ef.make_not(ef.make_or(x, y)), {{ef.make_not(ef.make_or(x, y))}}},
      {ef.make_and(lt, ef.make_not(x)), {{lt, ef.make_not(x)}}},
      {tru, {{tru}}},
      {fls, {{fls}}},
      {ef.make_or({}), {}},
      // An and without operands is true.
      {ef.make_and({}), {{tru}}},
      {ef.make_and(ef.make_or({}), x), {}},
  };
  for (const auto& c : cases) {
    ToDNF dnf(env);
    const Form& got = dnf(c.first);
    EXPECT_EQ(got, c.second) << text(c.first) << " gave " << form_text(got);
  }
}

TEST_F(NormalFormsTest, DisjunctiveNormalFormRefusesWhatIsNotACondition) {
  Node* all = ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor());
  const std::vector<Node*> refused = {
      ef.make_imply(x, y),
      ef.make_iff(x, y),
      ef.make_assign(n, three),
      ef.make_increase(n, three),
      ef.make_decrease(n, three),
      ef.make_in_assign(ef.make_duration_anchor(), ef.make_closed_interval(three, three)),
      all,
      ef.make_temporal_expression(all, x),
      ef.make_forall({p_param}, {x}),
      ef.make_contains(x, nullptr, ""),
      ef.make_and(x, ef.make_or(y, ef.make_imply(x, z))),
      // The whole expression is walked, below negations too.
      ef.make_not(ef.make_forall({p_param}, {x})),
  };
  for (Node* e : refused) {
    ToDNF dnf(env);
    EXPECT_EQ(error_text<InternalError>([&] { dnf(e); }), "InternalError: Not supported!")
        << text(e);
  }
}

TEST_F(NormalFormsTest, DisjunctiveNormalFormKeepsItsMemo) {
  ToDNF dnf(env);
  Node* refused = ef.make_and(ef.make_imply(y, z), x);
  EXPECT_EQ(error_text<InternalError>([&] { dnf(refused); }), "InternalError: Not supported!");
  EXPECT_TRUE(dnf.is_memoized(x));
  EXPECT_FALSE(dnf.is_memoized(refused));
  const Form& first = dnf(ef.make_or(x, y));
  EXPECT_EQ(&dnf(ef.make_or(x, y)), &first);
}

// A conjunction of plain literals is made directly: the same set, iterated
// in the same order, as the walk makes under a disjunction (which takes the
// general way), whatever the nesting, duplicates and turned equalities.
TEST_F(NormalFormsTest, ConjunctionOfLiteralsAsTheWalkMakesIt) {
  std::vector<Node*> many;
  for (long i = 0; i < 300; ++i) many.push_back(ef.make_lt(n, integer_constant(i % 250)));
  Node* g_a = ef.make_fluent_reference(g_fluent, {a});
  Node* g_b = ef.make_fluent_reference(g_fluent, {b});
  std::vector<Node*> nested(many.begin(), many.begin() + 100);
  Node* tail = ef.make_and(std::vector<Node*>(many.begin() + 100, many.end()));
  nested.push_back(tail);
  nested.push_back(ef.make_and(x, ef.make_and(ef.make_not(y), x)));
  // (conjunction, an and whose form the walker made before, or null)
  const std::vector<std::pair<Node*, Node*>> cases = {
      {ef.make_and(many), nullptr},
      {ef.make_and(nested), nullptr},
      // A nested and whose form was made is taken whole, in its own order.
      {ef.make_and(z, tail), tail},
      {ef.make_and({ef.make_equals(a, g_a), ef.make_not(z), ef.make_equals(g_b, b), tru, fls}),
       nullptr},
      {ef.make_and(x, ef.make_not(ef.make_equals(g_a, a))), nullptr},
  };
  for (const auto& c : cases) {
    ToDNF direct(env);
    ToDNF walked(env);
    if (c.second != nullptr) {
      direct(c.second);
      walked(c.second);
    }
    const Form& got = direct(c.first);
    const Form& expected = walked(ef.make_or({c.first}));
    ASSERT_EQ(got.size(), 1u) << text(c.first);
    ASSERT_EQ(expected.size(), 1u) << text(c.first);
    const std::vector<Node*> got_order(got.front().begin(), got.front().end());
    const std::vector<Node*> expected_order(expected.front().begin(), expected.front().end());
    EXPECT_EQ(got_order, expected_order) << text(c.first);
  }
}

// The walk completes the last operand first, so the equality turned round
// for it is made before the one for the first operand.
TEST_F(NormalFormsTest, ConjunctionTurnsEqualitiesInTheWalksOrder) {
  Node* g_a = ef.make_fluent_reference(g_fluent, {a});
  Node* g_b = ef.make_fluent_reference(g_fluent, {b});
  Node* conjunction = ef.make_and(ef.make_equals(a, g_a), ef.make_equals(b, g_b));
  ToDNF dnf(env);
  const Form& form = dnf(conjunction);
  Node* first = ef.make_equals(g_a, a);
  Node* second = ef.make_equals(g_b, b);
  EXPECT_EQ(form, (Form{{first, second}}));
  EXPECT_LT(second->id, first->id);
}

// A condition that is its own negation normal form comes back as it is;
// the conversion agrees on every such case, and anything else is converted.
TEST_F(NormalFormsTest, ConditionsThatAreTheirOwnNegationNormalForm) {
  Node* deep = x;
  for (int i = 0; i < 40; ++i) deep = ef.make_and(ef.make_or(deep, y), z);
  std::vector<Node*> wide;
  for (long i = 0; i < 40; ++i) wide.push_back(ef.make_or(x, ef.make_lt(n, integer_constant(i))));
  const std::vector<std::pair<Node*, bool>> cases = {
      {x, true},
      {ef.make_not(x), true},
      {ef.make_and(x, ef.make_or(ef.make_not(y), ef.make_lt(n, three))), true},
      {ef.make_and({}), true},
      {ef.make_not(ef.make_not(x)), false},
      {ef.make_not(ef.make_and(x, y)), false},
      {ef.make_and(x, ef.make_imply(y, z)), false},
      {ef.make_or(x, ef.make_iff(y, z)), false},
      // An equality may be an equivalence.
      {ef.make_and(x, ef.make_equals(y, z)), false},
      {ef.make_equals(n, three), false},
      {deep, true},
      // More pending operands than the check keeps.
      {ef.make_and(wide), false},
  };
  ToNNF nnf(env);
  for (const auto& c : cases) {
    EXPECT_EQ(ToNNF::is_own_normal_form(c.first), c.second) << text(c.first);
    EXPECT_EQ(nnf(c.first), nnf.recursive_conversion(c.first, true)) << text(c.first);
    if (c.second) {
      EXPECT_EQ(nnf(c.first), c.first) << text(c.first);
    }
  }
}

// The two converters together, as the planners apply them.
TEST_F(NormalFormsTest, NegationThenDisjunctiveNormalForm) {
  ToNNF nnf(env);
  ToDNF dnf(env);
  Node* condition = ef.make_not(ef.make_and(x, ef.make_imply(y, z)));
  EXPECT_EQ(dnf(nnf(condition)), (Form{{ef.make_not(x)}, {y, ef.make_not(z)}}));
}

// Far deeper than any call stack: or(not(..), y) nested, so that the
// polarity flips at every level, converted level by level.
TEST_F(NormalFormsTest, NegationNormalFormOfAVeryDeepExpression) {
  constexpr int kDepth = 100000;
  Node* e = x;
  Node* positive = x;  // the expected forms of e and of not(e)
  Node* negative = ef.make_not(x);
  Node* not_y = ef.make_not(y);
  for (int i = 0; i < kDepth; ++i) {
    e = ef.make_or(ef.make_not(e), y);
    Node* next_positive = ef.make_or(negative, y);
    negative = ef.make_and(positive, not_y);
    positive = next_positive;
  }
  ToNNF nnf(env);
  EXPECT_EQ(nnf(e), positive);
  EXPECT_EQ(nnf.recursive_conversion(e, false), negative);
}

// and(e, e) nested: each level doubles the paths to x. Each shared
// sub-expression is converted once, so this ends.
TEST_F(NormalFormsTest, NegationNormalFormConvertsASharedPartOnce) {
  Node* e = ef.make_imply(x, y);
  Node* expected = ef.make_and(x, ef.make_not(y));
  for (int i = 0; i < 64; ++i) {
    e = ef.make_and(e, ef.make_not(ef.make_not(e)));
    expected = ef.make_or(expected, expected);
  }
  ToNNF nnf(env);
  EXPECT_EQ(nnf(ef.make_not(e)), expected);
}

// The nodes of a conversion are made in the order of the plain recursion: in
// two environments built alike, the recursion and the converter give nodes
// of the same ids.
TEST(NormalForms, NegationNormalFormMakesItsNodesInTheRecursionsOrder) {
  struct Scene : testing_support::WalkerTest {
    using WalkerTest::ef;
    using WalkerTest::env;
    void TestBody() override {}
    Node* expression() {
      Node* shared = ef.make_iff(x, ef.make_imply(y, z));
      return ef.make_and({ef.make_or(shared, ef.make_not(shared)),
                          ef.make_imply(shared, ef.make_equals(x, y)),
                          ef.make_not(ef.make_iff(shared, ef.make_not(z)))});
    }
    // The conversion as a plain recursion, without memo.
    Node* recursion(Node* e, bool p) {
      switch (expression_kind(e)) {
        case NOT:
          return recursion(e->child(0), !p);
        case AND:
        case OR: {
          std::vector<Node*> operands;
          for (Node* c : e->children()) operands.push_back(recursion(c, p));
          return (expression_kind(e) == AND) == p ? ef.make_and(operands) : ef.make_or(operands);
        }
        case IMPLY: {
          Node* b = recursion(e->child(1), p);
          Node* a = recursion(e->child(0), !p);
          return p ? ef.make_or(a, b) : ef.make_and(a, b);
        }
        case EQUALS:
        case IFF: {
          Node* b2 = recursion(e->child(1), !p);
          Node* a2 = recursion(e->child(0), false);
          Node* second = ef.make_and(a2, b2);
          Node* b1 = recursion(e->child(1), p);
          Node* a1 = recursion(e->child(0), true);
          return ef.make_or(ef.make_and(a1, b1), second);
        }
        default:
          return p ? e : ef.make_not(e);
      }
    }
  };
  Scene plain;
  Scene converted;
  const std::uint64_t before = plain.ef.make_boolean_constant(true)->id;
  ASSERT_EQ(converted.ef.make_boolean_constant(true)->id, before);
  Node* expected = plain.recursion(plain.expression(), false);
  Node* got = ToNNF(converted.env).recursive_conversion(converted.expression(), false);
  // Both walked together: the same shape, node for node the same id.
  std::vector<std::pair<Node*, Node*>> pending = {{expected, got}};
  std::size_t compared = 0;
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    ASSERT_EQ(a->id, b->id) << text(a) << " / " << text(b);
    ASSERT_EQ(a->num_children, b->num_children);
    for (std::size_t i = 0; i < a->num_children; ++i) pending.emplace_back(a->child(i), b->child(i));
    ++compared;
  }
  EXPECT_GT(compared, 20u);
}

// A flat disjunction or conjunction (binary ors or ands, grouped to the
// right as the parser builds them, or to the left) keeps no form per
// sub-expression: what the walker stores grows with the length, not with its
// square.
TEST_F(NormalFormsTest, NormalFormsOfLongChains) {
  struct Probe : ToDNF {
    using ToDNF::ToDNF;
    std::size_t stored_literals() const {
      std::size_t count = 0;
      for (const auto& entry : memo) {
        for (const Conjunction& c : entry.second) count += c.size();
      }
      return count;
    }
  };
  constexpr std::size_t kLength = 2000;
  std::vector<Node*> literals;
  for (std::size_t i = 0; i < kLength; ++i) {
    literals.push_back(i == 0 ? x : ef.make_lt(n, integer_constant(static_cast<long>(i))));
  }
  const Conjunction all(literals.begin(), literals.end());
  for (bool disjunction : {true, false}) {
    auto join = [&](Node* a, Node* b) { return disjunction ? ef.make_or(a, b) : ef.make_and(a, b); };
    Node* right = literals.back();
    for (std::size_t i = kLength - 1; i-- > 0;) right = join(literals[i], right);
    Node* left = literals.front();
    for (std::size_t i = 1; i < kLength; ++i) left = join(left, literals[i]);
    for (Node* chain : {right, left}) {
      Probe dnf(env);
      const Form& form = dnf(chain);
      if (disjunction) {
        ASSERT_EQ(form.size(), kLength);
        for (std::size_t i = 0; i < kLength; ++i) EXPECT_EQ(form[i], Conjunction{literals[i]});
      } else {
        EXPECT_EQ(form, Form{all});
      }
      EXPECT_LE(dnf.stored_literals(), 3 * kLength);
    }
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
