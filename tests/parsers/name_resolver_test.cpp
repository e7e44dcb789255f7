/*
 * Tests the name resolver, which turns a parsed problem with placeholder types and unresolved
 * symbols into one whose names point at real declarations. The tests fill the fixture's problem
 * `raw`, run either the declaration phase alone or the whole resolver, and then look the
 * declarations up again by name. That second lookup matters because fluents, constants and actions
 * come back as new objects, while user types stay the same objects and get their new members in
 * place. Expected expressions are built through the factories and compared by node pointer, so
 * equal content has to mean the same node. Error tests compare the complete message, which also
 * pins down which of several errors is raised first.
 */
#include "parsers/name_resolver.hpp"

#include <functional>
#include <sstream>
#include <stdexcept>

#include "model/objects/problem_printer.hpp"
#include "resolver_test_support.hpp"

namespace ridaz {
namespace test {
namespace {

using model::MetricKind;
using model::TypeBase;

// Compares identity, not structure. It also serves for set types, because the tests call
// make_set_type again for the same element and expect to get the very object that the resolver
// used.
bool same_type(const std::shared_ptr<TypeBase>& a, const std::shared_ptr<TypeBase>& b) {
  return a.get() == b.get();
}

// Looks a name up without inserting it, which operator[] would do and which a const map forbids. A
// missing name is recorded as a test failure and yields a default-constructed value, a null
// pointer for maps of shared pointers.
template <class Map>
auto at_name(const Map& map, const std::string& name) {
  auto it = map.find(name);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_NE(it, map.end()) << name;
  return it == map.end() ? typename Map::mapped_type() : it->second;
}

// ---------------------------------------------------------------------------
// Declaration phase.

class DeclarationPhaseTest : public ResolverTest {
 protected:
  // Runs only the first phase, with a new resolver for each call. Declarations in the result have
  // bound types, but expressions are still the raw nodes. User types reachable from `raw` are
  // changed by the call, so a second call on the same problem starts from types that are already
  // bound.
  std::shared_ptr<model::ProblemInstanceImpl> intermediate() {
    return NameResolver(env).resolve_types(raw);
  }
};

// The problem has three unknown names: base type B, fluent type X and symbol nowhere. The whole
// resolver is run, yet only B is reported, so base types are bound before fluent types and before
// any expression is looked at.
TEST_F(DeclarationPhaseTest, UnboundBaseTypeEndsThePassBeforeAnyExpression) {
  user_type(*raw, "A", {placeholder("B")});
  fluent(*raw, "f", placeholder("X"));
  add(sym("nowhere"));
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { resolve(); }),
            "UnresolvedSymbolError: B: unknown type used in inheritance statement");
}

TEST_F(DeclarationPhaseTest, BaseTypesAreReplacedInPlaceWithoutThePlaceholdersOwnBases) {
  // The placeholder stands for B by name only. C is declared nowhere, so following this base would
  // end in an unknown type error instead of a result.
  auto b_placeholder = placeholder("B");
  // A base a front end attached to the placeholder itself is not carried over.
  std::dynamic_pointer_cast<model::UserTypeImpl>(b_placeholder)->add_base_type(placeholder("C"));
  auto a = user_type(*raw, "A", {b_placeholder});
  auto b = user_type(*raw, "B");
  auto result = intermediate();

  EXPECT_EQ(at_name(result->user_types, "A"), a);
  EXPECT_EQ(at_name(raw->user_types, "A"), a);
  ASSERT_EQ(a->base_types().size(), 1u);
  // The set of bases now holds the declared B itself, not the placeholder, and B has gained no
  // base from it.
  EXPECT_TRUE(same_type(*a->base_types().begin(), b));
  EXPECT_TRUE(b->base_types().empty());
}

// N1 names one base next to it in Outer and one at problem level, and both are found, so a base
// type is looked up in the scope of the declaration and in the scopes around it. N2 is added after
// N1 names it, so a forward reference is fine.
TEST_F(DeclarationPhaseTest, NestedBaseTypesAreBoundInTheScopeOfTheirDeclaration) {
  auto top = user_type(*raw, "Top");
  auto outer = user_type(*raw, "Outer");
  auto n1 = user_type(*outer, "N1", {placeholder("N2"), placeholder("Top")});
  auto n2 = user_type(*outer, "N2");
  intermediate();
  ASSERT_EQ(n1->base_types().size(), 2u);
  EXPECT_EQ(n1->base_types().count(n2), 1u);
  EXPECT_EQ(n1->base_types().count(top), 1u);
}

// Hidden exists, but only inside Outer. The scopes visible to N are Sibling and the problem, so a
// type nested in a neighbour does not count.
TEST_F(DeclarationPhaseTest, BaseTypeNestedInASiblingIsUnbound) {
  auto outer = user_type(*raw, "Outer");
  user_type(*outer, "Hidden");
  auto sibling = user_type(*raw, "Sibling");
  user_type(*sibling, "N", {placeholder("Hidden")});
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { intermediate(); }),
            "UnresolvedSymbolError: Hidden: unknown type used in inheritance statement");
}

// The fluent is added first here, so the order of the errors comes from the steps of the pass and
// not from the order of declaration.
TEST_F(DeclarationPhaseTest, BaseTypeErrorComesBeforeTheTypeErrorOfAFluent) {
  fluent(*raw, "f", placeholder("X"));
  user_type(*raw, "A", {placeholder("B")});
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { intermediate(); }),
            "UnresolvedSymbolError: B: unknown type used in inheritance statement");
}

TEST_F(DeclarationPhaseTest, UnboundDeclarationTypes) {
  struct Case {
    const char* label;
    std::function<void()> declare;
    std::string text;
  };
  // Each entry declares one unknown type in a different place. The second has two, X for the value
  // and Y for a parameter, and expects X, which fixes that a fluent's value type is bound before
  // its parameters. The set case shows that the element is what gets reported, E and not set(E).
  const Case cases[] = {
      {"fluent value", [&] { fluent(*raw, "f", placeholder("X")); },
       "UnresolvedSymbolError: X: type unknown"},
      {"value type before parameters",
       [&] { fluent(*raw, "f", placeholder("X"), {param("p", placeholder("Y"))}); },
       "UnresolvedSymbolError: X: type unknown"},
      {"constant parameter",
       [&] { constant(*raw, "c", integer_type(), {param("p", placeholder("Y"))}); },
       "UnresolvedSymbolError: Y: type unknown"},
      {"set element", [&] { fluent(*raw, "s", mf.make_set_type(placeholder("E"))); },
       "UnresolvedSymbolError: E: type unknown"},
      {"action parameter", [&] { action(*raw, "a", {param("p", placeholder("P"))}, {}); },
       "UnresolvedSymbolError: P: type unknown"},
      {"instance",
       [&] { instance("i", std::dynamic_pointer_cast<model::UserTypeImpl>(placeholder("I"))); },
       "UnresolvedSymbolError: I: type unknown"},
      {"type nested elsewhere",
       [&] {
         // Inner is nested in Outer, so a fluent at problem level cannot name it.
         user_type(*user_type(*raw, "Outer"), "Inner");
         fluent(*raw, "f", placeholder("Inner"));
       },
       "UnresolvedSymbolError: Inner: type unknown"},
  };
  for (const auto& c : cases) {
    // Each case needs an empty problem, otherwise the unknown type of an earlier case would be
    // reported again. The lambdas reach `raw` through the fixture when they run, so they declare
    // into the new problem.
    raw = std::make_shared<model::ProblemInstanceImpl>(env);
    c.declare();
    EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { intermediate(); }), c.text) << c.label;
  }
}

// Members of Mid can name a type nested in it (Inner), Mid itself, its enclosing type (Outer) and
// a problem-level type (Top). A rebuilt member's path lists the enclosing user types from the
// outside in, so constant k of Inner has the path Outer, Mid, Inner.
TEST_F(DeclarationPhaseTest, DeclarationsInsideAUserTypeSeeEveryEnclosingScope) {
  auto top = user_type(*raw, "Top");
  auto outer = user_type(*raw, "Outer");
  auto mid = user_type(*outer, "Mid");
  auto inner = user_type(*mid, "Inner");
  fluent(*mid, "fa", placeholder("Inner"));
  fluent(*mid, "fb", placeholder("Mid"));
  fluent(*mid, "fc", placeholder("Top"));
  // No user type called object is declared here; the name still binds, to the factory's object
  // type.
  fluent(*mid, "fd", placeholder("object"), {param("p", placeholder("Outer"))});
  constant(*inner, "k", mf.make_set_type(placeholder("Inner")));
  action(*inner, "act", {param("q", placeholder("Mid"))}, {});
  intermediate();

  auto fa = at_name(mid->fluents, "fa");
  EXPECT_TRUE(same_type(fa->type(), inner));
  EXPECT_EQ(fa->path(), (std::vector<std::string>{"Outer", "Mid"}));
  EXPECT_TRUE(same_type(at_name(mid->fluents, "fb")->type(), mid));
  EXPECT_TRUE(same_type(at_name(mid->fluents, "fc")->type(), top));
  auto fd = at_name(mid->fluents, "fd");
  EXPECT_TRUE(same_type(fd->type(), mf.make_object_type()));
  EXPECT_TRUE(same_type(fd->parameters().at(0)->type(), outer));
  auto k = at_name(inner->constants, "k");
  EXPECT_TRUE(same_type(k->type(), mf.make_set_type(inner)));
  EXPECT_EQ(k->path(), (std::vector<std::string>{"Outer", "Mid", "Inner"}));
  auto act = at_name(inner->actions, "act");
  EXPECT_TRUE(same_type(act->parameters().at(0)->type(), mid));
  EXPECT_EQ(act->path(), (std::vector<std::string>{"Outer", "Mid", "Inner"}));
  // The set types of nested user types are registered in their enclosing type.
  EXPECT_TRUE(outer->has_set_type(mid));
  EXPECT_TRUE(mid->has_set_type(inner));
}

// If the names of A stayed bound once A had been handled, the fluent of B would find Nested. The
// error shows that a nested scope is closed again before the next type.
TEST_F(DeclarationPhaseTest, NestedNamesAreUnboundAgainAfterTheirType) {
  auto a = user_type(*raw, "A");
  user_type(*a, "Nested");
  auto b = user_type(*raw, "B");
  fluent(*b, "f", placeholder("Nested"));
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { intermediate(); }),
            "UnresolvedSymbolError: Nested: type unknown");
}

// A set of a placeholder becomes the set type of the declared U. A set whose element needs no
// binding keeps its type object, and so does a set of sets: ss comes back with exactly the type it
// was declared with.
TEST_F(DeclarationPhaseTest, SetTypes) {
  auto u = user_type(*raw, "U");
  auto ints = mf.make_set_type(integer_type());
  auto nested_sets = mf.make_set_type(mf.make_set_type(placeholder("U")));
  fluent(*raw, "su", mf.make_set_type(placeholder("U")));
  fluent(*raw, "si", ints);
  fluent(*raw, "ss", nested_sets);
  auto result = intermediate();
  EXPECT_TRUE(same_type(at_name(result->fluents, "su")->type(), mf.make_set_type(u)));
  EXPECT_TRUE(same_type(at_name(result->fluents, "si")->type(), ints));
  EXPECT_TRUE(same_type(at_name(result->fluents, "ss")->type(), nested_sets));
}

// The name object is reserved: a user type declared under it does not hide the factory's type, so
// a fluent of type object never gets the declared one here.
TEST_F(DeclarationPhaseTest, ObjectIsTheFactorysObjectTypeEvenOverAUserTypeOfThatName) {
  auto declared_object = user_type(*raw, "object");
  fluent(*raw, "f", placeholder("object"));
  auto result = intermediate();
  auto type = at_name(result->fluents, "f")->type();
  EXPECT_TRUE(same_type(type, mf.make_object_type()));
  EXPECT_FALSE(same_type(type, declared_object));
}

// Fixes what the first phase replaces and what it passes on. Fluent, constant, action and instance
// are new objects with bound types, the user type is the same object, and the expressions in the
// action and the problem are the raw nodes.
TEST_F(DeclarationPhaseTest, IntermediateProblemContent) {
  auto u = user_type(*raw, "U");
  auto raw_fluent = fluent(*raw, "f", boolean(), {param("p", placeholder("U"))});
  auto raw_constant = constant(*raw, "c", integer_type(), {param("p", placeholder("U"))});
  auto i = instance("i", std::dynamic_pointer_cast<model::UserTypeImpl>(placeholder("U")));
  // g is declared nowhere and p is a parameter of the action. Both stay unresolved symbols after
  // this phase, which neither binds nor refuses names in expressions.
  Node* body = sym("g", {sym("p")});
  auto raw_action = action(*raw, "a", {param("p", placeholder("U"))}, {body});
  Node* goal = sym("f", {sym("i")});
  add(goal);
  auto result = intermediate();

  EXPECT_NE(result, raw);
  auto a = at_name(result->actions, "a");
  EXPECT_NE(a, raw_action);
  EXPECT_TRUE(a->path().empty());
  EXPECT_EQ(expressions_of(*a), std::vector<Node*>{body});
  ASSERT_EQ(a->parameters().size(), 1u);
  EXPECT_EQ(a->parameters()[0]->name(), "p");
  EXPECT_TRUE(same_type(a->parameters()[0]->type(), u));
  EXPECT_NE(at_name(result->fluents, "f"), raw_fluent);
  EXPECT_NE(at_name(result->constants, "c"), raw_constant);
  auto new_i = at_name(result->all_instances(), "i");
  EXPECT_NE(new_i, i);
  EXPECT_TRUE(same_type(new_i->type(), u));
  EXPECT_EQ(at_name(result->user_types, "U"), u);
  EXPECT_EQ(expressions_of(*result), std::vector<Node*>{goal});
  EXPECT_TRUE(result->labels_orderings().empty());
}

// Costs are keyed by action pointer. Since the actions are rebuilt, the metric has to be rebuilt
// too, with the new actions as keys, or its entries would point at actions the result does not
// hold. The new metric is appended last: cost then makespan goes in, makespan then cost comes out.
TEST_F(DeclarationPhaseTest, CostMetricFollowsTheActionsToTheEndOfTheList) {
  auto u = user_type(*raw, "U");
  auto a = action(*raw, "a", {param("p", placeholder("U"))}, {});
  auto b = action(*raw, "b", {}, {});
  auto cost = std::make_shared<model::MinimizeActionCost>();
  cost->add_cost(a, num(1));
  cost->add_cost(b, sym("w"));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  raw->add_metric(cost);
  raw->add_metric(makespan);
  auto result = intermediate();

  ASSERT_EQ(result->metrics().size(), 2u);
  EXPECT_EQ(result->metrics()[0], makespan);
  ASSERT_EQ(result->metrics()[1]->kind, model::MINIMIZE_ACTION_COST);
  auto moved = std::static_pointer_cast<model::MinimizeActionCost>(result->metrics()[1]);
  EXPECT_NE(moved, cost);
  ASSERT_EQ(moved->costs.size(), 2u);
  // The cost expressions are carried over as they are; w is still an unresolved symbol after this
  // phase.
  EXPECT_EQ(moved->costs.at(at_name(result->actions, "a")), num(1));
  EXPECT_EQ(moved->costs.at(at_name(result->actions, "b")), sym("w"));
}

// The action is there on purpose: a cost metric made from the list of actions alone would show up
// as a second entry.
TEST_F(DeclarationPhaseTest, NoCostMetricGivesNone) {
  action(*raw, "a", {}, {});
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  raw->add_metric(makespan);
  auto result = intermediate();
  ASSERT_EQ(result->metrics().size(), 1u);
  EXPECT_EQ(result->metrics()[0], makespan);
}

// The first result is taken before the metric is added to `raw` and kept alive past the second
// call. It must still have no metrics, so a result may not share its metric list with `raw` or
// with another result.
TEST_F(DeclarationPhaseTest, IntermediateProblemCarriesItsOwnMetricsBesideAnEqualLiveOne) {
  fluent(*raw, "w", integer_type());
  auto first = intermediate();
  auto minimize = std::make_shared<model::MinimizeExpressionOnFinalValue>(sym("w"));
  raw->add_metric(minimize);
  auto second = intermediate();
  ASSERT_EQ(second->metrics().size(), 1u);
  EXPECT_EQ(second->metrics()[0], minimize);
  EXPECT_TRUE(first->metrics().empty());
}

// Declaring U also makes its set type known under the name set(U). An instance type is looked up
// by name, so this placeholder does find a type, but not a user type, and an instance cannot have
// it.
TEST_F(DeclarationPhaseTest, InstanceTypeNameBoundToASetTypeIsRefused) {
  user_type(*raw, "U");
  instance("i", std::dynamic_pointer_cast<model::UserTypeImpl>(placeholder("set(U)")));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { intermediate(); }),
            "InvalidParameterError: The type of instance 'i' is not a user type: set(U)");
}

// A cost metric must give every action a cost, and a problem may have only one such metric.
TEST_F(DeclarationPhaseTest, MalformedCostMetrics) {
  auto a = action(*raw, "a", {}, {});
  auto b = action(*raw, "b", {}, {});
  auto cost = std::make_shared<model::MinimizeActionCost>();
  cost->add_cost(a, num(1));
  raw->add_metric(cost);
  EXPECT_EQ(error_of<InternalError>([&] { intermediate(); }),
            "InternalError: The following action does not have a cost: b");
  // `raw` shares this metric, so adding the cost of b here completes it. Without that, the missing
  // cost could be reported again instead of the second metric.
  cost->add_cost(b, num(2));
  raw->add_metric(std::make_shared<model::MinimizeActionCost>());
  EXPECT_EQ(error_of<InternalError>([&] { intermediate(); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
}

// The declaration phase itself registers the set type of each nested type in the enclosing type. T
// already holds set(N), so that registration collides; a type must enter the pass without set
// types for its nested types.
TEST_F(DeclarationPhaseTest, ASecondSetTypeForANestedTypeIsARedefinition) {
  auto t = user_type(*raw, "T");
  auto n = user_type(*t, "N");
  t->add_set_type(mf.make_set_type(n));
  EXPECT_EQ(error_of<RedefinitionError>([&] { intermediate(); }),
            "RedefinitionError: Set type 'set(N)' already defined in this scope");
}

// A type that claims the set code without being a set type.
class NotASet : public TypeBase {
 public:
  NotASet() : TypeBase(TypeBase::SET) {}
  const std::string& reference_name() const override { return name_; }
  bool is_finite_domain() const override { return false; }

 private:
  std::string name_ = "not-a-set";
};

// The type code alone says set here, while the object has no element type to bind. The pass must
// notice the mismatch and name the type in an error rather than go on without an element.
TEST_F(DeclarationPhaseTest, SetCodeOnAnotherTypeIsAnInternalError) {
  auto fake = std::make_shared<NotASet>();
  fluent(*raw, "f", fake);
  EXPECT_EQ(error_of<InternalError>([&] { intermediate(); }),
            "InternalError: A set type without an element type: not-a-set");
}

// ---------------------------------------------------------------------------
// Whole pass and expression phase.

class NameResolverTest : public ResolverTest {};

// There is no shortcut for a problem whose types are all bound already: the result is still a new
// problem with a rebuilt fluent, so callers must not expect their own fluent pointers back.
TEST_F(NameResolverTest, ProblemWithoutNamesToBindStillGoesThroughBothPhases) {
  auto u = user_type(*raw, "U");
  auto i = instance("i", u);
  auto fl = fluent(*raw, "f", boolean(), {param("p", u)});
  auto result = resolve();
  ASSERT_TRUE(result);
  EXPECT_NE(result, raw);
  EXPECT_EQ(at_name(result->user_types, "U"), u);
  EXPECT_EQ(result->all_instances().size(), 1u);
  EXPECT_EQ(result->fluents.size(), 1u);
  EXPECT_NE(at_name(result->fluents, "f"), fl);
}

// In a1 the name v means the parameter, in a2 the fluent. The second action is there to show that
// the parameter's binding is gone once a1 has been handled.
TEST_F(NameResolverTest, ActionParameterHidesAFluentOnlyInsideItsAction) {
  fluent(*raw, "v", boolean());
  action(*raw, "a1", {param("v", boolean())}, {sym("v")});
  action(*raw, "a2", {}, {sym("v")});
  auto result = resolve();
  auto a1 = at_name(result->actions, "a1");
  auto a2 = at_name(result->actions, "a2");
  EXPECT_EQ(expressions_of(*a1), std::vector<Node*>{ref(a1->parameters().at(0))});
  EXPECT_EQ(expressions_of(*a2), std::vector<Node*>{ref(at_name(result->fluents, "v"))});
}

// pos exists in the problem and in Outer, dup in Outer and in Inner, top only in the problem.
// Inside Inner's action they bind to Outer's pos, Inner's dup and the problem's top; the same pos
// at problem level binds to the problem's fluent.
TEST_F(NameResolverTest, InnermostDeclarationWinsInsideUserTypes) {
  auto outer = user_type(*raw, "Outer");
  auto inner = user_type(*outer, "Inner");
  fluent(*raw, "pos", boolean());
  fluent(*raw, "top", boolean());
  fluent(*outer, "pos", boolean());
  fluent(*outer, "dup", boolean());
  fluent(*inner, "dup", boolean());
  action(*outer, "move", {}, {sym("pos")});
  action(*inner, "act", {}, {f.make_and({sym("pos"), sym("dup"), sym("top")})});
  add(sym("pos"));
  auto result = resolve();

  auto outer_pos = at_name(outer->fluents, "pos");
  EXPECT_EQ(outer_pos->path(), std::vector<std::string>{"Outer"});
  EXPECT_EQ(expressions_of(*at_name(outer->actions, "move")), std::vector<Node*>{ref(outer_pos)});
  EXPECT_EQ(expressions_of(*at_name(inner->actions, "act")),
            std::vector<Node*>{f.make_and({ref(outer_pos), ref(at_name(inner->fluents, "dup")),
                                           ref(at_name(result->fluents, "top"))})});
  EXPECT_EQ(expressions_of(*result), std::vector<Node*>{ref(at_name(result->fluents, "pos"))});
}

// Both statements have the same form and differ only in what the name on the left denotes. The one
// for the constant leaves the expressions and becomes the default value of its table; the one for
// the fluent stays as a bound expression.
TEST_F(NameResolverTest, ConstantAssignmentsBecomeValueTables) {
  constant(*raw, "c", integer_type());
  fluent(*raw, "v", integer_type());
  add(at_start(assign(sym("c"), num(3))));
  add(at_start(assign(sym("v"), num(3))));
  auto result = resolve();
  auto c = at_name(result->constants, "c");
  ASSERT_TRUE(c->value());
  EXPECT_EQ(c->value()->default_value(), num(3));
  EXPECT_EQ(expressions_of(*result),
            std::vector<Node*>{at_start(assign(ref(at_name(result->fluents, "v")), num(3)))});
}

// Integer time 0 counts as the start, so c gets 5. The end anchor and the ratio 0/1 do not, and
// those two statements remain expressions. Were the ratio taken as a start, c would be assigned
// twice and the resolver would throw.
TEST_F(NameResolverTest, OnlyStartTimedAssignmentsAreConstantAssignments) {
  constant(*raw, "c", integer_type());
  add(at(num(0), assign(sym("c"), num(5))));
  add(at(f.make_end_anchor(), assign(sym("c"), num(6))));
  add(at(ratio(0, 1), assign(sym("c"), num(7))));
  auto result = resolve();
  auto c = at_name(result->constants, "c");
  EXPECT_EQ(c->value()->default_value(), num(5));
  EXPECT_EQ(expressions_of(*result).size(), 2u);
  EXPECT_EQ(result->expressions.count(at(f.make_end_anchor(), assign(ref(c), num(6)))), 1u);
}

// A trailing wildcard shortens the key: c(a, b) is stored under {a, b}, c(a, *) under {a} and c(*)
// under the empty key. Looking up (b, a) finds neither {b, a} nor {b} and falls back to the empty
// key, which gives 3.
TEST_F(NameResolverTest, ConstantTablesWithWildcards) {
  auto t = user_type(*raw, "T");
  auto a = instance("a", t);
  auto b = instance("b", t);
  constant(*raw, "c", integer_type(), {param("x", t), param("y", t)});
  add(assign(sym("c", {sym("a"), sym("b")}), num(1)));
  add(assign(sym("c", {sym("a"), sym("*")}), num(2)));
  add(assign(sym("c", {sym("*")}), num(3)));
  auto result = resolve();
  auto c = at_name(result->constants, "c");
  // Tables are kept per instance for constants of user types; a problem-level constant has a
  // single one that holds all three assignments.
  ASSERT_EQ(c->all_values().size(), 1u);
  auto table = c->value();
  EXPECT_EQ(table->assignments().size(), 3u);
  EXPECT_TRUE(table->has_assignments({ref(a), ref(b)}));
  EXPECT_TRUE(table->has_assignments({ref(a)}));
  EXPECT_TRUE(table->has_assignments({}));
  EXPECT_EQ(table->assignment({ref(b), ref(a)}), num(3));
  EXPECT_TRUE(expressions_of(*result).empty());
}

TEST_F(NameResolverTest, ConstantAssignmentErrors) {
  struct Case {
    const char* label;
    std::vector<Node*> statements;
    std::string text;
  };
  auto t = user_type(*raw, "T");
  instance("a", t);
  instance("b", t);
  constant(*raw, "c", integer_type());
  constant(*raw, "c2", integer_type(), {param("x", t), param("y", t)});
  constant(*raw, "d", t);
  fluent(*raw, "v", integer_type());
  constant(*t, "k", integer_type());
  // The texts are compared in full, so the wording of each message is part of what is fixed here.
  // In the wildcard case c2(a, *) and c2(a) have the same key {a}, hence the double assignment. In
  // the last case the message still shows v as unresolved, so fluents are not bound in the value
  // of a constant.
  const Case cases[] = {
      {"twice",
       {assign(sym("c"), num(5)), assign(sym("c"), num(6))},
       "InternalError: It is forbidden to assign a value to a constant more than one time"},
      {"wildcard twice",
       {assign(sym("c2", {sym("a"), sym("*")}), num(2)), assign(sym("c2", {sym("a")}), num(4))},
       "InternalError: It is forbidden to assign a value to a constant more than one time"},
      {"unbound argument",
       {assign(sym("c2", {sym("q"), sym("b")}), num(1))},
       "InvalidParameterError: Found an invalid initializationof constant: c2(unresolved<q>, b)"},
      {"constant on the left of a dot",
       {assign(dot(sym("d"), sym("k")), num(5))},
       "InvalidParameterError: Found an invalid initializationof constant: (d.k := 5)"},
      {"rational value for an integer",
       {assign(sym("c"), ratio(3, 2))},
       "TypeCheckingError: Found an constant assign having non-compatible operands: (c := 3/2)"},
      {"surplus argument",
       {assign(sym("c2", {sym("a"), sym("b"), sym("a")}), num(1))},
       "TypeCheckingError: Found constant assignment having non-compatible parameters: (c2(a, b, "
       "a) := 1)"},
      {"fluent in the value",
       {assign(sym("c"), sym("v"))},
       "InternalError: Not implemented 'unresolved_symbol': unresolved<v>"},
  };
  for (const auto& c : cases) {
    // Only the statements are reset; the declarations serve all cases. Most constants therefore
    // have no value in a given case, and the expected texts show that a bad assignment is reported
    // before an uninitialized constant.
    raw->expressions.clear();
    for (Node* s : c.statements) add(s);
    // The cases end in different error classes, so the common base is caught and the class is
    // checked through the prefix of the message.
    try {
      resolve();
      ADD_FAILURE() << c.label << ": no error";
    } catch (const RidazError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.label;
    }
  }
}

TEST_F(NameResolverTest, ConstantsOfUserTypesGetOneTablePerInstance) {
  auto t = user_type(*raw, "T");
  auto raw_k = constant(*t, "k", integer_type());
  instance("o", t);
  instance("p", t);
  add(assign(dot(sym("o"), sym("k")), num(5)));
  add(at_start(assign(dot(sym("p"), sym("k")), num(6))));
  add(assign(sym("k"), num(7)));
  auto result = resolve();
  EXPECT_EQ(at_name(result->user_types, "T"), t);
  auto k = at_name(t->constants, "k");
  // The rebuilt constant takes the place of the declared one in the same type object T, so it is
  // reached through `t` and not through the old pointer.
  EXPECT_NE(k, raw_k);
  EXPECT_EQ(k->path(), std::vector<std::string>{"T"});
  ASSERT_EQ(k->all_values().size(), 3u);
  EXPECT_EQ(k->value("o")->default_value(), num(5));
  EXPECT_EQ(k->value("p")->default_value(), num(6));
  EXPECT_EQ(k->value("")->default_value(), num(7));
}

TEST_F(NameResolverTest, UnassignedConstantsAreRefused) {
  constant(*raw, "c", integer_type());
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Found an uninitialized constant: c");
  // A new problem is needed, because c would still be without a value and could be reported
  // instead of k.
  raw = std::make_shared<model::ProblemInstanceImpl>(env);
  constant(*user_type(*raw, "T"), "k", integer_type());
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Found an uninitialized constant: k");
}

// In a constant assignment the bare name c means the constant of T, not the one of the problem.
// The problem's c is then left without a value, and that is the error expected here.
TEST_F(NameResolverTest, UserTypeConstantsHideProblemConstantsInConstantAssignments) {
  constant(*raw, "c", integer_type());
  auto t = user_type(*raw, "T");
  constant(*t, "c", integer_type());
  add(assign(sym("c"), num(1)));
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Found an uninitialized constant: c");
  // The value can be read although the resolver threw, because T is updated in place and the
  // assignments are applied before the check for missing values.
  EXPECT_EQ(at_name(t->constants, "c")->value()->default_value(), num(1));
}

// A value naming another constant names the rebuilt one, which the result
// holds; the constant as declared dies with the intermediate problem.
TEST_F(NameResolverTest, ConstantAssignedFromAnotherConstantNamesTheRebuiltOne) {
  constant(*raw, "c", integer_type());
  constant(*raw, "d", integer_type());
  constant(*raw, "e", integer_type(), {param("x", integer_type())});
  // c is assigned from d before d has a value, and e from a sum with c in it, so the order of the
  // statements must not matter.
  add(assign(sym("c"), sym("d")));
  add(assign(sym("e", {sym("*")}), f.make_plus(sym("c"), num(1))));
  add(assign(sym("d"), num(1)));
  auto result = resolve();
  auto d = at_name(result->constants, "d");
  Node* value = at_name(result->constants, "c")->value()->default_value();
  ASSERT_TRUE(f.is_constant_reference(value));
  EXPECT_EQ(f.get_constant_from_reference(value), d);
  // e(*) is stored under the empty key, so the lookup needs no arguments.
  Node* sum = at_name(result->constants, "e")->value()->assignment({});
  ASSERT_TRUE(sum != nullptr);
  Node* c = f.make_constant_reference(at_name(result->constants, "c"), {});
  EXPECT_EQ(sum, f.make_plus(c, num(1)));
  std::ostringstream text;
  // The printed form shows that values are kept as expressions: c stays d and is not folded to 1,
  // and e(*) stays (c + 1).
  text << result;
  EXPECT_EQ(text.str(),
            "constant integer c;\nconstant integer d;\nconstant integer e(integer x);\n\n\n"
            "c := d;\nd := 1;\ne(*) := (c + 1);\n");
}

// c and d depend on each other, and e on itself. All three are named in one message, so the search
// does not end at the first cycle.
TEST_F(NameResolverTest, ConstantsWhoseValuesDependOnThemselvesAreRefused) {
  constant(*raw, "c", integer_type());
  constant(*raw, "d", integer_type());
  constant(*raw, "e", integer_type());
  add(assign(sym("c"), sym("d")));
  add(assign(sym("d"), f.make_plus(sym("c"), num(1))));
  add(assign(sym("e"), sym("e")));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { resolve(); }),
            "InvalidParameterError: Found constants whose values depend on themselves: c d e");
}

// The first assignment gives c a valid value, so the only thing left to refuse is the one in the
// action.
TEST_F(NameResolverTest, ConstantAssignmentInsideAnActionIsRefused) {
  constant(*raw, "c", integer_type());
  add(assign(sym("c"), num(1)));
  action(*raw, "a", {}, {assign(sym("c"), num(3))});
  EXPECT_EQ(
      error_of<InternalError>([&] { resolve(); }),
      "InternalError: It is allowed to assign a value to a constant only in the top level scope");
}

// A statement must be boolean or void, both at problem level and in an action. The sum is an
// integer and is refused; the literal 5 is reported with its own narrow type, integer [5, 5].
TEST_F(NameResolverTest, StatementsMustBeConditionsOrEffects) {
  fluent(*raw, "w", integer_type());
  add(f.make_plus(sym("w"), num(1)));
  EXPECT_EQ(
      error_of<TypeCheckingError>([&] { resolve(); }),
      "TypeCheckingError: The expression '(w + 1)' should be boolean or void, but it is integer");
  raw = std::make_shared<model::ProblemInstanceImpl>(env);
  action(*raw, "a", {}, {num(5)});
  EXPECT_EQ(
      error_of<TypeCheckingError>([&] { resolve(); }),
      "TypeCheckingError: The expression '5' should be boolean or void, but it is integer [5, 5]");
}

// The resolver leaves an unknown name in the expression, and it is the type check that refuses it;
// hence an internal error here and not an unresolved symbol error. The wildcard has a meaning in
// constant assignments only, so as an argument of a fluent it is refused as well.
TEST_F(NameResolverTest, UnboundNamesEndInTheTypeChecker) {
  fluent(*raw, "g", boolean(), {param("x", integer_type())});
  add(sym("z"));
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Not implemented 'unresolved_symbol': unresolved<z>");
  raw->expressions.clear();
  add(sym("g", {sym("*")}));
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Symbol '*' used in a not allowed position");
  raw->expressions.clear();
  action(*raw, "a", {}, {f.make_not(sym("z"))});
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Not implemented 'unresolved_symbol': unresolved<z>");
}

// The very same condition node is bound inside an action but refused at problem level, where fr is
// still unresolved when the dot is handled. An instance on the left of a dot does work at problem
// level.
TEST_F(NameResolverTest, DottedFluentIsUnboundInTheFirstPassButBoundInActions) {
  auto r = user_type(*raw, "R");
  fluent(*r, "x", integer_type());
  fluent(*raw, "fr", placeholder("R"));
  Node* condition = f.make_gt(dot(sym("fr"), sym("x")), num(0));
  action(*raw, "a", {}, {condition});
  auto result = resolve();
  EXPECT_EQ(expressions_of(*at_name(result->actions, "a")),
            std::vector<Node*>{f.make_gt(
                dot(ref(at_name(result->fluents, "fr")), ref(at_name(r->fluents, "x"))), num(0))});
  add(condition);
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { resolve(); }),
            "UnresolvedSymbolError: fr in expression unresolved<fr>.unresolved<x>");
}

// r gets its type from an action parameter and o from an instance; both must lead to the members
// that T holds after the pass. Only o.k is assigned, which is enough for k to count as
// initialized, so r.k is accepted.
TEST_F(NameResolverTest, DottedNamesReachTheRebuiltMembers) {
  auto t = user_type(*raw, "T");
  constant(*t, "k", integer_type());
  fluent(*t, "on", boolean());
  auto o = instance("o", t);
  add(assign(dot(sym("o"), sym("k")), num(2)));
  action(*raw, "a", {param("r", placeholder("T"))},
         {f.make_gt(dot(sym("r"), sym("k")), num(0)), dot(sym("r"), sym("on"))});
  add(dot(sym("o"), sym("on")));
  auto result = resolve();
  auto k = at_name(t->constants, "k");
  auto on = at_name(t->fluents, "on");
  auto a = at_name(result->actions, "a");
  Node* r = ref(a->parameters().at(0));
  EXPECT_EQ(expressions_of(*a),
            (std::vector<Node*>{f.make_gt(dot(r, ref(k)), num(0)), dot(r, ref(on))}));
  EXPECT_EQ(expressions_of(*result), std::vector<Node*>{dot(ref(o), ref(on))});
}

// At problem level a forall variable may have the type Inner although it is nested in Outer. A
// fluent declared at problem level may not, so the types of quantified variables are looked up in
// a wider scope.
TEST_F(NameResolverTest, ProblemLevelForallIsBoundWithEveryUserType) {
  auto outer = user_type(*raw, "Outer");
  auto inner = user_type(*outer, "Inner");
  constant(*raw, "c", integer_type());
  add(assign(sym("c"), num(1)));
  add(f.make_forall({param("i", placeholder("Inner"))}, {f.make_equals(sym("i"), sym("i"))}));
  // Inside a user type's action the nested types are known too.
  action(*outer, "act", {},
         {f.make_forall({param("j", placeholder("Inner"))}, {f.make_equals(sym("j"), sym("j"))})});
  auto result = resolve();
  auto expressions = expressions_of(*result);
  ASSERT_EQ(expressions.size(), 1u);
  ASSERT_TRUE(f.is_forall(expressions[0]));
  // The variable is taken from the resolved forall, since the body has to refer to the parameter
  // with the bound type and not to the one passed in above.
  auto i = f.get_parameters_from_forall(expressions[0]).at(0);
  EXPECT_TRUE(same_type(i->type(), inner));
  EXPECT_EQ(expressions[0]->child(0), f.make_equals(ref(i), ref(i)));
  Node* in_action = expressions_of(*at_name(outer->actions, "act")).at(0);
  EXPECT_TRUE(same_type(f.get_parameters_from_forall(in_action).at(0)->type(), inner));
}

// The forall variable and an instance share the name x, and the body binds to the instance. This
// is the reverse of an action parameter, which hides an outer fluent of the same name.
TEST_F(NameResolverTest, OuterBindingWinsInsideAForall) {
  auto t = user_type(*raw, "T");
  auto x = instance("x", t);
  fluent(*raw, "g", boolean(), {param("p", t)});
  add(f.make_forall({param("x", placeholder("T"))}, {sym("g", {sym("x")})}));
  auto result = resolve();
  EXPECT_EQ(expressions_of(*result).at(0)->child(0), ref(at_name(result->fluents, "g"), {ref(x)}));
}

// The statement a < b is not kept as an expression. It becomes a pair in the label orderings, and
// both the pair and the label map refer to the bound temporal expressions, the same nodes that the
// expression list holds.
TEST_F(NameResolverTest, LabelsAndOrderings) {
  fluent(*raw, "p1", boolean());
  fluent(*raw, "p2", boolean());
  Node* all = f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor());
  Node* first = f.make_temporal_expression(f.make_contains(all, nullptr, "a"), sym("p1"));
  Node* second = f.make_temporal_expression(f.make_contains(all, num(5), "b"), sym("p2"));
  add(first);
  add(second);
  add(f.make_lt(f.make_label_reference("a"), f.make_label_reference("b")));
  auto result = resolve();

  Node* bound_first = f.make_temporal_expression(f.make_contains(all, nullptr, "a"),
                                                 ref(at_name(result->fluents, "p1")));
  Node* bound_second = f.make_temporal_expression(f.make_contains(all, num(5), "b"),
                                                  ref(at_name(result->fluents, "p2")));
  EXPECT_EQ(expressions_of(*result), (std::vector<Node*>{bound_first, bound_second}));
  ASSERT_EQ(result->labels_orderings().size(), 1u);
  EXPECT_EQ(*result->labels_orderings().begin(), std::make_pair(bound_first, bound_second));
  EXPECT_EQ(at_name(result->labels(), "a"), bound_first);
}

// Label b is never attached to an expression, so the lookup throws the standard library's own
// exception and not a RidazError. The expected text is the one that libstdc++ uses; another
// library may word it differently.
TEST_F(NameResolverTest, OrderingOnAnUnknownLabelFails) {
  fluent(*raw, "p1", boolean());
  Node* all = f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor());
  add(f.make_temporal_expression(f.make_contains(all, nullptr, "a"), sym("p1")));
  add(f.make_lt(f.make_label_reference("a"), f.make_label_reference("b")));
  try {
    resolve();
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "map::at");
  }
}

// The cost follows its action to the rebuilt object and its expression is bound where possible: w
// becomes a reference, while the undeclared name remains as it was and causes no error.
TEST_F(NameResolverTest, ActionCostsAreBoundAndMovedToTheEnd) {
  auto u = user_type(*raw, "U");
  fluent(*raw, "w", integer_type(), {});
  auto a = action(*raw, "a", {param("p", placeholder("U"))}, {});
  auto cost = std::make_shared<model::MinimizeActionCost>();
  // Costs are not type-checked: an open name stays open.
  cost->add_cost(a, f.make_plus(sym("w"), sym("open")));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  raw->add_metric(cost);
  raw->add_metric(makespan);
  auto result = resolve();

  ASSERT_EQ(result->metrics().size(), 2u);
  EXPECT_EQ(result->metrics()[0], makespan);
  ASSERT_EQ(result->metrics()[1]->kind, model::MINIMIZE_ACTION_COST);
  const auto& costs =
      std::static_pointer_cast<model::MinimizeActionCost>(result->metrics()[1])->costs;
  ASSERT_EQ(costs.size(), 1u);
  EXPECT_EQ(costs.begin()->first, at_name(result->actions, "a"));
  EXPECT_EQ(costs.begin()->second, f.make_plus(ref(at_name(result->fluents, "w")), sym("open")));
  (void)u;
}

// The problem itself has no action, only T does. Its action still needs a cost, so the check for
// missing costs reaches into user types.
TEST_F(NameResolverTest, CostMetricWithAnActionOfAUserType) {
  auto t = user_type(*raw, "T");
  action(*t, "inner", {}, {});
  raw->add_metric(std::make_shared<model::MinimizeActionCost>());
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: The following action does not have a cost: inner");
}

// Calls the second phase directly. In a full run the declaration phase would refuse the two
// metrics first, and the check in this phase would not be reached.
TEST_F(NameResolverTest, ExpressionPhaseRefusesTwoCostMetrics) {
  raw->add_metric(std::make_shared<model::MinimizeActionCost>());
  raw->add_metric(std::make_shared<model::MinimizeActionCost>());
  EXPECT_EQ(error_of<InternalError>([&] { NameResolver(env).resolve_expressions(raw); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
}

TEST_F(NameResolverTest, ExpressionMetricsAreBoundAndChecked) {
  fluent(*raw, "w", integer_type());
  raw->add_metric(std::make_shared<model::MinimizeExpressionOnFinalValue>(sym("w")));
  raw->add_metric(
      std::make_shared<model::MaximizeExpressionOnFinalValue>(f.make_plus(sym("w"), num(1))));
  // Three metrics go in and two come out: one with this kind value is left out of the result
  // without an error.
  raw->add_metric(std::make_shared<model::PlanQualityMetric>(static_cast<MetricKind>(7)));
  auto result = resolve();
  Node* w = ref(at_name(result->fluents, "w"));
  ASSERT_EQ(result->metrics().size(), 2u);
  ASSERT_EQ(result->metrics()[0]->kind, model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(std::static_pointer_cast<model::MinimizeExpressionOnFinalValue>(result->metrics()[0])
                ->expression,
            w);
  ASSERT_EQ(result->metrics()[1]->kind, model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(std::static_pointer_cast<model::MaximizeExpressionOnFinalValue>(result->metrics()[1])
                ->expression,
            f.make_plus(w, num(1)));

  // Unlike action costs, the expressions of these metrics are type-checked, so an undeclared name
  // is refused here.
  raw->add_metric(std::make_shared<model::MaximizeExpressionOnFinalValue>(sym("zz")));
  EXPECT_EQ(error_of<InternalError>([&] { resolve(); }),
            "InternalError: Not implemented 'unresolved_symbol': unresolved<zz>");
}

// The placeholder inside a set is bound for a fluent and for an action parameter alike, and the
// result problem registers the set type of its user type U.
TEST_F(NameResolverTest, SetTypedDeclarationsKeepTheirTypes) {
  auto u = user_type(*raw, "U");
  fluent(*raw, "s", mf.make_set_type(placeholder("U")));
  action(*raw, "a", {param("p", mf.make_set_type(placeholder("U")))}, {});
  auto result = resolve();
  EXPECT_TRUE(same_type(at_name(result->fluents, "s")->type(), mf.make_set_type(u)));
  EXPECT_TRUE(
      same_type(at_name(result->actions, "a")->parameters().at(0)->type(), mf.make_set_type(u)));
  EXPECT_TRUE(result->has_set_type(u));
}

// `raw` and the result share the object T. After the pass T holds the rebuilt fluent and action
// even when reached through `raw`, so the problem passed in does not stay as it was.
TEST_F(NameResolverTest, UserTypesAreUpdatedInPlace) {
  auto t = user_type(*raw, "T");
  auto n = user_type(*t, "N");
  auto raw_flag = fluent(*t, "flag", boolean());
  auto raw_act = action(*t, "act", {param("q", placeholder("N"))}, {sym("flag")});
  auto result = resolve();

  EXPECT_EQ(at_name(result->user_types, "T"), t);
  EXPECT_EQ(at_name(raw->user_types, "T"), t);
  EXPECT_EQ(at_name(t->user_types, "N"), n);
  EXPECT_TRUE(t->has_set_type(n));
  auto flag = at_name(t->fluents, "flag");
  EXPECT_NE(flag, raw_flag);
  EXPECT_EQ(flag->path(), std::vector<std::string>{"T"});
  auto act = at_name(t->actions, "act");
  EXPECT_NE(act, raw_act);
  EXPECT_EQ(act->path(), std::vector<std::string>{"T"});
  EXPECT_TRUE(same_type(act->parameters().at(0)->type(), n));
  EXPECT_EQ(expressions_of(*act), std::vector<Node*>{ref(flag)});
}

// Both problems are resolved before either is checked. The first result must still be intact after
// the second call, and nothing kept from the first may disturb the second.
TEST_F(NameResolverTest, OneResolverServesSeveralProblems) {
  NameResolver resolver(env);
  fluent(*raw, "p", boolean());
  add(sym("p"));
  auto first = resolver(raw);
  auto other = std::make_shared<model::ProblemInstanceImpl>(env);
  other->add_fluent(mf.make_fluent("q", boolean(), {}, {}));
  other->add_expression(sym("q"));
  auto second = resolver(other);
  EXPECT_EQ(expressions_of(*first), std::vector<Node*>{ref(at_name(first->fluents, "p"))});
  EXPECT_EQ(expressions_of(*second), std::vector<Node*>{ref(at_name(second->fluents, "q"))});
}

}  // namespace
}  // namespace test
}  // namespace ridaz
