/*
 * Checks two converters that the factory's expressions pass through. ToNNF turns implications and
 * equivalences into conjunctions and disjunctions and leaves negation on atoms only; ToDNF turns a
 * condition into a vector of literal sets, one set for each conjunction. Expected results are
 * built through the same expression factory and compared as pointers, which works because the
 * factory returns one node for equal expressions. The remaining tests fix the order in which nodes
 * are made, the errors for unsupported or expired input, and the reuse of memoized results.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/to_dnf.hpp"
#include "model/to_nnf.hpp"
#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::text;
using testing_support::WalkerTest;
using Form = std::vector<std::unordered_set<Node*>>;

// Used only in failure messages. Conjunctions print in the order of the form, but the literals
// within one pair of braces follow the iteration order of the hash set.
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
  // A fourth atom lets the product of two disjunctions, (x or y) and (z or w), have four distinct
  // conjunctions.
  Node* w = ef.make_fluent_reference(fluent("w", boolean), {});
  Node* three = integer_constant(3);
};

TEST_F(NormalFormsTest, NegationNormalForm) {
  auto c_constant = constant("c", boolean);
  Node* c = ef.make_constant_reference(c_constant, {});
  Node* not_x = ef.make_not(x);
  Node* not_y = ef.make_not(y);
  // Each pair is an input and its expected form. In the first one the negation turns the
  // conjunction into a disjunction and reaches both operands: x becomes not x, and not y loses its
  // negation, which gives (not x) or y.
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
  // One converter serves the whole table, so an earlier conversion must not change the result of a
  // later one.
  ToNNF nnf(env);
  for (const auto& c : cases) EXPECT_EQ(nnf(c.first), c.second) << text(c.first);
  // The second argument is the polarity. With false the converter returns the form of the negated
  // expression, so x gives not x, and x implies y gives x and not y.
  EXPECT_EQ(nnf.recursive_conversion(x, false), not_x);
  EXPECT_EQ(nnf.recursive_conversion(ef.make_imply(x, y), false), ef.make_and(x, not_y));
}

// The negated sides are made first, then the positive conjunction, then the
// disjunction.
TEST_F(NormalFormsTest, EquivalenceMakesItsNodesInAFixedOrder) {
  // Node ids grow as nodes are created, so comparing them reveals the order of creation. Building
  // not x ahead of the conversion would break the first check, because the factory would hand back
  // that older node with its lower id.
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
  // The reference node does not keep its fluent alive. To decide whether the equality is an
  // equivalence, the converter must look at the first operand's fluent, and that lookup throws
  // once the last holder is gone.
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
  // Conjunctions come out with the leftmost disjunction varying slowest: (x or y) and (z or w)
  // gives xz, xw, yz, yw. A literal repeated within a conjunction merges, but whole conjunctions
  // are neither merged nor absorbed, so x or x gives {x} twice, and {y, x} stays beside {x}. A
  // negated disjunction counts as one literal here, since pushing negations down is left to ToNNF.
  // An empty disjunction gives no conjunctions at all, and a conjunction with it as an operand is
  // empty too.
  const std::vector<std::pair<Node*, Form>> cases = {
      {ef.make_and(ef.make_or(x, y), ef.make_or(z, w)), {{x, z}, {x, w}, {y, z}, {y, w}}},
      {ef.make_and(x, x), {{x}}},
      {ef.make_or(x, x), {{x}, {x}}},
      {ef.make_and(ef.make_or(x, y), x), {{x}, {y, x}}},
      {ef.make_or(ef.make_and(x, y), z), {{x, y}, {z}}},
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
    // The result is a reference into the converter's memo, so the converter has to live as long as
    // the reference is read.
    const Form& got = dnf(c.first);
    EXPECT_EQ(got, c.second) << text(c.first) << " gave " << form_text(got);
  }
}

TEST_F(NormalFormsTest, DisjunctiveNormalFormRefusesWhatIsNotACondition) {
  Node* all = ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor());
  // Implications and equivalences must be removed by ToNNF first; the others are effects,
  // intervals, timed, quantified or trajectory expressions. The nested implication shows that one
  // refused operand deep inside is enough to refuse the whole condition.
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
  // The operand x is finished before the implication throws, so its result stays in the memo,
  // while the conjunction around it gets no entry.
  Node* refused = ef.make_and(ef.make_imply(y, z), x);
  EXPECT_EQ(error_text<InternalError>([&] { dnf(refused); }), "InternalError: Not supported!");
  EXPECT_TRUE(dnf.is_memoized(x));
  EXPECT_FALSE(dnf.is_memoized(refused));
  // The converter remains usable after the exception, and a second request for the same node
  // returns the very same object.
  const Form& first = dnf(ef.make_or(x, y));
  EXPECT_EQ(&dnf(ef.make_or(x, y)), &first);
}

// The two converters together, as the planners apply them.
TEST_F(NormalFormsTest, NegationThenDisjunctiveNormalForm) {
  ToNNF nnf(env);
  ToDNF dnf(env);
  // The first step gives (not x) or (y and not z), the second splits it into two conjunctions.
  // Giving the condition straight to ToDNF would throw because of the implication.
  Node* condition = ef.make_not(ef.make_and(x, ef.make_imply(y, z)));
  EXPECT_EQ(dnf(nnf(condition)), (Form{{ef.make_not(x)}, {y, ef.make_not(z)}}));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
