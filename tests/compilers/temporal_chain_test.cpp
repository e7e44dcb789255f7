// A temporal problem read from ANML through the end of the temporal
// planner's compiler chain: flattening, grounding, empty conditions and
// partial order; then its relaxation, and plans mapped both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler_fixture.hpp"
#include "compilers/features/empty_conditions_compiler.hpp"
#include "compilers/features/partial_order_compiler.hpp"
#include "compilers/features/temporally_aware_relaxer.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "parsers/anml_parser.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

// Runs the four compilers over one problem, each reading the result_problem of the one before.
// Every stage is kept, since tests inspect the problems between them and send plans through them
// in both directions.
class TemporalChainTest : public CompilerTest {
 protected:
  TemporalChainTest() {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/workshop.anml");
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(in);
    AnmlParser parser(env);
    source = parser.parse(in);
    flattener = std::make_shared<model::Flattener>(source);
    flattener->do_computation();
    grounder = std::make_shared<model::Grounder>(flattener->result_problem, false, true);
    grounder->do_computation();
    // Has to follow grounding and precede the partial order step: its split by duration gives the
    // first digit of a name such as work13, and the next compiler appends the second.
    empty_conditions = std::make_shared<model::EmptyConditionsCompiler>(grounder->result_problem);
    empty_conditions->do_computation();
    partial_order = std::make_shared<model::PartialOrderCompiler>(empty_conditions->result_problem);
    partial_order->do_computation();
  }

  std::shared_ptr<ActionImpl> compiled(const std::string& name) {
    return partial_order->result_problem->actions.at(name);
  }
  // For ground actions, hence no arguments and no instance.
  static std::shared_ptr<TimeTriggeredStep> step(rational start, std::shared_ptr<ActionImpl> action,
                                                 rational duration) {
    return std::make_shared<TimeTriggeredStep>(start, std::move(action), std::vector<Node*>{},
                                               duration, nullptr, nullptr);
  }
  // Flattens the plan into lines of start, action name and duration, so that one comparison covers
  // a whole plan, including steps that are missing. Durations print as exact fractions, such as
  // 3/2.
  static std::vector<std::string> summary(const TimeTriggeredPlan& plan) {
    std::vector<std::string> result;
    for (const auto& entry : plan.steps) {
      for (const auto& s : entry.second) {
        std::ostringstream os;
        os << s->start << " " << s->action->name() << " " << s->duration;
        result.push_back(os.str());
      }
    }
    return result;
  }
  // The guard each compiled action carries last in its body.
  std::string body_guard(const std::string& name) {
    return text(*compiled(name)->expressions.rbegin());
  }

  std::shared_ptr<ProblemInstanceImpl> source;
  std::shared_ptr<model::Flattener> flattener;
  std::shared_ptr<model::Grounder> grounder;
  std::shared_ptr<model::EmptyConditionsCompiler> empty_conditions;
  std::shared_ptr<model::PartialOrderCompiler> partial_order;
};

TEST_F(TemporalChainTest, TheJobIsSplitByItsConditionAndThenByItsTimePoints) {
  const auto& ranges = empty_conditions->result_problem->actions;
  EXPECT_EQ(names(ranges), (std::vector<std::string>{"light0", "work0", "work1"}));
  // The set is searched by node pointer, so the guard 1 <= duration < 2 has to be built from the
  // same factory to be found.
  EXPECT_EQ(ranges.at("work0")->expressions.count(
                f.make_and(f.make_ge(f.make_duration_anchor(), f.make_rational_constant(1)),
                           f.make_lt(f.make_duration_anchor(), f.make_rational_constant(2)))),
            1u);
  // The extra expression fits the condition that holds from time 2 to the end: below duration 2
  // that span is empty, so work0 goes without it.
  EXPECT_EQ(ranges.at("work1")->expressions.size(), ranges.at("work0")->expressions.size() + 1);

  // At duration 2 both assignments of the level fall on time 1: no variant.
  EXPECT_EQ(names(partial_order->result_problem->actions),
            (std::vector<std::string>{"light0", "work00", "work01", "work11", "work12", "work13"}));
  EXPECT_EQ(body_guard("work00"), "(duration == 1.0)");
  EXPECT_EQ(body_guard("work01"), "((duration > 1.0) and (duration < 2.0))");
  EXPECT_EQ(body_guard("work11"), "((duration > 2.0) and (duration < 3.0))");
  EXPECT_EQ(body_guard("work12"), "(duration == 3.0)");
  EXPECT_EQ(body_guard("work13"), "((duration > 3.0) and (duration <= 6.0))");
  // The same object, not a copy: an action that needs no split keeps its name without a second
  // digit.
  EXPECT_EQ(compiled("light0"), empty_conditions->result_problem->actions.at("light0"));
}

TEST_F(TemporalChainTest, PlansTravelForwardByDurationAndBackToTheSourceActions) {
  auto ground_plan = std::make_shared<TimeTriggeredPlan>(env);
  auto work = grounder->result_problem->actions.at("work");
  ground_plan->add_step(step(0, grounder->result_problem->actions.at("light"), 1));
  ground_plan->add_step(step(1, work, 1));
  // Dividing two rationals keeps 3/2 exact, where the integer expression 3 / 2 would give 1.
  ground_plan->add_step(step(2, work, rational(3) / rational(2)));
  // Duration 2 has no variant, so this step is expected to vanish on the way forward and cannot
  // return on the way back.
  ground_plan->add_step(step(3, work, 2));
  ground_plan->add_step(step(4, work, rational(5) / rational(2)));
  ground_plan->add_step(step(5, work, 3));
  ground_plan->add_step(step(6, work, 5));
  // The name is built up by stages: duration 5/2 is at least 2, giving work1, and lies strictly
  // between 2 and 3, giving work11.
  auto forward = partial_order->map_forward(empty_conditions->map_forward(ground_plan));
  EXPECT_EQ(summary(*forward),
            (std::vector<std::string>{"0 light0 1", "1 work00 1", "2 work01 3/2", "4 work11 5/2",
                                      "5 work12 3", "6 work13 5"}));

  // The four compilers are undone from the last to the first, since each knows just the actions of
  // its own input and result.
  auto back = flattener->map_back(
      grounder->map_back(empty_conditions->map_back(partial_order->map_back(forward))));
  auto source_plan = std::dynamic_pointer_cast<TimeTriggeredPlan>(back);
  ASSERT_TRUE(source_plan);
  EXPECT_EQ(summary(*source_plan),
            (std::vector<std::string>{"0 light 1", "1 work 1", "2 work 3/2", "4 work 5/2",
                                      "5 work 3", "6 work 5"}));
  for (const auto& entry : source_plan->steps) {
    for (const auto& s : entry.second) {
      // Names alone could match a copy; comparing pointers shows that the steps refer to the
      // source problem's own actions.
      EXPECT_EQ(s->action, source->actions.at(s->action->name()));
    }
  }
}

TEST_F(TemporalChainTest, TheCompiledProblemRelaxesIntoPhaseChains) {
  model::TemporallyAwareRelaxer relaxer(partial_order->result_problem);
  relaxer.do_computation();
  for (const auto& entry : partial_order->result_problem->actions) {
    // Both maps are keyed by the action object, so the keys must come from the relaxed problem
    // itself. One fluent per phase is expected.
    const auto& fluents = relaxer.get_new_fluent().at(entry.second);
    EXPECT_EQ(relaxer.get_new_action().at(entry.second).size(), fluents.size()) << entry.first;
  }
  // The longest job: ready at 0, level := 1 at 1, lit from 2 to the
  // representative end 9/2 (between the bounds 3 and 6), level := 2 at 7/2
  // and done at the end.
  std::vector<std::string> requirements;
  // The representative duration 9/2 is the midpoint of 3 and 6, which puts end - 1 at 7/2, between
  // the times 2 and 9/2. That order gives the chain below.
  for (const auto& phase : relaxer.get_new_action().at(compiled("work13"))) {
    std::vector<std::string> own;
    for (const std::string& e : body(*phase)) {
      // rfind with position 0 can match just at the front, so this is a prefix test. It drops the
      // end effects on phase fluents and leaves the conditions and the job's own effects.
      if (e.rfind("[end] (_f_", 0) != 0) own.push_back(e);
    }
    // The order inside a body is not part of the test. After sorting, "[end]" lines come before
    // "[start]" lines, as in the expected strings.
    std::sort(own.begin(), own.end());
    std::string joined;
    for (const std::string& e : own) joined += (joined.empty() ? "" : "; ") + e;
    requirements.push_back(joined);
  }
  EXPECT_EQ(requirements,
            (std::vector<std::string>{
                "[start] (_f_1_work13 and ready)", "[end] (level := 1); [start] _f_2_work13",
                "[start] (_f_3_work13 and lit)", "[end] (level := 2); [start] _f_4_work13",
                "[start] (_f_5_work13 and lit)", "[end] (done := true); [start] _f_6_work13"}));
  // The initial values stay; the phase fluents get theirs from the caller.
  EXPECT_EQ(relaxer.result_problem->expressions.size(), source->expressions.size());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
