/*
 * Grounds small problems and checks how fluents and constants with parameters are replaced by one
 * copy per combination of finite values. Grounder makes the copies, records them in tables keyed
 * by the lifted object and its values, and rewrites expressions and actions to use them. The later
 * tests drive FunApplySubstituter, which does such a rewrite from tables filled by hand, and
 * ConstantChecker, which reports constants that have no value. Each Grounder test first edits the
 * shared problem parts and then calls ground(), which builds the problem from them.
 */
#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/constant_checker.hpp"
#include "compilers/grounding/fun_apply_substituter.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/grounding/grounding_errors.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::ConstantChecker;
using model::FunApplySubstituter;
using model::Grounder;

// The default problem has two robots and the fluent at(r), which grounds to at_0 for r1 and at_1
// for r2. Tests replace or extend the parts as they need.
class GroundFluentsTest : public CompilerTest {
 protected:
  GroundFluentsTest() {
    parts.user_types = {robot};
    parts.instances = {r1, r2};
    parts.fluents = {at};
  }

  // The problem is made from the parts at the time of the call, so changes to them must come
  // first. Each call builds a fresh Grounder, which lets one test ground twice under different
  // options.
  std::shared_ptr<Grounder> ground(bool ground_fluents = true) {
    auto grounder = std::make_shared<Grounder>(parts.make(mf), ground_fluents, true);
    grounder->do_computation();
    return grounder;
  }

  // The ground fluent made for the values, found through the table.
  static std::string ground_name(const Grounder& grounder, const std::shared_ptr<FluentImpl>& lifted,
                                 const std::vector<Node*>& values) {
    // The key holds the values in parameter order. A combination without an entry makes at()
    // throw, which fails the test.
    return grounder.fluent_table().at({lifted, values})->name();
  }

  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("robot");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", robot);
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", boolean(), {}, {param("r", robot)});
  ProblemParts parts;
};

TEST_F(GroundFluentsTest, OneFluentPerInstanceAndApplicationsReplaced) {
  auto r = param("r", robot);
  parts.expressions = {at_end(app(at, {ref(r2)}))};
  parts.actions = {mf.make_action("look", {}, false, {r}, {at_start(app(at, {ref(r)}))}, {})};
  LogCapture log;
  auto grounder = ground();
  const auto& result = *grounder->result_problem;
  EXPECT_EQ(names(result.fluents), (std::vector<std::string>{"at_0", "at_1"}));
  EXPECT_EQ(ground_name(*grounder, at, {ref(r1)}), "at_0");
  EXPECT_EQ(ground_name(*grounder, at, {ref(r2)}), "at_1");
  EXPECT_TRUE(result.fluents.at("at_1")->parameters().empty());
  EXPECT_EQ(text(*result.expressions.begin()), "[end] at_1");
  // The action is grounded as well: its copy for r2 is look_1, and the application inside, at(r2)
  // once r is bound, becomes at_1.
  EXPECT_EQ(body(*result.actions.at("look_1")), (std::vector<std::string>{"[start] at_1"}));
  // This table runs the other way from fluent_table: from an application of the ground fluent back
  // to the lifted application it stands for.
  EXPECT_EQ(grounder->fluent_reference_table().at(app(result.fluents.at("at_1"))),
            app(at, {ref(r2)}));
  EXPECT_EQ(log.messages().at(2), "--> Ground the top-level fluents and constants");
}

TEST_F(GroundFluentsTest, NamesOfTheSourceProblemAreSkipped) {
  // The name is taken by an action, not a fluent, yet it still counts as used. Numbering moves on,
  // so r1 gets at_1 and r2 gets at_2.
  parts.actions = {mf.make_action("at_0", {}, false, {}, {}, {})};
  EXPECT_EQ(names(ground()->result_problem->fluents), (std::vector<std::string>{"at_1", "at_2"}));
}

TEST_F(GroundFluentsTest, FirstParameterVariesFastest) {
  auto mode = mf.make_fluent("mode", boolean(), {}, {param("b", boolean()),
                                                     param("i", integer_type(0, 2))});
  parts.fluents = {mode};
  auto grounder = ground();
  EXPECT_EQ(grounder->result_problem->fluents.size(), 6u);
  // The suffix is the index of b plus 2 times the index of i, with true before false: (false, 2)
  // gives 1 + 2 * 2 = 5.
  EXPECT_EQ(ground_name(*grounder, mode, {truth(true), num(0)}), "mode_0");
  EXPECT_EQ(ground_name(*grounder, mode, {truth(false), num(0)}), "mode_1");
  EXPECT_EQ(ground_name(*grounder, mode, {truth(true), num(1)}), "mode_2");
  EXPECT_EQ(ground_name(*grounder, mode, {truth(false), num(2)}), "mode_5");
}

TEST_F(GroundFluentsTest, ParametersWithoutFiniteDomainStay) {
  auto speed = mf.make_fluent("speed", boolean(), {}, {param("v", rational_type())});
  // Mixes both kinds of parameter: r is expanded into one fluent per robot, while v has no finite
  // domain and stays a parameter of each copy.
  auto pace = mf.make_fluent("pace", boolean(), {}, {param("r", robot), param("v", rational_type())});
  parts.fluents = {speed, pace};
  Node* half = f.make_rational_constant(rational(5) / rational(2));
  parts.expressions = {app(pace, {ref(r1), half}), app(speed, {half})};
  auto grounder = ground();
  const auto& result = *grounder->result_problem;
  EXPECT_EQ(names(result.fluents), (std::vector<std::string>{"pace_0", "pace_1", "speed"}));
  // With no finite parameter there is nothing to expand, so the very same object is kept under its
  // own name.
  EXPECT_EQ(result.fluents.at("speed"), speed);
  EXPECT_EQ(parameter_names(result.fluents.at("pace_0")->parameters()),
            (std::vector<std::string>{"v:float"}));
  std::vector<std::string> expressions;
  for (Node* e : result.expressions) expressions.push_back(text(e));
  // In creation order: the untouched application is older than the new one.
  EXPECT_EQ(expressions, (std::vector<std::string>{"speed(5/2)", "pace_0(5/2)"}));
}

TEST_F(GroundFluentsTest, ConstantsGetOneValueEach) {
  // Only r1 has an entry of its own. The row without arguments is the default, so r2 takes 7.
  auto weight = mf.make_constant("weight", integer_type(0, 9), {}, {param("r", robot)},
                                 {{"", table({{{ref(r1)}, num(3)}, {{}, num(7)}})}});
  auto pi = mf.make_constant("pi", rational_type(), {}, {}, {});
  parts.constants = {weight, pi};
  parts.expressions = {f.make_equals(app(weight, {ref(r2)}), num(7))};
  auto grounder = ground();
  const auto& result = *grounder->result_problem;
  EXPECT_EQ(names(result.constants), (std::vector<std::string>{"pi", "weight_0", "weight_1"}));
  EXPECT_EQ(result.constants.at("pi"), pi);
  EXPECT_EQ(result.constants.at("weight_0")->value()->default_value(), num(3));
  EXPECT_EQ(result.constants.at("weight_1")->value()->default_value(), num(7));
  EXPECT_EQ(grounder->constant_table().at({weight, {ref(r2)}}), result.constants.at("weight_1"));
  // The application is replaced, but the comparison is not folded to true although weight_1 is
  // known to be 7.
  EXPECT_EQ(text(*result.expressions.begin()), "(weight_1 == 7)");
}

TEST_F(GroundFluentsTest, MissingConstantValuesDependOnThePddlOption) {
  // No entry for r2 and no default, so weight(r2) has no value.
  auto weight = mf.make_constant("weight", integer_type(0, 9), {}, {param("r", robot)},
                                 {{"", table({{{ref(r1)}, num(3)}})}});
  parts.constants = {weight};
  EXPECT_EQ(error_of<InternalError>([&] { ground(); }),
            "InternalError: Constants values are not fully defined!");
  // With the option on, the same problem grounds: weight_1 gets a value table without assignments
  // instead of causing an error.
  env.configuration.set_value("pddl", true);
  auto grounder = ground();
  const auto& table = grounder->result_problem->constants.at("weight_1")->value();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->assignments().empty());
}

TEST_F(GroundFluentsTest, ConstantsWithInfiniteParametersAreRefused) {
  // Fluents may keep a parameter without finite domain, but a constant with one is refused.
  parts.constants = {mf.make_constant("c", integer_type(0, 9), {}, {param("v", rational_type())},
                                      {})};
  EXPECT_EQ(error_of<InternalError>([&] { ground(); }),
            "InternalError: Ground all not supported for Constant with infinite formal "
            "parameters!");
}

TEST_F(GroundFluentsTest, WithoutGroundingFluentsEverythingPasses) {
  auto weight = mf.make_constant("weight", integer_type(0, 9), {}, {param("r", robot)}, {});
  parts.constants = {weight};
  // The sum could be simplified to 3 plus the application. Getting the same node back shows that
  // no rewriting took place at all.
  Node* sum = f.make_plus(std::vector<Node*>{num(1), num(2), app(at, {ref(r1)})});
  parts.expressions = {sum};
  LogCapture log;
  auto grounder = ground(false);
  const auto& result = *grounder->result_problem;
  EXPECT_EQ(result.fluents.at("at"), at);
  EXPECT_EQ(result.constants.at("weight"), weight);
  EXPECT_EQ(*result.expressions.begin(), sum);
  // The lifted objects pass through unchanged, so there are no ground copies to record.
  EXPECT_TRUE(grounder->fluent_table().empty());
  EXPECT_TRUE(grounder->constant_table().empty());
  EXPECT_TRUE(grounder->fluent_reference_table().empty());
  EXPECT_EQ(log.messages().at(2), "--> Re-introduce the top-level fluents and constants");
}

// The substituter on tables filled by hand.
class FunApplyTest : public GroundFluentsTest {
 protected:
  // Only r1 has entries. Applications to r2 therefore stand for combinations that were never
  // grounded.
  FunApplyTest() {
    fluents[{at, {ref(r1)}}] = at_r1;
    fluents[{pace, {ref(r1)}}] = pace_r1;
    constants[{weight, {ref(r1)}}] = weight_r1;
  }

  std::shared_ptr<FluentImpl> at_r1 = mf.make_fluent("at_0", boolean(), {}, {});
  std::shared_ptr<FluentImpl> pace =
      mf.make_fluent("pace", boolean(), {}, {param("r", robot), param("v", rational_type())});
  std::shared_ptr<FluentImpl> pace_r1 =
      mf.make_fluent("pace_0", boolean(), {}, {param("v", rational_type())});
  std::shared_ptr<FluentImpl> level =
      mf.make_fluent("level", boolean(), {}, {param("i", integer_type(0, 2))});
  std::shared_ptr<ConstantImpl> weight =
      mf.make_constant("weight", integer_type(0, 9), {}, {param("r", robot)}, {});
  std::shared_ptr<ConstantImpl> weight_r1 =
      mf.make_constant("weight_0", integer_type(0, 9), {}, {}, {});
  model::FluentGroundTable fluents;
  model::ConstantGroundTable constants;
};

TEST_F(FunApplyTest, ArgumentsOfFiniteParametersMustBeValues) {
  FunApplySubstituter substitute(env, true, &fluents, &constants);
  // A fluent whose value is a robot: its type fits the parameter of at, but its application is no
  // fixed value to look up.
  auto holder = mf.make_fluent("holder", robot, {}, {});
  EXPECT_EQ(error_of<GroundingFailedError>([&] { substitute(app(at, {app(holder)})); }),
            "GroundingFailedError: To ground a functional apply its parameters must be constant");
}

TEST_F(FunApplyTest, ArgumentsAreEvaluatedAndLookedUp) {
  FunApplySubstituter substitute(env, true, &fluents, &constants);
  EXPECT_EQ(substitute(f.make_not(app(at, {ref(r1)}))), f.make_not(app(at_r1)));
  // No ground fluent for these values: the application stays.
  EXPECT_EQ(substitute(app(at, {ref(r2)})), app(at, {ref(r2)}));
  // 7 lies outside the range 0 to 2, and level has no entries in the table anyway.
  EXPECT_EQ(substitute(app(level, {num(7)})), app(level, {num(7)}));
  // The argument evaluates to 7 for the lookup, but as no entry is found the application keeps its
  // sum as written, not the computed 7.
  EXPECT_EQ(substitute(app(level, {f.make_plus(num(3), num(4))})),
            app(level, {f.make_plus(num(3), num(4))}));
  EXPECT_EQ(substitute(app(weight, {ref(r1)})), app(weight_r1));
  // A missing ground fluent leaves the application in place, whereas a missing ground constant is
  // an error.
  EXPECT_EQ(error_of<UndefinedConstantError>([&] { substitute(app(weight, {ref(r2)})); }),
            "UndefinedConstantError: No ground constant stands for weight(r2)");
}

TEST_F(FunApplyTest, OtherArgumentsStayAsWritten) {
  FunApplySubstituter substitute(env, true, &fluents, &constants);
  auto speed_of = mf.make_fluent("speed_of", rational_type(), {}, {param("r", robot)});
  // With this entry inner could be replaced by speed_of_0. It stays as it is because it fills v,
  // which has no finite domain, and such arguments are passed on untouched.
  fluents[{speed_of, {ref(r1)}}] = mf.make_fluent("speed_of_0", rational_type(), {}, {});
  Node* inner = app(speed_of, {ref(r1)});
  EXPECT_EQ(substitute(app(pace, {ref(r1), inner})), app(pace_r1, {inner}));
}

TEST_F(FunApplyTest, ArityMismatchIsRefused) {
  FunApplySubstituter substitute(env, true, &fluents, &constants);
  // One argument too many for at, which takes a single robot. The message quotes the whole
  // application.
  Node* wrong = app(at, {ref(r1), ref(r2)});
  EXPECT_EQ(error_of<GroundingFailedError>([&] { substitute(wrong); }),
            "GroundingFailedError: Wrong number of arguments in the application " + text(wrong));
}

TEST_F(FunApplyTest, DisabledItChangesNothing) {
  FunApplySubstituter substitute(env, false, &fluents, &constants);
  // Were the substituter enabled, weight(r2) would raise an error, so its passing here shows that
  // not even the lookup is made. The sum is not folded either.
  Node* sum = f.make_plus(std::vector<Node*>{num(1), num(2), app(weight, {ref(r2)})});
  EXPECT_EQ(substitute(sum), sum);
  EXPECT_EQ(substitute(app(at, {ref(r1)})), app(at, {ref(r1)}));
}

TEST_F(FunApplyTest, CheckerFindsConstantsWithoutValue) {
  ConstantChecker check(env);
  // The constant sits inside a comparison, so the checker has to search below the top node to find
  // it.
  Node* missing = f.make_gt(app(weight, {ref(r2)}), num(1));
  EXPECT_EQ(error_of<UndefinedConstantError>([&] { check(missing); }),
            "UndefinedConstantError: No value for constant " + text(app(weight, {ref(r2)})));
  // A constant without parameters needs a value just the same.
  EXPECT_EQ(error_of<UndefinedConstantError>([&] { check(app(weight_r1)); }),
            "UndefinedConstantError: No value for constant " + text(app(weight_r1)));
  auto holder = mf.make_fluent("holder", robot, {}, {});
  // The argument is not a fixed value, so it cannot be told which entry of weight is meant. The
  // checker raises no error and returns the expression unchanged.
  Node* open = app(weight, {app(holder)});
  EXPECT_EQ(check(open), open);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
