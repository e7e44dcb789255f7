/*
 * Fixes the exact text written for problems, types, signatures, value tables and expressions. Each
 * test builds model objects through the factories of one environment, streams them through text_of
 * and, with few exceptions, compares whole strings, blank lines included. Declarations come out
 * sorted by name within their kind, and statements in the order their nodes were created, whatever
 * order they were passed in. Problem text must be readable as ANML, while print_expression keeps
 * the plainer form used in messages.
 */
#include "model/objects/problem_printer.hpp"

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
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::parameter;

// T is deduced as the caller's static pointer type, with no conversion to a base. The type of the
// variable therefore picks the operator<<, and one object can print differently through two
// pointers.
template <typename T>
std::string text_of(const T& object) {
  std::ostringstream text;
  text << object;
  return text.str();
}

// getline drops the newlines, so a text that ends in one yields no extra empty line.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class ProblemPrinterTest : public ::testing::Test {
 protected:
  // env comes first because the references and objects below are taken from its factories and are
  // initialised in declaration order.
  Environment env;
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& ef = env.expression_factory;
  std::shared_ptr<TypeBase> boolean = mf.make_boolean_type();
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("Robot");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", robot);

  Node* integer_constant(long v) { return ef.make_integer_constant(integer(v)); }
};

TEST_F(ProblemPrinterTest, AnEmptyProblemIsOneNewline) {
  EXPECT_EQ(text_of(mf.make_problem_instance({}, {}, {}, {}, {}, {}, {}, {})), "\n");
}

// The problem declares the type of its instances, which it names.
TEST_F(ProblemPrinterTest, AProblemWithOnlyInstances) {
  // The instances are passed as r2, r1 and printed by name.
  EXPECT_EQ(text_of(mf.make_problem_instance({}, {}, {}, {r2, r1}, {}, {}, {}, {})),
            "type Robot;\n\ninstance Robot r1;\ninstance Robot r2;\n");
}

// Every type the text names is declared, among the problem's own types in
// name order: the value and parameter types of declarations, a quantifier's
// variables, bases, set elements, and what a type declared so names in
// turn. A type nested in a declared one is declared there already, the
// built-in object never, and a name the problem gives something else not
// again.
TEST_F(ProblemPrinterTest, AProblemDeclaresEveryTypeItNames) {
  auto place = mf.make_user_type("Place");
  auto crate = mf.make_user_type("Crate");
  auto key = mf.make_user_type("Key");
  auto engine = mf.make_user_type("Engine");
  // Key reaches the text only as the type of a parameter of lock, and its fluent spare then brings
  // in Engine. The search for named types must therefore also go through the types it has added
  // itself.
  key->add_fluent(mf.make_fluent("spare", engine, {"Key"}, {}));
  auto door = mf.make_user_type("Door");
  auto cargo = mf.make_user_type("Cargo");
  auto vehicle = mf.make_user_type("Vehicle");
  vehicle->add_base_type(mf.make_object_type());
  auto truck = mf.make_user_type("Truck");
  truck->add_base_type(vehicle);
  auto bed = mf.make_user_type("Bed");
  // Truck is the only type handed to the problem. Vehicle is found as its base, and Bed, the value
  // type of cover, is printed inside Truck and not again at the top level.
  truck->add_user_type(bed);
  // This user type shares its name with the fluent open below. Parameter o is still printed with
  // the type open, but no such type is declared, because the name is already taken in the problem.
  auto clash = mf.make_user_type("open");

  auto where = mf.make_fluent("where", place, {}, {parameter("c", crate)});
  // Cargo is named only as the element of this set, so the search has to look inside set types to
  // find it.
  auto cargo_set = mf.make_set_type(cargo);
  auto load = mf.make_fluent("load", cargo_set, {}, {});
  auto cover = mf.make_fluent("cover", bed, {}, {});
  auto open = mf.make_fluent("open", boolean, {}, {parameter("d", door)});
  auto lock = mf.make_action("lock", {}, false, {parameter("k", key), parameter("o", clash)}, {},
                             {});
  auto d = parameter("d", door);
  Node* all_open = ef.make_temporal_expression(
      ef.make_point_interval(ef.make_end_anchor()),
      ef.make_forall({d}, {ef.make_fluent_reference(open, {ef.make_parameter_reference(d)})}));
  auto problem = mf.make_problem_instance({lock}, {where, load, cover, open}, {}, {}, {truck},
                                          {all_open}, {}, {});
  EXPECT_EQ(text_of(problem),
            "fluent Bed cover;\n"
            "fluent set(Cargo) load;\n"
            "fluent boolean open(Door d);\n"
            "fluent Place where(Crate c);\n"
            "\n"
            "type Cargo;\n"
            "type Crate;\n"
            "type Door;\n"
            "type Engine;\n"
            "type Key with {\n"
            "fluent Engine spare;\n"
            "};\n"
            "type Place;\n"
            "type Truck < Vehicle with {\n"
            "type Bed;\n"
            "};\n"
            "type Vehicle < object;\n"
            "\n"
            "action lock(Key k, open o) {\n"
            "};\n"
            "\n"
            "\n"
            "[end] forall (Door d ) {open(d);};\n");
}

TEST_F(ProblemPrinterTest, AWholeProblem) {
  auto vehicle = mf.make_user_type("Vehicle");
  auto truck = mf.make_user_type("Truck");
  truck->add_base_type(vehicle);
  auto t1 = mf.make_instance("t1", truck);
  auto integer_type = mf.make_integer_type();
  // The values of a type's constant are keyed by instance name. The key t1 becomes the prefix in
  // t1.capacity := 5, which is printed right after the closing brace of Truck, not among the
  // values of the problem's own constants.
  truck->add_constant(
      mf.make_constant("capacity", integer_type, {"Truck"}, {},
                       {{"t1", std::make_shared<FunctionValueImpl>(integer_constant(5))}}));
  truck->add_fluent(mf.make_fluent("loaded", boolean, {"Truck"}, {}));

  auto r = parameter("r", robot);
  auto at = mf.make_fluent("at", boolean, {}, {r});
  auto fuel = mf.make_fluent("fuel", mf.make_rational_type(rational(0), rational(100)), {}, {});

  auto distances = std::make_shared<FunctionValueImpl>();
  // The argument nodes follow the parameter order, a then b, and print as dist(r1, r2) := 4.
  distances->add_assignment({ef.make_instance_reference(r1), ef.make_instance_reference(r2)},
                            integer_constant(4));
  auto dist = mf.make_constant("dist", integer_type, {},
                               {parameter("a", robot), parameter("b", robot)}, {{"", distances}});
  auto speed = mf.make_constant("speed", mf.make_integer_type(integer(0), integer(10)), {}, {},
                                {{"", std::make_shared<FunctionValueImpl>(integer_constant(3))}});

  Node* at_r = ef.make_fluent_reference(at, {ef.make_parameter_reference(r)});
  Node* leave = ef.make_temporal_expression(ef.make_point_interval(ef.make_start_anchor()),
                                            ef.make_assign(at_r, ef.make_boolean_constant(false)));
  Node* arrive = ef.make_temporal_expression(ef.make_point_interval(ef.make_end_anchor()),
                                             ef.make_assign(at_r, ef.make_boolean_constant(true)));
  // arrive is passed first, yet the text starts with leave, because the node of leave was created
  // first. The same holds for initial and goal below. Reordering the lines that build the nodes
  // would change the expected text.
  auto move = mf.make_action("move", {}, false, {r}, {arrive, leave}, {});
  auto noop = mf.make_action("noop", {}, false, {}, {}, {});

  Node* at_r1 = ef.make_fluent_reference(at, {ef.make_instance_reference(r1)});
  Node* initial = ef.make_assign(at_r1, ef.make_boolean_constant(true));
  Node* goal = ef.make_temporal_expression(
      ef.make_point_interval(ef.make_end_anchor()),
      ef.make_equals(ef.make_fluent_reference(at, {ef.make_instance_reference(r2)}),
                     ef.make_boolean_constant(true)));

  // Every list of names arrives in reverse, such as t1, r2, r1, so the expected text can match
  // only if the printer sorts.
  auto problem = mf.make_problem_instance({noop, move}, {fuel, at}, {speed, dist}, {t1, r2, r1},
                                          {vehicle, truck, robot}, {goal, initial}, {}, {});
  // The sections have a fixed order: constants, fluents, types, actions, instances, values,
  // statements. Values come after the instances, so dist(r1, r2) := 4 follows the declarations of
  // r1 and r2.
  EXPECT_EQ(text_of(problem),
            "constant integer dist(Robot a, Robot b);\n"
            "constant integer [0, 10] speed;\n"
            "\n"
            "fluent boolean at(Robot r);\n"
            "fluent float [0.0, 100.0] fuel;\n"
            "\n"
            "type Robot;\n"
            "type Truck < Vehicle with {\n"
            "constant integer capacity;\n"
            "\n"
            "fluent boolean loaded;\n"
            "};\n"
            "t1.capacity := 5;\n"
            "\n"
            "type Vehicle;\n"
            "\n"
            "action move(Robot r) {\n"
            "[start] (at(r) := false);\n"
            "[end] (at(r) := true);\n"
            "};\n"
            "action noop() {\n"
            "};\n"
            "\n"
            "instance Robot r1;\n"
            "instance Robot r2;\n"
            "instance Truck t1;\n"
            "\n"
            "dist(r1, r2) := 4;\n"
            "speed := 3;\n"
            "\n"
            "(at(r1) := true);\n"
            "[end] (at(r2) == true);\n");
}

TEST_F(ProblemPrinterTest, ConstantsAndActionsAreSeparatedByOneNewline) {
  auto c = mf.make_constant("c", boolean, {}, {}, {});
  auto a = mf.make_action("a", {}, false, {}, {}, {});
  // Held as a TypeScope, the problem prints just its declarations. Cast back to
  // ProblemInstanceImpl below, the same object also writes the parts that only a problem has; they
  // are empty here and leave two more newlines.
  std::shared_ptr<TypeScope> scope = mf.make_problem_instance({a}, {}, {c}, {}, {}, {}, {}, {});
  EXPECT_EQ(text_of(scope), "constant boolean c;\n\naction a() {\n};\n");
  // A constant without any value writes its declaration only.
  EXPECT_EQ(text_of(std::static_pointer_cast<ProblemInstanceImpl>(scope)),
            "constant boolean c;\n\naction a() {\n};\n\n\n");
}

TEST_F(ProblemPrinterTest, ScopesWithFluentsOnlyStartWithoutANewline) {
  std::shared_ptr<TypeScope> scope =
      mf.make_problem_instance({}, {mf.make_fluent("f", boolean, {}, {})}, {}, {}, {}, {}, {}, {});
  EXPECT_EQ(text_of(scope), "fluent boolean f;\n");
}

TEST_F(ProblemPrinterTest, UserTypes) {
  auto plain = mf.make_user_type("T");
  // Streamed alone, a user type ends at its semicolon. The newline after it belongs to the
  // enclosing scope.
  EXPECT_EQ(text_of(plain), "type T;");
  auto derived = mf.make_user_type("D");
  derived->add_base_type(mf.make_user_type("B"));
  EXPECT_EQ(text_of(derived), "type D < B;");
  // Members of the type open a with block; a base type alone, as in D above, does not.
  auto with_fluent = mf.make_user_type("W");
  with_fluent->add_fluent(mf.make_fluent("f", boolean, {"W"}, {}));
  EXPECT_EQ(text_of(with_fluent), "type W with {\nfluent boolean f;\n};");
  auto with_type = mf.make_user_type("N");
  with_type->add_user_type(mf.make_user_type("Inner"));
  EXPECT_EQ(text_of(with_type), "type N with {\ntype Inner;\n};");
}

TEST_F(ProblemPrinterTest, ValueTablesWithPrefixesAndDefaults) {
  Node* a = ef.make_instance_reference(r1);
  Node* b = ef.make_instance_reference(r2);
  // The value given to the constructor is the default and prints as c(*) := 0. An assignment with
  // fewer arguments than parameters is a prefix: {a} stands for any second argument and prints as
  // c(r1, *) := 2, beside the more specific c(r1, r2) := 1.
  auto table = std::make_shared<FunctionValueImpl>(integer_constant(0));
  table->add_assignment({a, b}, integer_constant(1));
  table->add_assignment({a}, integer_constant(2));
  auto c = mf.make_constant("c", mf.make_integer_type(), {},
                            {parameter("x", robot), parameter("y", robot)}, {{"", table}});
  // The table names r1 and r2, but they are not passed to the problem. Unlike the type Robot, they
  // get no declaration of their own.
  auto problem = mf.make_problem_instance({}, {}, {c}, {}, {}, {}, {}, {});
  const std::string text = text_of(problem);
  const std::string declarations = "constant integer c(Robot x, Robot y);\n\ntype Robot;\n\n\n";
  // This has to be an ASSERT: once the text is known to start with the declarations, the substr
  // below is in range and leaves exactly the value lines.
  ASSERT_EQ(text.substr(0, declarations.size()), declarations);
  // The table's own iteration order is not fixed: compare the lines as a set.
  EXPECT_EQ(sorted_lines(text.substr(declarations.size())),
            (std::vector<std::string>{"c(*) := 0;", "c(r1, *) := 2;", "c(r1, r2) := 1;"}));
}

TEST_F(ProblemPrinterTest, ConstantsWithoutDefaultWriteNoValueLine) {
  // The table exists but holds neither a default nor an assignment, so there is nothing to write
  // after the declaration.
  auto c = mf.make_constant("c", boolean, {}, {}, {{"", std::make_shared<FunctionValueImpl>()}});
  EXPECT_EQ(text_of(mf.make_problem_instance({}, {}, {c}, {}, {}, {}, {}, {})),
            "constant boolean c;\n\n\n");
}

TEST_F(ProblemPrinterTest, SignaturesAndBodies) {
  auto f = mf.make_fluent("f", boolean, {}, {parameter("x", robot), parameter("n", boolean)});
  // A fluent or constant streamed directly gives only its signature; the value type is added by
  // the scope that declares it. Without parameters the parentheses vanish as well, while actions
  // and processes keep theirs.
  EXPECT_EQ(text_of(f), "f(Robot x, boolean n)");
  EXPECT_EQ(text_of(mf.make_fluent("g", boolean, {}, {})), "g");
  auto c = mf.make_constant("k", boolean, {}, {parameter("x", robot)}, {});
  EXPECT_EQ(text_of(c), "k(Robot x)");

  Node* first = ef.make_boolean_constant(true);
  Node* second = ef.make_not(first);
  auto action = mf.make_action("act", {}, false, {parameter("x", robot)}, {second, first}, {});
  EXPECT_EQ(text_of(action), "action act(Robot x) {\ntrue;\n(not true);\n};");
  // Seen as an ExpressionScope, the action prints its statements alone, without header and braces.
  std::shared_ptr<ExpressionScope> body = action;
  EXPECT_EQ(text_of(body), "true;\n(not true);\n");
  // The third argument, true here, changes the keyword from action to process.
  auto process = mf.make_action("proc", {}, true, {}, {}, {});
  EXPECT_EQ(text_of(process), "process proc() {\n};");
}

// The problem text is read back by the ANML reader: numbers, ranges and
// statements are written the way it reads them.
TEST_F(ProblemPrinterTest, RationalsAreWrittenAsTheReaderReadsThem) {
  auto x = mf.make_fluent("x", mf.make_rational_type(), {}, {});
  Node* ref = ef.make_fluent_reference(x, {});
  auto q = [&](long n, long d) {
    return ef.make_rational_constant(rational(integer(n), integer(d)));
  };
  // 1/2 and -5/4 have finite decimals and become 0.5 and -1.25. 3/1 gains .0, which sets it apart
  // from the integer 3, and 1/3 has no finite decimal, so it stays a fraction. In a product or
  // quotient a fraction is wrapped when an operand follows it: 1/3 * x would be read as 1 / (3 *
  // x). As the last operand, or in a sum, it stands bare.
  struct Case {
    Node* value;
    std::string text;
  } const cases[] = {
      {q(1, 2), "(x := 0.5)"},
      {q(-5, 4), "(x := -1.25)"},
      {q(3, 1), "(x := 3.0)"},
      {q(1, 3), "(x := 1/3)"},
      // "*" and "/" group to the right: a fraction on their left is kept whole.
      {ef.make_times(q(1, 3), ref), "(x := ((1/3) * x))"},
      {ef.make_times({q(1, 3), q(2, 3), ref}), "(x := ((1/3) * (2/3) * x))"},
      {ef.make_times(ref, q(1, 3)), "(x := (x * 1/3))"},
      {ef.make_div(q(-1, 3), ref), "(x := ((-1/3) / x))"},
      {ef.make_div(ref, q(1, 3)), "(x := (x / 1/3))"},
      {ef.make_times(q(1, 2), integer_constant(2)), "(x := (0.5 * 2))"},
      {ef.make_plus(q(1, 3), ref), "(x := (1/3 + x))"},
  };
  // Each value is assigned to x inside a problem, because the number forms meant for the reader
  // belong to the problem text. print_expression, used after the loop, writes 1/2 where the
  // problem has 0.5.
  for (const Case& c : cases) {
    auto problem = mf.make_problem_instance({}, {x}, {}, {}, {}, {ef.make_assign(ref, c.value)},
                                            {}, {});
    EXPECT_EQ(text_of(problem), "fluent float x;\n\n\n" + c.text + ";\n");
  }
  // Messages keep the plain fractions.
  std::ostringstream message;
  message << print_expression{ef.make_times(q(1, 2), ref)};
  EXPECT_EQ(message.str(), "(1/2 * x)");
}

TEST_F(ProblemPrinterTest, FloatRangesAreWrittenWithDecimalBounds) {
  // The type is wrapped in a problem with a single fluent, since its range gets decimal bounds
  // only when printed as part of a declaration. reference_name, checked at the end, keeps the
  // exact fractions.
  auto declared = [&](std::shared_ptr<TypeBase> type) {
    auto problem =
        mf.make_problem_instance({}, {mf.make_fluent("f", type, {}, {})}, {}, {}, {}, {}, {}, {});
    return text_of(problem);
  };
  EXPECT_EQ(declared(mf.make_rational_type(rational(0), rational(integer(3), integer(2)))),
            "fluent float [0.0, 1.5] f;\n\n");
  EXPECT_EQ(declared(mf.make_rational_type(rational(integer(-1), integer(4)), rational(10))),
            "fluent float [-0.25, 10.0] f;\n\n");
  // The conversion must also reach a range nested in a set, not just the fluent's outermost type.
  EXPECT_EQ(declared(mf.make_set_type(mf.make_rational_type(rational(0), rational(1)))),
            "fluent set(float [0.0, 1.0]) f;\n\n");
  EXPECT_EQ(declared(mf.make_rational_type()), "fluent float f;\n\n");
  EXPECT_EQ(declared(mf.make_integer_type(integer(0), integer(9))),
            "fluent integer [0, 9] f;\n\n");
  // The reader has no text for these: what it cannot read stays as it was.
  EXPECT_EQ(declared(mf.make_rational_type(rational(integer(1), integer(3)), rational(2))),
            "fluent float [1/3, 2.0] f;\n\n");
  // The single bound given here is the lower one. It is still converted to 0.5, while the open
  // upper side is written as infinity.
  EXPECT_EQ(declared(mf.make_rational_type(rational(integer(1), integer(2)), true)),
            "fluent float [0.5, infinity] f;\n\n");
  // Type names elsewhere keep their reference names.
  EXPECT_EQ(mf.make_rational_type(rational(0), rational(integer(3), integer(2)))->reference_name(),
            "float [0, 3/2]");
}

TEST_F(ProblemPrinterTest, IntervalsAreWrittenAsTheReaderReadsThem) {
  Node* bounds = ef.make_closed_interval(integer_constant(2), integer_constant(4));
  // This statement prints as duration :in [2, 4], without the parentheses that surround an
  // ordinary := statement.
  Node* uncertain = ef.make_in_assign(ef.make_duration_anchor(), bounds);
  auto action = mf.make_action("a", {}, false, {}, {uncertain}, {});
  EXPECT_EQ(text_of(action), "action a() {\nduration :in [2, 4];\n};");

  // "all" is written only where the reader takes it: closed or open.
  Node* start = ef.make_start_anchor();
  Node* end = ef.make_end_anchor();
  Node* truth = ef.make_boolean_constant(true);
  // Each interval is put around the same constant in an otherwise equal action, so the results
  // differ only in how the interval is written.
  auto over = [&](Node* interval) {
    auto b = mf.make_action("b", {}, false, {}, {ef.make_temporal_expression(interval, truth)}, {});
    return text_of(b);
  };
  EXPECT_EQ(over(ef.make_closed_interval(start, end)), "action b() {\n[all] true;\n};");
  EXPECT_EQ(over(ef.make_open_interval(start, end)), "action b() {\n(all) true;\n};");
  // Half-open intervals are spelled out with both anchors, because shortening them would need a
  // mixed form such as [all), which the reader does not take.
  EXPECT_EQ(over(ef.make_right_open_interval(start, end)),
            "action b() {\n[start, end) true;\n};");
  EXPECT_EQ(over(ef.make_left_open_interval(start, end)),
            "action b() {\n(start, end] true;\n};");
}

// A quantifier is read as an operand only in parentheses; as a statement,
// or timed, it stands bare. Messages keep the plain text.
TEST_F(ProblemPrinterTest, QuantifiersThatAreOperandsAreParenthesised) {
  auto busy = mf.make_fluent("busy", boolean, {}, {parameter("r", robot)});
  auto idle = mf.make_fluent("idle", boolean, {}, {});
  auto r = parameter("r", robot);
  // One shared node is reused in all the statements below. The parentheses therefore have to
  // depend on where the quantifier stands, and cannot be a property of the node.
  Node* all_busy =
      ef.make_forall({r}, {ef.make_fluent_reference(busy, {ef.make_parameter_reference(r)})});
  Node* is_idle = ef.make_fluent_reference(idle, {});
  auto body = [&](Node* statement) {
    return text_of(mf.make_action("b", {}, false, {}, {statement}, {}));
  };
  EXPECT_EQ(body(ef.make_or(is_idle, all_busy)),
            "action b() {\n(idle or (forall (Robot r ) {busy(r);}));\n};");
  EXPECT_EQ(body(ef.make_not(all_busy)), "action b() {\n(not (forall (Robot r ) {busy(r);}));\n};");
  // The quantifier is now the left operand, where it is wrapped just as it is on the right of or.
  EXPECT_EQ(body(ef.make_imply(all_busy, is_idle)),
            "action b() {\n((forall (Robot r ) {busy(r);}) implies idle);\n};");
  EXPECT_EQ(body(ef.make_assign(is_idle, all_busy)),
            "action b() {\n(idle := (forall (Robot r ) {busy(r);}));\n};");
  EXPECT_EQ(
      body(ef.make_temporal_expression(ef.make_point_interval(ef.make_end_anchor()), all_busy)),
      "action b() {\n[end] forall (Robot r ) {busy(r);};\n};");
  EXPECT_EQ(expression_text(ef.make_or(is_idle, all_busy)),
            "(idle or forall (Robot r ) {busy(r);})");
}

TEST_F(ProblemPrinterTest, BaseTypesInTheOrderTheyWereAdded) {
  // The names are in neither alphabetical nor reverse order, so a list sorted by name would not
  // match the expected text.
  std::vector<std::string> names{"Q", "C", "X", "B", "M", "A", "Z", "K"};
  auto derived = mf.make_user_type("D");
  std::string expected = "type D";
  for (const std::string& name : names) {
    derived->add_base_type(mf.make_user_type(name));
    expected += " < " + name;
  }
  // Adding one again changes nothing.
  derived->add_base_type(mf.make_user_type("C"));
  // The second C is the interned type that already stands second in the list. It is neither
  // printed twice nor moved to the end.
  EXPECT_EQ(text_of(derived), expected + ";");
  // A base replaced keeps its place.
  auto placeholder = mf.make_unresolved_type("P");
  auto other = mf.make_user_type("E");
  other->add_base_type(mf.make_user_type("F"));
  other->add_base_type(placeholder);
  other->add_base_type(mf.make_user_type("G"));
  // P was added between F and G, so H must appear in that second place and not behind G.
  other->resolve_base_type(placeholder, mf.make_user_type("H"));
  EXPECT_EQ(text_of(other), "type E < F < H < G;");
  // G is already a base of E, so putting it in place of H must not list it twice: F < H < G
  // shrinks to F < G.
  other->resolve_base_type(mf.make_user_type("H"), mf.make_user_type("G"));
  EXPECT_EQ(text_of(other), "type E < F < G;");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
