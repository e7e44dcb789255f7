/*
 * Compares the text that print_pddl_expression streams for hand-built expression nodes with exact
 * strings, blanks and line breaks included. The fixture makes the fluents, parameters and
 * instances, the tests combine them into nodes, and tables of node and text go through pddl().
 * Refused nodes go through failure() instead, which returns both the message and the text already
 * on the stream. The printer reaches the named objects through weak references, so they must stay
 * alive until the text is written.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/encoder_fixture.hpp"
#include "encoders/pddl_expression_printer.hpp"

namespace ridaz {
namespace testing {
namespace {

// The members are initialised in the order they are declared: room has to come before x, and x
// before at, which takes both.
class PddlExpressionPrinterTest : public EncoderTest {
 protected:
  // Held for the whole test, because an application refers to its fluent weakly; printing a node
  // whose fluent is gone throws.
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("room");
  std::shared_ptr<ParameterImpl> x = param("x", room);
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", boolean(), {}, {x, param("y", room)});
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", rational_type(), {}, {});
  std::shared_ptr<InstanceImpl> o1 = mf.make_instance("o1", room);

  Node* start() { return f.make_start_anchor(); }
  Node* end() { return f.make_end_anchor(); }
  Node* over(Node* interval, Node* e) { return f.make_temporal_expression(interval, e); }

  // Each call writes to a stream of its own, so nothing carries over between rows. An
  // InternalError is not caught here and ends the test.
  static std::string pddl(Node* n) {
    std::ostringstream os;
    os << print_pddl_expression{n};
    return os.str();
  }
  // What was written before the failure, and the failure's text.
  static std::pair<std::string, std::string> failure(Node* n) {
    // Declared outside the try, so that the handler can still read what was written before the
    // throw.
    std::ostringstream os;
    try {
      os << print_pddl_expression{n};
    } catch (InternalError const& e) {
      return {os.str(), e.what()};
    }
    // A node that prints without failing comes back with this text, so it shows up as a mismatch
    // with the expected message.
    return {os.str(), "no failure"};
  }
};

TEST_F(PddlExpressionPrinterTest, ExpressionsInPrefixNotation) {
  Node* half = f.make_rational_constant(rational(1, 2));
  // The operators and, or, + and * put no blank before their first operand and part the operands
  // by line breaks; the others use single blanks. A comparison with a truth constant has no "=": p
  // == true is written as p itself and p <-> false as its negation. Parameters get a "?",
  // instances do not.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {app(p), "(p)"},
      {app(at, {ref(x), ref(o1)}), "(at ?x o1)"},
      {f.make_and(app(p), app(q)), "(and(p)\n(q))"},
      {f.make_and(std::vector<Node*>{}), "(and)"},
      {f.make_or(app(p), app(q)), "(or(p)\n(q))"},
      {f.make_plus(std::vector<Node*>{app(level), num(1), half}), "(+(level)\n1\n0.5)"},
      {f.make_times(app(level), num(2)), "(*(level)\n2)"},
      {f.make_not(app(p)), "(not (p))"},
      {f.make_imply(app(p), app(q)), "(imply (p) (q))"},
      {f.make_equals(app(p), truth(true)), "(p)"},
      {f.make_iff(app(p), truth(false)), "(not (p))"},
      {f.make_assign(app(level), num(3)), "(= (level) 3)"},
      {f.make_equals(app(level), app(level)), "(= (level) (level))"},
      {f.make_lt(app(level), num(1)), "(< (level) 1)"},
      {f.make_le(app(level), num(1)), "(<= (level) 1)"},
      {f.make_gt(app(level), num(1)), "(> (level) 1)"},
      {f.make_ge(app(level), num(1)), "(>= (level) 1)"},
      {f.make_div(app(level), num(2)), "(/ (level) 2)"},
      {f.make_minus(app(level), num(2)), "(- (level) 2)"},
      {half, "0.5"},
      {f.make_rational_constant(rational(-1, 2)), "(- 0 0.5)"},
      {f.make_rational_constant(rational(3)), "3"},
      {num(-7), "(- 0 7)"},
      {truth(true), "true"},
      {truth(false), "false"},
      {f.make_duration_anchor(), "?duration"},
      {f.make_assign(f.make_duration_anchor(), f.make_rational_constant(rational(5, 2))),
       "(= ?duration 2.5)"},
      {f.make_point_interval(start()), "at start"},
      {f.make_open_interval(start(), end()), "over all"},
  };
  for (auto const& c : cases) EXPECT_EQ(pddl(c.first), c.second);
}

// Numbers as PDDL readers take them, which have no fractions and no signs:
// decimals where the value has one, else quotients, and negative values as
// differences from 0.
TEST_F(PddlExpressionPrinterTest, NumbersAreWrittenAsReadersTakeThem) {
  // A decimal is possible when the denominator has only the prime factors 2 and 5: 7/20 is 35/100,
  // so 0.35, while 1/3 and 22/7 stay quotients. The sign is handled apart from the value, so -2/3
  // is 0 minus the quotient of 2 and 3.
  const std::vector<std::pair<rational, std::string>> cases = {
      {rational(0), "0"},
      {rational(12), "12"},
      {rational(1, 8), "0.125"},
      {rational(7, 20), "0.35"},
      {rational(1001, 1000), "1.001"},
      {rational(1, 3), "(/ 1 3)"},
      {rational(22, 7), "(/ 22 7)"},
      {rational(-5, 2), "(- 0 2.5)"},
      {rational(-2, 3), "(- 0 (/ 2 3))"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(pddl(f.make_rational_constant(c.first)), c.second);
    // Whole values (0 and 12 here) are also tried as integer constants, which must give the same
    // text as the rational ones.
    if (c.first.denominator() == integer(1)) {
      EXPECT_EQ(pddl(f.make_integer_constant(c.first.numerator())), c.second);
    }
  }
}

// Names are written as the model holds them, also those that begin like the
// names the PDDL front end makes.
TEST_F(PddlExpressionPrinterTest, NamesAreWrittenAsHeld) {
  auto action_go = mf.make_fluent("action_go", boolean(), {}, {});
  auto go = mf.make_fluent("go", boolean(), {}, {});
  // The references hold their objects weakly.
  std::vector<std::shared_ptr<ParameterImpl>> parameters;
  // The first two names would both become "?from" if the writer dropped a leading "_param_", and
  // the last would turn into the "?duration" of the action.
  for (char const* name : {"_param_from", "from", "_param__param_y", "_param_duration"}) {
    parameters.push_back(param(name, room));
  }
  auto param_o = mf.make_instance("_param_o", room);
  auto action_o = mf.make_instance("action_o", room);
  // The same danger holds for the fluents action_go and go: without the prefix both would read
  // "(go)".
  const std::vector<std::pair<Node*, std::string>> cases = {
      {ref(parameters[0]), "?_param_from"},
      {ref(parameters[1]), "?from"},
      {ref(parameters[2]), "?_param__param_y"},
      {ref(parameters[3]), "?_param_duration"},
      {app(action_go), "(action_go)"},
      {app(go), "(go)"},
      {ref(param_o), "_param_o"},
      {ref(action_o), "action_o"},
  };
  for (auto const& c : cases) EXPECT_EQ(pddl(c.first), c.second);
}

// A conjunction nested in a conjunction, at any depth, is written as part of
// it; other operators keep theirs.
TEST_F(PddlExpressionPrinterTest, NestedConjunctionsAreWrittenAsOne) {
  Node* chain = app(p);
  // Wraps p in 10000 conjunctions of one member each; exactly one "and" is left in the text.
  for (int depth = 0; depth < 10000; ++depth) chain = f.make_and(std::vector<Node*>{chain});
  auto r_fluent = mf.make_fluent("r", boolean(), {}, {});
  Node* r = app(r_fluent);
  // Only a conjunction directly inside another is merged. Below an "or" a new one begins, so
  // and(p, or(and(q, r), q)) keeps both. An empty inner conjunction vanishes, but the outermost is
  // written even when it has no members, as "(and)".
  const std::vector<std::pair<Node*, std::string>> cases = {
      {f.make_and(f.make_and(app(p), app(q)), r), "(and(p)\n(q)\n(r))"},
      {f.make_and(app(p), f.make_and(app(q), r)), "(and(p)\n(q)\n(r))"},
      {f.make_and(std::vector<Node*>{f.make_and(std::vector<Node*>{}), app(p)}), "(and(p))"},
      {f.make_and(std::vector<Node*>{f.make_and(std::vector<Node*>{})}), "(and)"},
      {f.make_and(app(p), f.make_or(f.make_and(app(q), r), app(q))),
       "(and(p)\n(or(and(q)\n(r))\n(q)))"},
      {f.make_not(f.make_and(f.make_and(app(p), app(q)), r)), "(not (and(p)\n(q)\n(r)))"},
      {at_start(f.make_and(f.make_and(app(p), app(q)), r)), "(at start (and(p)\n(q)\n(r)))\n"},
      {chain, "(and(p))"},
      {at_start(chain), "(at start (and(p)))\n"},
  };
  for (auto const& c : cases) EXPECT_EQ(pddl(c.first), c.second);
}

// An expression nests as deep as its text is long; each kind of chain is
// written in full, with no limit on its depth.
TEST_F(PddlExpressionPrinterTest, DeepChainsOfEveryShapeAreWritten) {
  const int depth = 200000;
  // Builds the expected texts; "(not " repeated 200000 times is already a million characters,
  // hence the reserve.
  auto repeat = [](std::string const& piece, int times) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  Node* negations = app(p);
  Node* differences = app(level);
  Node* disjunctions = app(p);
  Node* arguments = app(p);
  // The chains differ in where they nest: differences grow in the first operand and disjunctions
  // in the last, so a writer that recursed on either side would run out of stack. The equalities
  // with true add no text, which is why that chain ends as a bare "(p)".
  for (int i = 0; i < depth; ++i) {
    negations = f.make_not(negations);
    differences = f.make_minus(differences, num(1));
    disjunctions = f.make_or(app(q), disjunctions);
    arguments = f.make_equals(arguments, truth(true));
  }
  const std::string nots = repeat("(not ", depth) + "(p)" + repeat(")", depth);
  // Over a closed interval the condition is written three times, so the whole chain has to be gone
  // through for the start, the middle and the end.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {negations, nots},
      {at_start(negations), "(at start " + nots + ")\n"},
      {over(f.make_closed_interval(start(), end()), negations),
       "(and (at start " + nots + ")\n" + std::string(16, ' ') + "(over all " + nots + ")\n" +
           std::string(16, ' ') + "(at end " + nots + "))\n"},
      {differences, repeat("(- ", depth) + "(level)" + repeat(" 1)", depth)},
      {disjunctions, repeat("(or(q)\n", depth) + "(p)" + repeat(")", depth)},
      {arguments, "(p)"},
  };
  for (auto const& c : cases) EXPECT_EQ(pddl(c.first), c.second);
}

TEST_F(PddlExpressionPrinterTest, TimedConditionsAndEffects) {
  // An open interval becomes "over all", and each closed side adds its own "at start" or "at end";
  // with more than one part they are joined by "and", the later parts indented by 16 blanks.
  // Setting a fluent to true or false is written as the fluent or its negation, setting a number
  // as "=". The text of a timed expression ends with a line break.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {at_start(f.make_assign(app(p), truth(true))), "(at start (p))\n"},
      {at_end(f.make_assign(app(p), truth(false))), "(at end (not (p)))\n"},
      {at_end(f.make_assign(app(level), num(2))), "(at end (= (level) 2))\n"},
      {at_start(app(p)), "(at start (p))\n"},
      {over(f.make_point_interval(f.make_plus(start(), num(1))), app(p)),
       "(at (+start\n1) (p))\n"},
      {over(f.make_open_interval(start(), end()), app(p)), "(over all (p))\n"},
      {over(f.make_closed_interval(start(), end()), app(p)),
       "(and (at start (p))\n                (over all (p))\n                (at end (p)))\n"},
      {over(f.make_right_open_interval(start(), end()), app(p)),
       "(and (at start (p))\n                (over all (p)))\n"},
      {over(f.make_left_open_interval(start(), end()), app(p)),
       "(and (over all (p))\n                (at end (p)))\n"},
  };
  for (auto const& c : cases) EXPECT_EQ(pddl(c.first), c.second);
}

TEST_F(PddlExpressionPrinterTest, KindsWithoutAPddlFormFail) {
  const std::string unknown = "InternalError: Unknown Node type Encountered in Pddl Expression Printing";
  const std::string bounds =
      "InternalError: Intervals with arity greater than 1 must have START and END as bounds!";
  // A constant applied like a fluent is refused, although the same node over a fluent would be
  // written.
  auto constant = mf.make_constant("c", boolean(), {}, {}, {});
  // The text before the failure is compared too, since the printer writes as it goes and does not
  // take back what is on the stream.
  struct Case {
    Node* node;
    std::string written;
    std::string error;
  };
  // "(not " is out before its operand is found to have no form, whereas an effect over a closed
  // interval is refused before anything is written.
  const std::vector<Case> cases = {
      {f.make_increase(app(level), num(1)), "", unknown},
      {f.make_not(app(constant)), "(not ", unknown},
      {f.make_time_anchor(), "", unknown},
      {f.make_sqrt(num(4), num(2)), "", unknown},
      {over(f.make_closed_interval(start(), end()), f.make_assign(app(p), truth(true))), "",
       "InternalError: Temporal expression of an effect must has only point interval!"},
      {f.make_open_interval(num(1), end()), "", bounds},
      // The at-start part is on the stream when the interval's own text is needed.
      {over(f.make_closed_interval(num(1), num(2)), app(p)), "(and (at 1 (p))\n                (",
       bounds},
      {over(f.make_open_interval(num(1), num(2)), app(p)), "(", bounds},
      {over(f.make_point_interval(start()), f.make_increase(app(level), num(1))), "(at start ",
       unknown},
  };
  for (Case const& c : cases) {
    auto result = failure(c.node);
    EXPECT_EQ(result.first, c.written) << c.error;
    EXPECT_EQ(result.second, c.error);
  }
}

TEST_F(PddlExpressionPrinterTest, ReferencesToObjectsThatAreGoneFail) {
  // The node is declared outside the block and the fluent inside it, so the fluent is destroyed
  // first and the node is left with an expired reference.
  Node* gone;
  {
    auto temporary = mf.make_fluent("temporary", boolean(), {}, {});
    gone = app(temporary);
  }
  auto result = failure(gone);
  // The opening parenthesis is written before the fluent is looked up for its name.
  EXPECT_EQ(result.first, "(");
  EXPECT_EQ(result.second, "InternalError: Trying to lock an expired weak_ptr!");
}

TEST_F(PddlExpressionPrinterTest, IndentWritesLevelTimesWidthBlanks) {
  std::ostringstream os;
  // Level times width gives 4 * 4 = 16 blanks, then 0 * 4 and 3 * 0, which are both none, then 1 *
  // 4 = 4.
  os << indent{4, 4} << "|" << indent{0, 4} << "|" << indent{3, 0} << "|" << indent{1, 4} << "|";
  EXPECT_EQ(os.str(), std::string(16, ' ') + "||" + "|" + std::string(4, ' ') + "|");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
