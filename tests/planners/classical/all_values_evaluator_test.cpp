// The possible-values evaluator: every row over value sets, its refusals,
// and the pruning and product utilities.

#include "planners/classical/all_values_evaluator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/types/set.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// A small world of fluents and constants, plus the map that gives fluent applications their
// possible values. Expected and actual sets are compared by node pointer, which works because the
// factory hands out the same node for equal constants.
class AllValuesEvaluatorTest : public PlannerTest {
 protected:
  // Fluents hold their types weakly.
  std::shared_ptr<TypeBase> digits = integer_type(0, 9);
  std::shared_ptr<TypeBase> rationals = mf.make_rational_type();
  std::shared_ptr<FluentImpl> x = mf.make_fluent("x", digits, {}, {});
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  // Has an entry in the map, but an empty one, so it serves as the operand without any possible
  // value.
  std::shared_ptr<FluentImpl> none = mf.make_fluent("none", boolean(), {}, {});
  std::shared_ptr<FluentImpl> cell =
      mf.make_fluent("cell", boolean(), {}, {param("i", integer_type(0, 3))});
  // The row for 1 gives 7. The row without arguments is the default for the rest, so k(2) and k(3)
  // are 5.
  std::shared_ptr<ConstantImpl> k =
      mf.make_constant("k", digits, {}, {param("i", integer_type(0, 3))},
                       {{"", table({{{num(1)}, num(7)}, {{}, num(5)}})}});
  // Has no table at all, so evaluating it is an error.
  std::shared_ptr<ConstantImpl> bare = mf.make_constant("bare", digits, {}, {}, {});
  // Has a row for 1 but no default row, so the argument 2 finds no value.
  std::shared_ptr<ConstantImpl> partial = mf.make_constant(
      "partial", digits, {}, {param("i", integer_type(0, 3))}, {{"", table({{{num(1)}, num(7)}})}});

  // Keyed by the application node, so cell(1) and cell(2) are separate entries. Tests may add to
  // it or change it before they evaluate.
  AssignmentMap values;

  AllValuesEvaluatorTest() {
    values[app(x)] = {num(1), num(2)};
    values[app(p)] = {truth(true), truth(false)};
    values[app(none)] = {};
    values[app(cell, {num(1)})] = {truth(true)};
    // cell(0) and cell(3) lie within the parameter's range but get no entry; reading cell(3) is
    // the error case in MissingValuesAreReported.
    values[app(cell, {num(2)})] = {truth(false)};
  }

  // Makes a node of the rational kind even for whole values, so rat(2) and num(2) are different
  // nodes and a comparison of sets tells them apart.
  Node* rat(long n, long d) { return f.make_rational_constant(rational(integer(n), integer(d))); }
  Node* rat(long n) { return rat(n, 1); }

  ValueSet eval(Node* e) {
    // A new evaluator for each call keeps results memoised by an earlier call from hiding changes
    // to the map.
    AllValuesEvaluator evaluator(env, values);
    return evaluator(e);
  }
  // A fluent whose value set is given, for the rows over constants.
  Node* holding(std::string const& name, ValueSet set) {
    auto fluent = mf.make_fluent(name, rationals, {}, {});
    kept.push_back(fluent);
    // The set is stored as given and not checked against the fluent's type, so a test can supply
    // integers here although the fluent is declared rational.
    values[app(fluent)] = std::move(set);
    return app(fluent);
  }
  // References hold their fluents weakly.
  std::vector<std::shared_ptr<FluentImpl>> kept;
};

// Each occurrence of x picks 1 or 2 on its own, so x - x also yields 1 - 2 = -1 and 2 - 1 = 1, and
// x = x can come out false. The result may therefore contain values that no single state produces.
TEST_F(AllValuesEvaluatorTest, OccurrencesOfOneFluentCombineFreely) {
  EXPECT_EQ(eval(f.make_minus(app(x), app(x))), (ValueSet{num(-1), num(0), num(1)}));
  EXPECT_EQ(eval(f.make_equals(app(x), app(x))), (ValueSet{truth(true), truth(false)}));
  EXPECT_EQ(eval(f.make_plus(app(x), app(x))), (ValueSet{num(2), num(3), num(4)}));
  EXPECT_EQ(eval(f.make_times(app(x), num(3))), (ValueSet{num(3), num(6)}));
}

TEST_F(AllValuesEvaluatorTest, IntegersStayIntegersAndMixedValuesBecomeRationals) {
  Node* half = holding("half", {rat(1, 2)});
  EXPECT_EQ(eval(f.make_plus(num(1), half)), ValueSet{rat(3, 2)});
  // One half plus one half is the rational 1, not the integer 1; a result does not return to the
  // integer kind when it happens to be whole.
  EXPECT_EQ(eval(f.make_plus(half, half)), ValueSet{rat(1)});
  EXPECT_NE(rat(1), num(1));
  // Equality compares numeric values across the two kinds, although the nodes for rational 1 and
  // integer 1 differ.
  EXPECT_EQ(eval(f.make_equals(f.make_plus(half, half), num(1))), ValueSet{truth(true)});
  EXPECT_EQ(eval(f.make_equals(num(1), num(2))), ValueSet{truth(false)});
  // An empty sum is the integer 0 and an empty product the integer 1, the neutral elements.
  EXPECT_EQ(eval(f.make_plus(std::vector<Node*>{})), ValueSet{num(0)});
  EXPECT_EQ(eval(f.make_times(std::vector<Node*>{})), ValueSet{num(1)});
}

TEST_F(AllValuesEvaluatorTest, DivisionTruncatesIntegersOnly) {
  EXPECT_EQ(eval(f.make_div(num(7), num(2))), ValueSet{num(3)});
  // Truncation goes toward zero: -3.5 becomes -3, where rounding down would give -4.
  EXPECT_EQ(eval(f.make_div(num(-7), num(2))), ValueSet{num(-3)});
  // One rational operand is enough to make the division exact, even when its value is whole.
  EXPECT_EQ(eval(f.make_div(num(7), rat(2))), ValueSet{rat(7, 2)});
}

// The second operand is the number of decimal digits. The root of 2 to three digits is 1.414,
// which is 707/500. The result is rational even when the root is whole, as for 4.
TEST_F(AllValuesEvaluatorTest, SquareRootsAreRoundedToTheDigitsAsked) {
  EXPECT_EQ(eval(f.make_sqrt(num(4), num(0))), ValueSet{rat(2)});
  EXPECT_EQ(eval(f.make_sqrt(num(2), num(3))), ValueSet{rat(707, 500)});
}

TEST_F(AllValuesEvaluatorTest, OrderingsCompareNumbers) {
  // x may be 1 or 2: 1 < 2 holds and 2 < 2 does not, so both truth values are possible. The next
  // row accepts equality, and only true is left.
  EXPECT_EQ(eval(f.make_lt(app(x), num(2))), (ValueSet{truth(true), truth(false)}));
  EXPECT_EQ(eval(f.make_le(app(x), num(2))), ValueSet{truth(true)});
  EXPECT_EQ(eval(f.make_gt(rat(5, 2), app(x))), ValueSet{truth(true)});
  EXPECT_EQ(eval(f.make_ge(app(x), rat(5, 2))), ValueSet{truth(false)});
}

TEST_F(AllValuesEvaluatorTest, ConnectivesOverSetsOfTruthValues) {
  Node* yes = truth(true);
  Node* no = truth(false);
  EXPECT_EQ(eval(f.make_and(std::vector<Node*>{})), ValueSet{yes});
  EXPECT_EQ(eval(f.make_or(std::vector<Node*>{})), ValueSet{no});
  // An operand without possible values does not empty a connective: the conjunction comes out as
  // false alone, and the disjunction below as true alone. The other operators return an empty set
  // instead.
  EXPECT_EQ(eval(f.make_and(yes, app(none))), ValueSet{no});
  EXPECT_EQ(eval(f.make_or(no, app(none))), ValueSet{yes});
  EXPECT_EQ(eval(f.make_and(app(p), yes)), (ValueSet{yes, no}));
  EXPECT_EQ(eval(f.make_and(yes, yes)), ValueSet{yes});
  EXPECT_EQ(eval(f.make_or(no, no)), ValueSet{no});
  EXPECT_EQ(eval(f.make_or(app(p), no)), (ValueSet{yes, no}));
  EXPECT_EQ(eval(f.make_not(app(p))), (ValueSet{yes, no}));
  EXPECT_EQ(eval(f.make_not(no)), ValueSet{yes});
  EXPECT_EQ(eval(f.make_imply(yes, no)), ValueSet{no});
  // p may be true or false, but a true conclusion makes the implication hold in both cases, so one
  // value remains.
  EXPECT_EQ(eval(f.make_imply(app(p), yes)), ValueSet{yes});
  // Equivalence also accepts numbers and compares them as values, here 1 with 1.
  EXPECT_EQ(eval(f.make_iff(num(1), num(1))), ValueSet{yes});
  EXPECT_EQ(eval(f.make_iff(app(p), yes)), (ValueSet{yes, no}));
  // An operand that decides the result spares the later ones.
  EXPECT_EQ(eval(f.make_and(no, num(3))), ValueSet{no});
  // Reading 3 as a truth value would raise an error, so the result also shows that the second
  // operand was not read.
  EXPECT_EQ(eval(f.make_or(yes, num(3))), ValueSet{yes});
}

// These operators need a value from every operand. With one empty set there is no combination to
// compute, so the result is empty and no error is raised.
TEST_F(AllValuesEvaluatorTest, AnEmptyOperandEmptiesTheOtherRows) {
  Node* empty = app(none);
  for (Node* e :
       {f.make_not(empty), f.make_imply(empty, truth(true)), f.make_iff(empty, empty),
        f.make_equals(empty, num(1)), f.make_lt(empty, num(1)), f.make_minus(num(1), empty),
        f.make_div(num(1), empty), f.make_sqrt(empty, num(2)), f.make_plus(num(1), empty),
        f.make_times(empty, num(2))}) {
    EXPECT_TRUE(eval(e).empty()) << text(e);
  }
}

TEST_F(AllValuesEvaluatorTest, FluentApplicationsReadEveryArgumentValue) {
  // cell(1) is true and cell(2) is false, so the result is the union of both entries.
  Node* index = holding("index", {num(1), num(2), num(7), num(-1)});
  // 7 and -1 are outside the parameter's range and never looked up.
  EXPECT_EQ(eval(app(cell, {index})), (ValueSet{truth(true), truth(false)}));
  Node* outside = holding("outside", {num(7)});
  // When every argument value falls outside the range, nothing is looked up and the set is empty.
  // This differs from cell(3), which is in range but has no entry and raises an error.
  EXPECT_TRUE(eval(app(cell, {outside})).empty());
}

TEST_F(AllValuesEvaluatorTest, ConstantsReadTheirTables) {
  Node* index = holding("index", {num(1), num(2)});
  // The argument 1 reads its own row and gives 7, while 2 falls back on the default row and gives
  // 5.
  EXPECT_EQ(eval(app(k, {index})), (ValueSet{num(7), num(5)}));
  EXPECT_EQ(eval(app(k, {num(3)})), ValueSet{num(5)});
}

// A value that names another constant stands for that constant's values.
TEST_F(AllValuesEvaluatorTest, ConstantsDefinedByConstantsTakeTheirValues) {
  // The table value is itself an expression over another constant: k(1) + 1 = 7 + 1 = 8.
  auto via_k = mf.make_constant("via_k", digits, {}, {},
                                {{"", table({{{}, f.make_plus(app(k, {num(1)}), num(1))}})}});
  // Here the table leads through a second constant: chained(0) takes the value of via_k, 8, and
  // other arguments take k(2), which is 5 by the default row of k.
  auto chained = mf.make_constant("chained", digits, {}, {param("i", integer_type(0, 3))},
                                  {{"", table({{{num(0)}, app(via_k)}, {{}, app(k, {num(2)})}})}});
  EXPECT_EQ(eval(app(via_k)), ValueSet{num(8)});
  Node* index = holding("index", {num(0), num(2)});
  EXPECT_EQ(eval(app(chained, {index})), (ValueSet{num(8), num(5)}));
  EXPECT_EQ(eval(f.make_lt(app(x), app(via_k))), ValueSet{truth(true)});
}

TEST_F(AllValuesEvaluatorTest, MissingValuesAreReported) {
  // Exists as a fluent but has no entry in the map, which is an error, unlike the empty entry of
  // `none`.
  auto lost = mf.make_fluent("lost", boolean(), {}, {});
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(app(lost)); }),
            "InvalidParameterError: Missing value for fluent: lost");
  // The argument 3 is within 0..3, so the lookup takes place and fails. The message spells out the
  // application with its argument.
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(app(cell, {num(3)})); }),
            "InvalidParameterError: Missing value for fluent function: cell(3)");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(app(bare)); }),
            "InvalidParameterError: Unknown value for constant: bare");
  // For constants the message gives only the name, without the argument that found no row.
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(app(partial, {num(2)})); }),
            "InvalidParameterError: Unknown value for constant: partial");
  // The gap in the table matters only when it is reached: the row for 1 still works.
  EXPECT_EQ(eval(app(partial, {num(1)})), ValueSet{num(7)});
}

TEST_F(AllValuesEvaluatorTest, ValuesOfTheWrongKindFailInTheAccessors) {
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(f.make_not(num(1))); }),
            "InvalidParameterError: A boolean constant was expected");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(f.make_plus(num(1), truth(true))); }),
            "InvalidParameterError: An integer constant was expected");
  // The digit count has to be written as an integer constant. A fluent there fails even though its
  // possible values, 1 and 2, are integers.
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(f.make_sqrt(num(4), app(x))); }),
            "InvalidParameterError: An integer constant was expected");
}

// A false first operand spares the reading of later truth values, as with the number 3 above, but
// not the visit to the nodes below. The start anchor is refused when visited, whatever the first
// operand decides.
TEST_F(AllValuesEvaluatorTest, ARefusedNodeFailsEvenUnderADecidedConnective) {
  Node* e = f.make_and(truth(false), f.make_start_anchor());
  EXPECT_EQ(error_of<InvalidParameterError>([&] { eval(e); }),
            "InvalidParameterError: Trying to evaluate a start expression");
}

TEST_F(AllValuesEvaluatorTest, EveryKindWithoutAValueIsRefused) {
  auto q = param("q", boolean());
  std::shared_ptr<ActionImpl> act = mf.make_action("act", {}, false, {}, {}, {});
  Node* set = f.make_set_constant({num(1)});
  using Row = ValueSet (AllValuesEvaluator::*)(Node*) const;
  // Pairs a walk method with a node of its kind and the part of the message that names that kind.
  struct Case {
    Row row;
    Node* node;
    std::string text;
  };
  std::vector<Case> cases = {
      {&AllValuesEvaluator::walk_in, f.make_in(num(1), set), "a set in expression"},
      {&AllValuesEvaluator::walk_subset, f.make_subset(set, set), "a set subset expression"},
      {&AllValuesEvaluator::walk_union, f.make_union(set, set), "a set union expression"},
      {&AllValuesEvaluator::walk_intersection, f.make_intersection(set, set),
       "a set intersection expression"},
      {&AllValuesEvaluator::walk_difference, f.make_difference(set, set),
       "a set difference expression"},
      {&AllValuesEvaluator::walk_set_constant, set, "a set constant expression"},
      {&AllValuesEvaluator::walk_assign, f.make_assign(app(x), num(1)), "an assign expression"},
      {&AllValuesEvaluator::walk_increase, f.make_increase(app(x), num(1)),
       "an increase expression"},
      {&AllValuesEvaluator::walk_decrease, f.make_decrease(app(x), num(1)),
       "an decrease expression"},
      {&AllValuesEvaluator::walk_in_assign,
       f.make_in_assign(f.make_duration_anchor(), f.make_closed_interval(num(1), num(2))),
       "an in-assign expression"},
      {&AllValuesEvaluator::walk_interval, f.make_closed_interval(num(1), num(2)),
       "an interval expression"},
      {&AllValuesEvaluator::walk_temporal_expression, at_start(app(p)), "a temporal expression"},
      {&AllValuesEvaluator::walk_start, f.make_start_anchor(), "a start expression"},
      {&AllValuesEvaluator::walk_end, f.make_end_anchor(), "an end expression"},
      {&AllValuesEvaluator::walk_duration, f.make_duration_anchor(), "a duration expression"},
      {&AllValuesEvaluator::walk_time, f.make_time_anchor(), "a #t expression"},
      {&AllValuesEvaluator::walk_dot, f.make_scoping(app(p), app(p)), "a dot expression"},
      {&AllValuesEvaluator::walk_forall, f.make_forall({q}, {ref(q)}), "a forall expression"},
      {&AllValuesEvaluator::walk_unresolved_symbol, f.make_unresolved_symbol("u", {}),
       "an unresolved symbol expression"},
      {&AllValuesEvaluator::walk_parameter_reference, ref(q), "a parameter reference"},
      {&AllValuesEvaluator::walk_label_reference, f.make_label_reference("l"),
       "a label expression"},
      {&AllValuesEvaluator::walk_contains, f.make_contains(app(p), nullptr, "l"),
       "a contains expression"},
      {&AllValuesEvaluator::walk_action_status_is, f.make_action_status_is(act, "started"),
       "an action status is expression"},
  };
  // One evaluator serves all rows, so an exception from one row must leave it usable for the next.
  AllValuesEvaluator evaluator(env, values);
  for (auto const& c : cases) {
    // The method is called directly instead of evaluating the node from its leaves. Otherwise a
    // refused operand could speak first: the in-assign row contains a duration anchor, which would
    // raise its own message.
    EXPECT_EQ(error_of<InvalidParameterError>([&] { (evaluator.*c.row)(c.node); }),
              "InvalidParameterError: Trying to evaluate " + c.text);
  }
}

TEST_F(AllValuesEvaluatorTest, MemoisedSetsOutliveChangesOfTheMap) {
  AllValuesEvaluator evaluator(env, values);
  EXPECT_EQ(evaluator(app(x)), (ValueSet{num(1), num(2)}));
  // The evaluator reads the fixture's map and holds no copy of it, as the later check on p shows.
  // The stale answer for x therefore comes from the memoised set.
  values[app(x)].insert(num(3));
  EXPECT_EQ(evaluator(app(x)), (ValueSet{num(1), num(2)}));
  // A node above it still reads the memoised set; a fluent not yet valued
  // sees the change.
  EXPECT_EQ(evaluator(f.make_plus(app(x), num(0))), (ValueSet{num(1), num(2)}));
  // p has not been evaluated yet, so this change is seen at its first evaluation.
  values[app(p)] = {truth(true)};
  EXPECT_EQ(evaluator(app(p)), ValueSet{truth(true)});
  // Dropping the memoised sets makes the next evaluation read the map again, and the added 3
  // appears. Whoever changes the map while keeping the evaluator needs this call.
  evaluator.clear_memoization();
  EXPECT_EQ(evaluator(app(x)), (ValueSet{num(1), num(2), num(3)}));
}

TEST_F(AllValuesEvaluatorTest, PruningKeepsWhatTheTypeCanHold) {
  ValueSet set{num(-1), num(0), num(3), num(4), rat(5, 2)};
  prune_impossible_values(f, set, integer_type(0, 3));
  // The bounds are inclusive, so 0 and 3 stay while -1 and 4 go. The rational 5/2 stays as well:
  // only the range is checked, not whether the value is whole.
  EXPECT_EQ(set, (ValueSet{num(0), num(3), rat(5, 2)}));
  ValueSet above{num(-5), rat(7, 2), num(100)};
  // This type is bounded only from below, at 0, so -5 goes and 100 stays.
  prune_impossible_values(f, above, mf.make_rational_type(rational(0), true));
  EXPECT_EQ(above, (ValueSet{rat(7, 2), num(100)}));
  ValueSet mixed{truth(true), num(12)};
  // A boolean type has no numeric range, so nothing is removed, not even the number 12.
  prune_impossible_values(f, mixed, boolean());
  EXPECT_EQ(mixed, (ValueSet{truth(true), num(12)}));
  prune_impossible_values(f, mixed, mf.make_integer_type());
  // An integer type without bounds removes nothing either, and the truth value in the set stays
  // too.
  EXPECT_EQ(mixed.size(), 2u);
}

TEST_F(AllValuesEvaluatorTest, CartesianProductVariesTheFirstSetSlowest) {
  std::vector<ValueSet> sets{{num(1), num(2)}, {num(3)}};
  auto tuples = cartesian_product(sets);
  ASSERT_EQ(tuples.size(), 2u);
  // The order of elements inside a set is not known in advance, so the expected tuples are built
  // from the set's own iteration order.
  std::vector<Node*> firsts(sets[0].begin(), sets[0].end());
  EXPECT_EQ(tuples[0], (std::vector<Node*>{firsts[0], num(3)}));
  EXPECT_EQ(tuples[1], (std::vector<Node*>{firsts[1], num(3)}));
  // Here the first set has a single value, and the two tuples follow the order of the second set.
  std::vector<ValueSet> second{{num(1)}, {num(2), num(3)}};
  auto other = cartesian_product(second);
  std::vector<Node*> seconds(second[1].begin(), second[1].end());
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0], (std::vector<Node*>{num(1), seconds[0]}));
  EXPECT_EQ(other[1], (std::vector<Node*>{num(1), seconds[1]}));
  // Without any sets there is exactly one tuple, the empty one.
  EXPECT_EQ(cartesian_product(std::vector<ValueSet>{}), std::vector<std::vector<Node*>>(1));
  // One empty set leaves no way to complete a tuple, so the product is empty.
  EXPECT_TRUE(cartesian_product(std::vector<ValueSet>{{num(1)}, {}}).empty());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
