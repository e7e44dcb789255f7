/*
 * Checks the walker that replaces unresolved names in an expression by references to what they
 * stand for. Plain names go through the name map, and a name right of a dot is looked up in the
 * type of its left side. A forall body is first walked with the outer names; the names still open
 * are then matched with the forall's own variables. An unbound name is left as it is, but next to
 * a dot it is an error.
 */
#include "parsers/name_resolver_expression_substituter.hpp"

#include "resolver_test_support.hpp"

namespace ridaz {
namespace test {
namespace {

using Substituter = NameResolverExpressionSubstituter;

// A small scope: user type Robot (base Base) with fluents pos and at(Robot),
// constant k and action run; Base declares fluent home; instances r and x of
// Robot; problem fluents f(Robot), g(Robot), h, n (integer); action
// parameter p of type Robot.
class SubstituterTest : public ResolverTest {
 protected:
  void SetUp() override {
    base = mf.make_user_type("Base");
    robot = mf.make_user_type("Robot");
    robot->add_base_type(base);
    // Declared on Base alone, so that r.home can show whether the lookup of members climbs to base
    // types.
    home = fluent(*base, "home", boolean());
    pos = fluent(*robot, "pos", integer_type());
    at_fluent = fluent(*robot, "at", boolean(), {param("o", robot)});
    k = constant(*robot, "k", integer_type());
    run = action(*robot, "run", {}, {});
    r = mf.make_instance("r", robot);
    x = mf.make_instance("x", robot);
    fl = mf.make_fluent("f", boolean(), {}, {param("a", robot)});
    g = mf.make_fluent("g", boolean(), {}, {param("a", robot)});
    h = mf.make_fluent("h", boolean(), {}, {});
    n = mf.make_fluent("n", integer_type(), {}, {});
    c = mf.make_constant("c", integer_type(), {}, {param("a", robot)}, {});
    p = param("p", robot);
    // The keys are names without arguments: f(x) is bound through the entry for plain f, and its
    // arguments are walked separately.
    names = {{sym("r"), ref(r)}, {sym("x"), ref(x)}, {sym("f"), ref(fl)}, {sym("g"), ref(g)},
             {sym("h"), ref(h)}, {sym("n"), ref(n)}, {sym("c"), ref(c)},  {sym("p"), ref(p)}};
  }

  // Builds a new walker for each call, so it sees what a test has changed in `names` and `types`
  // just before, and no memoized result carries over from an earlier call.
  Node* walk(Node* e) { return Substituter(env, names, types)(e); }

  std::shared_ptr<model::UserTypeImpl> base, robot;
  std::shared_ptr<model::FluentImpl> home, pos, at_fluent, fl, g, h, n;
  std::shared_ptr<model::ConstantImpl> k, c;
  std::shared_ptr<model::ActionImpl> run;
  std::shared_ptr<model::InstanceImpl> r, x;
  std::shared_ptr<model::ParameterImpl> p;
  Substituter::NameMap names;
  // Maps the name of a type to the type itself. It starts empty, so a test whose forall variables
  // have placeholder types must fill it first.
  Substituter::TypeTable types;
};

TEST_F(SubstituterTest, PlainNamesBecomeTheReferencesTheyAreBoundTo) {
  EXPECT_EQ(walk(sym("f", {sym("x")})), ref(fl, {ref(x)}));
  EXPECT_EQ(walk(sym("c", {sym("r")})), ref(c, {ref(r)}));
  EXPECT_EQ(walk(sym("h")), ref(h));
  // Instances and parameters drop the arguments written after them.
  EXPECT_EQ(walk(sym("p", {num(1)})), ref(p));
  EXPECT_EQ(walk(sym("x", {num(1)})), ref(x));
}

TEST_F(SubstituterTest, UnboundNamesStayOpenWithoutError) {
  Node* e = f.make_gt(sym("z"), num(3));
  // The very same node comes back when nothing in it is bound.
  EXPECT_EQ(walk(e), e);
  // Arguments of an open name are bound all the same.
  EXPECT_EQ(walk(sym("z", {sym("x")})), sym("z", {ref(x)}));
}

TEST_F(SubstituterTest, BoundApplicationsAreRebuiltOverBoundArguments) {
  // The head is a reference already; only the argument is still a name.
  EXPECT_EQ(walk(ref(fl, {sym("r")})), ref(fl, {ref(r)}));
  EXPECT_EQ(walk(f.make_and(sym("h"), f.make_not(sym("f", {sym("p")})))),
            f.make_and(ref(h), f.make_not(ref(fl, {ref(p)}))));
}

TEST_F(SubstituterTest, DottedNamesAreBoundThroughTheTypeOfTheirLeftSide) {
  EXPECT_EQ(walk(dot(sym("r"), sym("pos"))), dot(ref(r), ref(pos)));
  EXPECT_EQ(walk(dot(sym("p"), sym("pos"))), dot(ref(p), ref(pos)));
  EXPECT_EQ(walk(dot(sym("r"), sym("k"))), dot(ref(r), ref(k)));
  // The member keeps its own, bound, arguments.
  EXPECT_EQ(walk(dot(sym("r"), sym("at", {sym("x")}))), dot(ref(r), ref(at_fluent, {ref(x)})));
  // A member name that the scope binds to a fluent is still looked up by name.
  auto other_pos = mf.make_fluent("pos", boolean(), {}, {});
  // The scope now binds pos to a problem fluent, yet the result must hold Robot's own pos, found
  // through the type of r.
  names[sym("pos")] = ref(other_pos);
  EXPECT_EQ(walk(dot(sym("r"), sym("pos"))), dot(ref(r), ref(pos)));
}

TEST_F(SubstituterTest, ChainedDotsLookEachMemberUpThroughTheOneBefore) {
  auto a_type = mf.make_user_type("A");
  auto b_type = mf.make_user_type("B");
  auto b = fluent(*a_type, "b", b_type);
  auto cc = fluent(*b_type, "cc", integer_type());
  auto a = mf.make_instance("a", a_type);
  names[sym("a")] = ref(a);
  // Dots nest to the left. The inner a.b is rewritten first, and its type B is where cc is then
  // looked up.
  EXPECT_EQ(walk(dot(dot(sym("a"), sym("b")), sym("cc"))), dot(dot(ref(a), ref(b)), ref(cc)));
}

TEST_F(SubstituterTest, DottedNameErrors) {
  struct Case {
    const char* label;
    Node* expression;
    std::string text;
  };
  // Only fluents and constants declared by the type itself are found, so both the inherited home
  // and the action run count as unresolved. In r.zz.pos the inner dot fails first, which is why
  // the message shows r.zz without pos. Names are printed as they were written, even the bound r.
  const Case unresolved[] = {
      {"member of a base type", dot(sym("r"), sym("home")),
       "UnresolvedSymbolError: home in expression unresolved<r>.unresolved<home>"},
      {"action member", dot(sym("r"), sym("run")),
       "UnresolvedSymbolError: run in expression unresolved<r>.unresolved<run>"},
      {"unbound left side", dot(sym("q"), sym("pos")),
       "UnresolvedSymbolError: q in expression unresolved<q>.unresolved<pos>"},
      {"unbound middle", dot(dot(sym("r"), sym("zz")), sym("pos")),
       "UnresolvedSymbolError: zz in expression unresolved<r>.unresolved<zz>"},
  };
  for (const auto& c : unresolved) {
    EXPECT_EQ(error_of<UnresolvedSymbolError>([&] { walk(c.expression); }), c.text) << c.label;
  }
  // Here each name is bound, but to something that cannot stand there: an instance is no member,
  // and neither a label nor an integer has members to look up.
  const Case invalid[] = {
      {"member bound to an instance", dot(sym("r"), sym("x")),
       "InvalidParameterError: Invalid expression: unresolved<r>.unresolved<x>. Invalid right-hand "
       "side of "
       "scoping"},
      {"label on the left", dot(f.make_label_reference("l"), sym("pos")),
       "InvalidParameterError: Invalid expression: start(l).unresolved<pos>. Invalid left-hand "
       "side of scoping"},
      {"integer fluent on the left", dot(sym("n"), sym("pos")),
       "InvalidParameterError: Invalid expression: unresolved<n>.unresolved<pos>. Invalid type of "
       "left-hand side"},
  };
  for (const auto& c : invalid) {
    EXPECT_EQ(error_of<InvalidParameterError>([&] { walk(c.expression); }), c.text) << c.label;
  }
}

TEST_F(SubstituterTest, ForallVariablesAreBoundThroughTheTypeTable) {
  types["Robot"] = robot;
  // The variable knows its type only by the name "Robot"; the type table supplies the type.
  auto t = param("t", placeholder("Robot"));
  Node* result = walk(f.make_forall({t}, {sym("g", {sym("t")}), sym("h")}));
  ASSERT_TRUE(f.is_forall(result));
  const auto& bound = f.get_parameters_from_forall(result);
  ASSERT_EQ(bound.size(), 1u);
  // A parameter with the real type replaces the placeholder one, so uses in the body must refer to
  // bound[0] and not to t.
  EXPECT_NE(bound[0], t);
  EXPECT_EQ(bound[0]->name(), "t");
  EXPECT_EQ(bound[0]->type().get(), static_cast<model::TypeBase*>(robot.get()));
  ASSERT_EQ(result->num_children, 2u);
  EXPECT_EQ(result->child(0), ref(g, {ref(bound[0])}));
  EXPECT_EQ(result->child(1), ref(h));
}

TEST_F(SubstituterTest, ForallTypeTableIsReadWhenTheForallIsMet) {
  // The table is still empty when the walker is built and is filled afterwards. The walker thus
  // reads the caller's table in place, unlike its copy of the names, and the table must outlive
  // it.
  Substituter walker(env, names, types);
  types["Robot"] = robot;
  Node* result = walker(f.make_forall({param("t", placeholder("Robot"))}, {sym("t")}));
  EXPECT_EQ(f.get_parameters_from_forall(result)[0]->type().get(),
            static_cast<model::TypeBase*>(robot.get()));
}

TEST_F(SubstituterTest, ForallVariableOfUnknownTypeIsRefused) {
  EXPECT_EQ(error_of<UnresolvedSymbolError>(
                [&] { walk(f.make_forall({param("t", placeholder("T"))}, {sym("t")})); }),
            "UnresolvedSymbolError: T: type unknown");
}

TEST_F(SubstituterTest, DottedNameOnAForallVariableFailsBeforeTheVariableIsBound) {
  types["Robot"] = robot;
  // A plain t would stay open and be bound once the body is done. Left of a dot its type is needed
  // at once, so the open name is an error even though Robot is in the table.
  EXPECT_EQ(error_of<UnresolvedSymbolError>([&] {
              walk(f.make_forall({param("t", placeholder("Robot"))}, {dot(sym("t"), sym("pos"))}));
            }),
            "UnresolvedSymbolError: t in expression unresolved<t>.unresolved<pos>");
}

TEST_F(SubstituterTest, OuterBindingsWinInsideForallBodies) {
  types["Robot"] = robot;
  // x names an instance and h a fluent in the enclosing scope.
  auto vx = param("x", placeholder("Robot"));
  // The body is walked with the outer names first, which turns x into the instance. No open x is
  // left for the variable to claim.
  Node* result = walk(f.make_forall({vx}, {sym("g", {sym("x")})}));
  EXPECT_EQ(result->child(0), ref(g, {ref(x)}));
  auto vh = param("h", placeholder("Robot"));
  result = walk(f.make_forall({vh}, {sym("h")}));
  EXPECT_EQ(result->child(0), ref(h));
}

TEST_F(SubstituterTest, ForallVariableWithArgumentsIsNotBound) {
  types["Robot"] = robot;
  // Only the bare name t matches the variable; t(1) is a different expression and stays open. A
  // parameter bound through the name map, such as p, would instead drop its arguments.
  Node* result = walk(f.make_forall({param("t", placeholder("Robot"))}, {sym("t", {num(1)})}));
  EXPECT_EQ(result->child(0), sym("t", {num(1)}));
}

TEST_F(SubstituterTest, BuiltInForallVariableKeepsItsParameterAndItsUsesStayOpen) {
  // An integer range is no placeholder, so there is no type to look up: the parameter is kept as
  // the same object and i in the body remains a name.
  auto i = param("i", integer_range(0, 3));
  Node* result = walk(f.make_forall({i}, {f.make_gt(sym("i"), num(0))}));
  ASSERT_EQ(f.get_parameters_from_forall(result).size(), 1u);
  EXPECT_EQ(f.get_parameters_from_forall(result)[0], i);
  EXPECT_EQ(result->child(0), f.make_gt(sym("i"), num(0)));
}

TEST_F(SubstituterTest, InnerForallVariableWinsInsideTheInnerBody) {
  types["Robot"] = robot;
  Node* inner = f.make_forall({param("t", placeholder("Robot"))}, {sym("g", {sym("t")})});
  // Both variables are called t. The inner forall is finished first and binds its own t, so the
  // outer one finds only the t in f(t).
  Node* outer = f.make_forall({param("t", placeholder("Robot"))}, {inner, sym("f", {sym("t")})});
  Node* result = walk(outer);
  auto outer_t = f.get_parameters_from_forall(result)[0];
  Node* inner_result = result->child(0);
  auto inner_t = f.get_parameters_from_forall(inner_result)[0];
  EXPECT_NE(outer_t, inner_t);
  EXPECT_EQ(inner_result->child(0), ref(g, {ref(inner_t)}));
  EXPECT_EQ(result->child(1), ref(fl, {ref(outer_t)}));
}

TEST_F(SubstituterTest, NameBoundToAnythingButAReferenceIsAnInternalError) {
  names[sym("weird")] = num(1);
  EXPECT_EQ(error_of<InternalError>([&] { walk(sym("weird")); }),
            "InternalError: A name cannot be bound to 1: only to a name, a fluent, a constant, "
            "an object or a parameter");
}

TEST_F(SubstituterTest, CopiedNameMapIsNotAffectedByLaterChanges) {
  Substituter walker(env, names, types);
  // The walker was built with its own copy of the map, so removing x from the fixture's map does
  // not reach it.
  names.erase(sym("x"));
  EXPECT_EQ(walker(sym("x")), ref(x));
}

TEST_F(SubstituterTest, SharedNameMapIsReadInPlace) {
  // The SharedNames tag selects the constructor that keeps using the caller's map, which must
  // therefore outlive the walker. y is added only after construction and is still found.
  Substituter walker(env, Substituter::SharedNames{}, names, types);
  EXPECT_EQ(walker(sym("f", {sym("x")})), ref(fl, {ref(x)}));
  auto y = mf.make_instance("y", robot);
  names[sym("y")] = ref(y);
  EXPECT_EQ(walker(sym("y")), ref(y));
}

TEST_F(SubstituterTest, SharedSubExpressionsGetOneRewritePerWalker) {
  Substituter walker(env, names, types);
  // The same node sits in two expressions given to one walker, which remembers its rewrite;
  // memoized_value() returns that result without another walk.
  Node* shared = sym("f", {sym("x")});
  Node* first = walker(f.make_and(shared, sym("h")));
  Node* second = walker(f.make_or(shared, sym("h")));
  EXPECT_EQ(first->child(0), second->child(0));
  EXPECT_EQ(walker.memoized_value(shared), ref(fl, {ref(x)}));
}

}  // namespace
}  // namespace test
}  // namespace ridaz
