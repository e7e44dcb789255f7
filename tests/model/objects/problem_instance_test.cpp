/*
 * Exercises a problem instance as the container of a planning model: which names may be added, how
 * action costs gather in one metric, which instances belong to a type, how parameter domains are
 * numbered and expanded into ground fluents, and where the feature queries search. The fixture
 * owns an environment whose factories build the types, declarations and expression nodes, and
 * equal nodes are shared, so tests compare them by pointer. Its user types form a chain, Van under
 * Truck under Vehicle, on which the instance and grounding tests rely. Errors are mostly compared
 * by their full text.
 */
#include "model/objects/problem_instance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/factory_support.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::parameter;

class ProblemInstanceTest : public ::testing::Test {
 protected:
  Environment env;
  // mf and ef refer into env, and the types below are built through mf, so env must stay the first
  // member: members are initialised in declaration order and destroyed in reverse.
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& ef = env.expression_factory;
  std::shared_ptr<TypeBase> boolean = mf.make_boolean_type();
  std::shared_ptr<UserTypeImpl> vehicle = mf.make_user_type("Vehicle");
  std::shared_ptr<UserTypeImpl> truck = mf.make_user_type("Truck");
  std::shared_ptr<UserTypeImpl> van = mf.make_user_type("Van");

  void SetUp() override {
    truck->add_base_type(vehicle);
    van->add_base_type(truck);
  }

  std::shared_ptr<ProblemInstanceImpl> problem(
      const std::vector<std::shared_ptr<FluentImpl>>& fluents,
      const std::vector<std::shared_ptr<InstanceImpl>>& instances = {},
      const std::vector<std::shared_ptr<UserTypeImpl>>& user_types = {}) {
    return mf.make_problem_instance({}, fluents, {}, instances, user_types, {}, {}, {});
  }

  // The texts of a set of nodes in creation order.
  static std::vector<std::string> in_creation_order(const std::unordered_set<Node*>& nodes) {
    std::vector<Node*> sorted(nodes.begin(), nodes.end());
    // An unordered_set has no fixed iteration order. Sorting by id makes the texts comparable and
    // also reveals the order in which grounding made the nodes.
    std::sort(sorted.begin(), sorted.end(), [](Node* a, Node* b) { return a->id < b->id; });
    std::vector<std::string> texts;
    for (Node* n : sorted) {
      std::ostringstream text;
      text << print_expression{n};
      texts.push_back(text.str());
    }
    return texts;
  }
};

// ------------------------------------------------------------ names

TEST_F(ProblemInstanceTest, InstanceAndLabelNamesMustBeFree) {
  auto c = mf.make_constant("c", boolean, {}, {}, {});
  auto f = mf.make_fluent("f", boolean, {}, {});
  auto a = mf.make_action("a", {}, false, {}, {}, {});
  auto i = mf.make_instance("i", vehicle);
  auto p = mf.make_problem_instance({a}, {f}, {c}, {i}, {vehicle}, {}, {}, {});
  Node* node = ef.make_boolean_constant(true);
  p->add_label("l", node);
  // The six names come from six kinds of declaration: constant, fluent, action, instance, user
  // type and label. Both add calls must refuse each of them, so instances and labels share one
  // name space with everything else in the problem.
  for (const char* taken : {"c", "f", "a", "i", "Vehicle", "l"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(error_text([&] { p->add_instance(mf.make_instance(taken, truck)); }),
              std::string("RedefinitionError: Instance '") + taken + "' already defined");
    EXPECT_EQ(error_text([&] { p->add_label(taken, node); }),
              std::string("RedefinitionError: Label '") + taken + "' already defined");
  }
  // The refused calls left nothing behind: i and l are still the only entries.
  EXPECT_EQ(p->all_instances().size(), 1u);
  EXPECT_EQ(p->labels().size(), 1u);
  EXPECT_TRUE(p->has_instance("i"));
  EXPECT_TRUE(p->has_label("l"));
  EXPECT_FALSE(p->has_label("i"));
  // Declarations made afterwards refuse instance and label names too.
  EXPECT_EQ(error_text([&] { p->add_fluent(mf.make_fluent("l", boolean, {}, {})); }),
            "RedefinitionError: Name 'l' already defined in this scope");
  // Constants and fluents report a clash with this scope-wide message, not with the one that says
  // which kind of thing was refused.
  EXPECT_EQ(error_text([&] { p->add_constant(mf.make_constant("i", boolean, {}, {}, {})); }),
            "RedefinitionError: Name 'i' already defined in this scope");
}

TEST_F(ProblemInstanceTest, LabelOrderingsAreASet) {
  auto p = problem({});
  Node* a = ef.make_label_reference("a");
  Node* b = ef.make_label_reference("b");
  p->add_labels_ordering(a, b);
  p->add_labels_ordering(a, b);
  // Orderings are directed, so the reversed pair is an entry of its own: (a, b) given twice and
  // (b, a) given once leave two.
  p->add_labels_ordering(b, a);
  EXPECT_EQ(p->labels_orderings().size(), 2u);
}

// ------------------------------------------------------------ metrics

TEST_F(ProblemInstanceTest, ActionCostsGoIntoOneMetricAndTheFirstCostWins) {
  auto p = problem({});
  auto a = mf.make_action("a", {}, false, {}, {}, {});
  auto b = mf.make_action("b", {}, false, {}, {}, {});
  Node* c1 = ef.make_integer_constant(integer(1));
  Node* c2 = ef.make_integer_constant(integer(2));
  Node* c3 = ef.make_integer_constant(integer(3));
  // With another metric already present, the test can tell that the cost metric is appended behind
  // it and does not replace it.
  p->add_metric(std::make_shared<MinimizeMakespan>());
  p->add_action_cost(a, c1);
  // a already costs c1, so this call changes nothing. The cost of b then joins the same map, which
  // gives one cost metric with two entries.
  p->add_action_cost(a, c2);
  p->add_action_cost(b, c3);
  ASSERT_EQ(p->metrics().size(), 2u);
  EXPECT_EQ(p->metrics()[0]->kind, MINIMIZE_MAKESPAN);
  ASSERT_EQ(p->metrics()[1]->kind, MINIMIZE_ACTION_COST);
  // The downcast relies on the kind asserted just above, so that check has to stay an ASSERT and
  // come first.
  const auto& costs = static_cast<const MinimizeActionCost&>(*p->metrics()[1]).costs;
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_EQ(costs.at(a), c1);
  EXPECT_EQ(costs.at(b), c3);
}

TEST(MetricKindTest, PrintsItsName) {
  // The numbers behind the kinds are pinned along with their names. 4 and -1 are not kinds, yet
  // they must still stream without an error.
  const std::pair<int, const char*> cases[] = {
      {0, "MINIMIZE_MAKESPAN"},
      {1, "MINIMIZE_ACTION_COST"},
      {2, "MINIMIZE_EXPRESSION_ON_FINAL_VALUE"},
      {3, "MAXIMIZE_EXPRESSION_ON_FINAL_VALUE"},
      {4, ""},
      {-1, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream text;
    text << static_cast<MetricKind>(c.first);
    EXPECT_EQ(text.str(), c.second);
  }
}

// ------------------------------------------------------------ instances

TEST_F(ProblemInstanceTest, InstancesOfATypeIncludeDerivedTypesAndAreKept) {
  auto v1 = mf.make_instance("v1", vehicle);
  auto t1 = mf.make_instance("t1", truck);
  auto a1 = mf.make_instance("a1", van);
  auto p = problem({}, {v1, t1, a1}, {vehicle, truck, van});
  // The reference is kept so that its address can be compared with that of a repeated query.
  // Entries are keyed by name, hence a1, t1, v1 and not the order v1, t1, a1 in which the
  // instances were passed.
  const auto& vehicles = p->instances(vehicle);
  std::vector<std::string> names;
  for (const auto& entry : vehicles) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"a1", "t1", "v1"}));
  // Counting derived types, Truck covers t1 and a1, while Van covers a1 alone.
  EXPECT_EQ(p->instances(truck).size(), 2u);
  EXPECT_EQ(p->instances(van).size(), 1u);
  EXPECT_EQ(&p->instances(vehicle), &vehicles);
  // The answer was computed at the first query and is not refreshed.
  p->add_instance(mf.make_instance("t2", truck));
  // t2 is a Truck and so also a Vehicle, yet both stored answers stay as they were, at 3 and 2.
  // Asking the factory for Truck again gives the interned type, so the query below finds the
  // earlier answer.
  EXPECT_EQ(p->instances(vehicle).size(), 3u);
  EXPECT_EQ(p->instances(mf.make_user_type("Truck")).size(), 2u);
}

TEST_F(ProblemInstanceTest, DomainItems) {
  auto v1 = mf.make_instance("v1", vehicle);
  auto v2 = mf.make_instance("v2", vehicle);
  auto t1 = mf.make_instance("t1", truck);
  // The map is ordered by name: t1, v1, v2. Only instances typed exactly Vehicle count as items of
  // that type, so t1 is passed over: index 0 is v1, index 1 is v2 and index 2 is out of bounds.
  const std::map<std::string, std::shared_ptr<InstanceImpl>> instances = {
      {"v1", v1}, {"v2", v2}, {"t1", t1}};
  std::shared_ptr<TypeBase> vehicle_type = vehicle;
  // true comes before false, and the order of ground fluents follows from that.
  EXPECT_EQ(domain_item(env, instances, boolean, 0), ef.make_boolean_constant(true));
  EXPECT_EQ(domain_item(env, instances, boolean, 1), ef.make_boolean_constant(false));
  // An integer item is the lower bound plus the index: -2 + 3 = 1.
  EXPECT_EQ(domain_item(env, instances, mf.make_integer_type(integer(-2), integer(2)), 3),
            ef.make_integer_constant(integer(1)));
  // A rational range with equal bounds holds a single value, which is returned here even for index
  // 7.
  EXPECT_EQ(domain_item(env, instances, mf.make_rational_type(rational(5, 2), rational(5, 2)), 7),
            ef.make_rational_constant(rational(5, 2)));
  EXPECT_EQ(domain_item(env, instances, vehicle_type, 0), ef.make_instance_reference(v1));
  EXPECT_EQ(domain_item(env, instances, vehicle_type, 1), ef.make_instance_reference(v2));
  EXPECT_EQ(error_text([&] { domain_item(env, instances, vehicle_type, 2); }),
            "InternalError: Required element is out-of-bounds!");
  EXPECT_EQ(error_text([&] { domain_item(env, instances, mf.make_set_type(boolean), 0); }),
            "InternalError: Found an undefined finite-domain type");
  auto x = parameter("x", boolean);
  // Given a parameter in place of a type, the lookup goes by the parameter's type, so index 1 is
  // again false.
  EXPECT_EQ(domain_item(env, instances, x, 1), ef.make_boolean_constant(false));
}

// ------------------------------------------------------------ ground fluents

TEST_F(ProblemInstanceTest, GroundFluentsVaryTheFirstParameterFastest) {
  auto f = mf.make_fluent(
      "f", boolean, {},
      {parameter("b", boolean), parameter("n", mf.make_integer_type(integer(1), integer(3)))});
  auto p = problem({f});
  const auto ground = p->all_ground_fluents(false);
  // Two booleans times three integers give six nodes. The order is that of a counter whose lowest
  // digit is the first parameter: for entry 3, 3 mod 2 = 1 picks false and 3 div 2 = 1 picks the
  // second integer, 2.
  EXPECT_EQ(in_creation_order(ground),
            (std::vector<std::string>{"f(true, 1)", "f(false, 1)", "f(true, 2)", "f(false, 2)",
                                      "f(true, 3)", "f(false, 3)"}));
  // Nodes are shared: asking again gives the same nodes.
  EXPECT_EQ(p->all_ground_fluents(false), ground);
}

TEST_F(ProblemInstanceTest, GroundFluentsOverUserTypesTakeExactlyTypedInstances) {
  auto t1 = mf.make_instance("t1", truck);
  auto t2 = mf.make_instance("t2", truck);
  auto a1 = mf.make_instance("a1", van);
  auto at = mf.make_fluent("at", boolean, {}, {parameter("t", truck)});
  // Grounding differs here from instances(), which includes derived types. a1 is a Van, so it
  // fills neither the Truck parameter of at nor the Vehicle parameter of on, and on has no ground
  // form at all.
  auto on = mf.make_fluent("on", boolean, {}, {parameter("v", vehicle)});
  // Without parameters n grounds to itself exactly once.
  auto n = mf.make_fluent("n", mf.make_integer_type(), {}, {});
  auto half = mf.make_fluent(
      "half", boolean, {}, {parameter("r", mf.make_rational_type(rational(5, 2), rational(5, 2)))});
  auto p = problem({at, on, n, half}, {t1, t2, a1}, {vehicle, truck, van});
  EXPECT_EQ(in_creation_order(p->all_ground_fluents(false)),
            (std::vector<std::string>{"at(t1)", "at(t2)", "half(5/2)", "n"}));
  // n is the one fluent here whose value is not boolean, and the count drops from four to three
  // when the flag is true.
  EXPECT_EQ(in_creation_order(p->all_ground_fluents(true)).size(), 3u);
}

TEST_F(ProblemInstanceTest, NonGroundableFluentsAreSkippedOnlyWhenNotAskedFor) {
  std::shared_ptr<TypeBase> text = std::make_shared<StringTypeBase>();
  auto label = mf.make_fluent("label", mf.make_integer_type(), {}, {parameter("s", text)});
  auto p = problem({label});
  // label has an integer value, so with the flag set it is passed over and its string parameter
  // does no harm. With the flag off the same fluent is an error.
  EXPECT_TRUE(p->all_ground_fluents(true).empty());
  EXPECT_EQ(error_text([&] { p->all_ground_fluents(false); }),
            "InvalidParameterError: The problem instance contains a non-groundable fluent.");
  // An integer type without bounds has no finite domain, so it is refused just like a string. The
  // set parameter further down fails with another error, the one domain_item gives for a set type.
  auto unbounded = mf.make_fluent("u", boolean, {}, {parameter("k", mf.make_integer_type())});
  EXPECT_EQ(error_text([&] { problem({unbounded})->all_ground_fluents(false); }),
            "InvalidParameterError: The problem instance contains a non-groundable fluent.");
  auto over_sets = mf.make_fluent("s", boolean, {}, {parameter("k", mf.make_set_type(boolean))});
  EXPECT_EQ(error_text([&] { problem({over_sets})->all_ground_fluents(false); }),
            "InternalError: Found an undefined finite-domain type");
}

TEST_F(ProblemInstanceTest, EmptyDomainsContributeNothing) {
  // Bounds 5 and 1 would give a size of 1 - 5 + 1 = -3, and bounds 5 and 4 give 0. Both have to
  // count as empty; a negative size must not turn into a huge unsigned one.
  auto inverted = mf.make_fluent("inverted", boolean, {},
                                 {parameter("k", mf.make_integer_type(integer(5), integer(1)))});
  auto just_empty = mf.make_fluent("empty", boolean, {},
                                   {parameter("k", mf.make_integer_type(integer(5), integer(4)))});
  // Van is a known type, but this problem holds no instance of it.
  auto no_instances = mf.make_fluent("none", boolean, {}, {parameter("v", van)});
  EXPECT_TRUE(problem({inverted, just_empty, no_instances})->all_ground_fluents(false).empty());
}

TEST_F(ProblemInstanceTest, TooManyGroundFluentsAreReportedNotWrapped) {
  // Each domain has 2^40 values, so three of them multiply to 2^120. In 64 bits that product wraps
  // to 0 and would pass for an empty domain, which is why the overflow has to be detected and
  // reported.
  const integer two_to_40 = integer(2).pow(40);
  auto wide = mf.make_integer_type(integer(1), two_to_40);
  auto product = mf.make_fluent("g", boolean, {},
                                {parameter("a", wide), parameter("b", wide), parameter("c", wide)});
  EXPECT_EQ(error_text([&] { problem({product})->all_ground_fluents(false); }),
            "InvalidParameterError: The fluent 'g' has more ground instances than can be "
            "counted in 64 bits");
  // 2^64 + 1 values would wrap around to 1.
  auto huge = mf.make_fluent(
      "h", boolean, {}, {parameter("a", mf.make_integer_type(integer(0), integer(2).pow(64)))});
  EXPECT_EQ(error_text([&] { problem({huge})->all_ground_fluents(false); }),
            "InvalidParameterError: The fluent 'h' has more ground instances than can be "
            "counted in 64 bits");
  // An empty domain beside huge ones leaves nothing to count.
  auto none = mf.make_fluent(
      "z", boolean, {},
      {parameter("a", wide), parameter("b", wide), parameter("c", wide), parameter("v", van)});
  // a and b alone already pass 64 bits with 2^80, and the empty Van domain comes last. An overflow
  // may therefore not be reported until the remaining domains have been checked for an empty one.
  EXPECT_TRUE(problem({none})->all_ground_fluents(false).empty());
}

TEST_F(ProblemInstanceTest, OnlyFlatProblemsAreGrounded) {
  auto nested = mf.make_user_type("Nested");
  nested->add_fluent(mf.make_fluent("inner", boolean, {"Nested"}, {}));
  // A single fluent inside a user type is enough to refuse grounding, even though the problem has
  // no fluent of its own.
  EXPECT_EQ(error_text([&] { problem({}, {}, {nested})->all_ground_fluents(true); }),
            "InvalidParameterError: The problem instance is not flat!");
  auto with_constant = mf.make_user_type("WithConstant");
  // A constant inside a user type, unlike a fluent, leaves the problem flat.
  with_constant->add_constant(mf.make_constant("k", boolean, {"WithConstant"}, {}, {}));
  EXPECT_TRUE(problem({}, {}, {with_constant})->all_ground_fluents(false).empty());
}

TEST_F(ProblemInstanceTest, GroundingNeedsASharedProblem) {
  ProblemInstanceImpl unshared(env);
  // std::bad_weak_ptr is what shared_from_this throws when no shared_ptr owns the object, so a
  // problem on the stack cannot be grounded.
  EXPECT_THROW(unshared.all_ground_fluents(false), std::bad_weak_ptr);
}

// ------------------------------------------------------------ features

TEST_F(ProblemInstanceTest, FeatureQueriesLookWhereTheyShould) {
  Node* ready = ef.make_fluent_reference(mf.make_fluent("ready", boolean, {}, {}), {});
  Node* whole = ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor());
  Node* contains = ef.make_temporal_expression(ef.make_contains(whole, nullptr, ""), ready);
  Node* forall = ef.make_forall({parameter("x", vehicle)}, {ready});
  // A comparison that involves the time anchor is what has_continuous_change reacts to in these
  // cases.
  Node* timed = ef.make_lt(ef.make_time_anchor(), ef.make_integer_constant(integer(3)));

  // The contains expression sits in an action here, and has_contains answers false. In q it is a
  // statement of the problem itself, and there the query finds it.
  auto acting = mf.make_action("act", {}, false, {}, {contains}, {});
  auto p = mf.make_problem_instance({acting}, {}, {}, {}, {}, {ready}, {}, {});
  EXPECT_FALSE(p->has_contains());
  EXPECT_FALSE(p->has_forall());
  EXPECT_FALSE(p->has_continuous_change());

  auto q = mf.make_problem_instance({}, {}, {}, {}, {}, {contains, timed}, {}, {});
  EXPECT_TRUE(q->has_contains());
  EXPECT_TRUE(q->has_continuous_change());
  EXPECT_FALSE(q->has_forall());

  // A quantifier in an action of a user type nested two levels down.
  auto outer = mf.make_user_type("Outer");
  auto inner = mf.make_user_type("Inner");
  auto innermost = mf.make_user_type("Innermost");
  // The scope path lists the enclosing types from the outside in, while the types are linked from
  // the inside out. has_forall has to descend through Outer and Inner to reach this action.
  innermost->add_action(
      mf.make_action("quantified", {"Outer", "Inner", "Innermost"}, false, {}, {forall}, {}));
  inner->add_user_type(innermost);
  outer->add_user_type(inner);
  auto r = mf.make_problem_instance({}, {}, {}, {}, {outer}, {}, {}, {});
  EXPECT_TRUE(r->has_forall());
  EXPECT_FALSE(r->has_continuous_change());

  // Unlike has_contains, the query for continuous change does look into the actions of the
  // problem.
  auto s = mf.make_problem_instance({mf.make_action("t", {}, false, {}, {timed}, {})}, {}, {}, {},
                                    {}, {}, {}, {});
  EXPECT_TRUE(s->has_continuous_change());
}

// Statements shared by actions are searched once; a later action is still
// searched in those of its own.
TEST_F(ProblemInstanceTest, ContinuousChangeIsFoundPastStatementsSharedByActions) {
  Node* ready = ef.make_fluent_reference(mf.make_fluent("ready", boolean, {}, {}), {});
  Node* timed = ef.make_lt(ef.make_time_anchor(), ef.make_integer_constant(integer(3)));
  auto first = mf.make_action("a", {}, false, {}, {ready}, {});
  auto second = mf.make_action("b", {}, false, {}, {ready}, {});
  // ready is already known from the first two actions when the third is reached. Skipping a known
  // statement must not end the search of that action, or timed would be missed.
  auto third = mf.make_action("c", {}, false, {}, {ready, timed}, {});
  EXPECT_FALSE(mf.make_problem_instance({first, second}, {}, {}, {}, {}, {}, {}, {})
                   ->has_continuous_change());
  EXPECT_TRUE(mf.make_problem_instance({first, second, third}, {}, {}, {}, {}, {}, {}, {})
                  ->has_continuous_change());
}

TEST_F(ProblemInstanceTest, AProblemBuiltDirectlyLeavesTheRegistryAlone) {
  auto f = mf.make_fluent("f", boolean, {}, {});
  // registered keeps the interned problem alive throughout. direct gets the same contents without
  // going through the factory, and its destruction must not remove the registered entry, or the
  // last request would build a new object.
  auto registered = problem({f});
  {
    auto direct = std::make_shared<ProblemInstanceImpl>(env);
    direct->add_fluent(f);
  }
  EXPECT_EQ(problem({f}), registered);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
