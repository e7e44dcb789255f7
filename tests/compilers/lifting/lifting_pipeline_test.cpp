// A problem read from ANML through the lifting compilers, then grounded and
// freed of its sets; plans of the last problem mapped back to the first.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/free_var_params_compiler.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/anml_parser.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

// Runs five compilers in a fixed order, and the tests pick a stage by its position in chain: 0
// expands quantifiers, 1 lifts state arguments, 2 removes uncertain durations, 3 grounds and 4
// removes sets. Inserting or moving a stage shifts these indices.
class LiftingPipelineTest : public CompilerTest {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/lifting.anml");
    // A fatal failure here leaves SetUp early, and gtest then skips the test body, which would
    // otherwise call back() on an empty chain.
    ASSERT_TRUE(in);
    AnmlParser parser(env);
    source = parser.parse(in);
    chain.push_back(std::make_shared<model::ForallCompiler>(source));
    // Each stage has to run before the next is constructed, because last() hands over
    // result_problem, which is filled by do_computation.
    run_last();
    chain.push_back(std::make_shared<model::FreeVarParamsCompiler>(last()));
    run_last();
    chain.push_back(std::make_shared<model::TemporalUncertaintyCompiler>(last()));
    run_last();
    chain.push_back(std::make_shared<model::Grounder>(last(), false, true));
    run_last();
    chain.push_back(std::make_shared<model::SetCompiler>(last()));
    run_last();
  }
  void run_last() { chain.back()->do_computation(); }
  // Requires a chain that is not empty and whose last compiler has already run.
  std::shared_ptr<ProblemInstanceImpl> last() const { return chain.back()->result_problem; }
  static std::string anml(const std::shared_ptr<ProblemInstanceImpl>& problem) {
    std::ostringstream os;
    os << problem;
    return os.str();
  }

  std::shared_ptr<ProblemInstanceImpl> source;
  std::vector<std::shared_ptr<model::BasicTransformer>> chain;
};

TEST_F(LiftingPipelineTest, QuantifiersExpandAndStateArgumentsBecomeParameters) {
  const auto& expanded = *chain[0]->result_problem;
  // The quantified effect of tidy turns into one assignment per room, here hall and kitchen, while
  // the duration is carried along.
  EXPECT_EQ(body(*expanded.actions.at("tidy")),
            (std::vector<std::string>{"(duration := 3)", "[end] (clean(hall) := true)",
                                      "[end] (clean(kitchen) := true)"}));
  // sweep has nothing to expand, so the same action object is passed on.
  EXPECT_EQ(expanded.actions.at("sweep"), source->actions.at("sweep"));
  const auto& lifted = *chain[1]->result_problem;
  EXPECT_EQ(parameter_names(lifted.actions.at("follow")->parameters()),
            (std::vector<std::string>{"r:Room", "_p0:Room"}));
}

TEST_F(LiftingPipelineTest, UncertainDurationsAreCompiledAway) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/lifting.uncertain.golden");
  ASSERT_TRUE(in);
  std::stringstream golden;
  golden << in.rdbuf();
  // Compares the whole printed problem, so a change in naming, order or print format shows up here
  // as well as a change in the compilation itself.
  EXPECT_EQ(anml(chain[2]->result_problem), golden.str());
}

TEST_F(LiftingPipelineTest, SetsBecomeElementFluents) {
  const auto& result = *last();
  // A fluent holding a set of rooms becomes one that takes a room, _st, and says whether that room
  // is a member.
  EXPECT_EQ(parameter_names(result.fluents.at("visited")->parameters()),
            std::vector<std::string>{"_st:Room"});
  EXPECT_EQ(parameter_names(result.fluents.at("visited_sigma")->parameters()),
            std::vector<std::string>{"_st:Room"});
  std::vector<std::string> expressions =
      texts(std::vector<Node*>(result.expressions.begin(), result.expressions.end()));
  // Only these expressions are looked for; others may be present. The initial value of visited is
  // spelled out as one false per room.
  for (const char* expected : {"[start] (visited(hall) := false)",
                               "[start] (visited(kitchen) := false)", "[end] visited(hall)",
                               "[end] visited_sigma(hall)"}) {
    EXPECT_NE(std::find(expressions.begin(), expressions.end(), expected), expressions.end())
        << expected;
  }
  for (const auto& entry : result.actions) {
    for (Node* e : entry.second->expressions) {
      // A set operation left in any action would still be printed with its name, so a text search
      // is enough to find it.
      EXPECT_EQ(text(e).find("union"), std::string::npos) << text(e);
    }
  }
}

TEST_F(LiftingPipelineTest, PlansMapBackThroughTheWholeChain) {
  const auto& ground = last()->actions;
  // The ground actions that sweep the kitchen and follow from the hall to
  // the kitchen.
  std::shared_ptr<ActionImpl> sweep_kitchen;
  std::shared_ptr<ActionImpl> follow_hall;
  // Ground actions are found by name prefix plus a characteristic expression, so the test does not
  // depend on how the grounder spells the rest of the name. rfind with position 0 matches only at
  // the beginning.
  for (const auto& entry : ground) {
    const auto& body = entry.second->expressions;
    Node* room = ref(source->all_instances().at("kitchen"));
    Node* hall = ref(source->all_instances().at("hall"));
    if (entry.first.get().rfind("sweep", 0) == 0 &&
        body.count(at_end(f.make_assign(app(last()->fluents.at("clean"), {room}), truth(true))))) {
      sweep_kitchen = entry.second;
    }
    if (entry.first.get().rfind("follow", 0) == 0 &&
        body.count(at_start(f.make_equals(app(last()->fluents.at("next"), {hall}), room)))) {
      follow_hall = entry.second;
    }
  }
  ASSERT_TRUE(sweep_kitchen && follow_hall);

  auto plan = std::make_shared<POTPlan>(env);
  auto sweep = plan->add_step(rational(0), sweep_kitchen, {}, rational(4), nullptr, nullptr);
  auto follow = plan->add_step(rational(1), follow_hall, {}, rational(1), nullptr, nullptr);
  // tidy has no parameters, so it can be looked up under its plain name even after grounding.
  auto tidy = plan->add_step(rational(0), last()->actions.at("tidy"), {}, rational(3), nullptr,
                             nullptr);
  plan->add_precedence(sweep, follow);
  plan->add_precedence(tidy, follow);
  std::shared_ptr<Plan> mapped = plan;
  // Goes through the chain backwards, since each compiler only recognises the actions of its own
  // result and returns those of its input.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) mapped = (*it)->map_back(mapped);
  auto back = std::dynamic_pointer_cast<POTPlan>(mapped);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 3u);
  POTPlan::StepPtr new_sweep, new_follow, new_tidy;
  for (const auto& step : back->steps) {
    // Compares with the action objects of the parsed problem, so a step that stopped at an
    // intermediate stage would match none of the three.
    if (step->action == source->actions.at("sweep")) new_sweep = step;
    if (step->action == source->actions.at("follow")) new_follow = step;
    if (step->action == source->actions.at("tidy")) new_tidy = step;
  }
  ASSERT_TRUE(new_sweep && new_follow && new_tidy);
  const auto& rooms = source->all_instances();
  // The ground step was added without arguments; kitchen is recovered on the way back.
  EXPECT_EQ(new_sweep->parameters, std::vector<Node*>{ref(rooms.at("kitchen"))});
  // The planner did not choose the uncertain duration.
  EXPECT_FALSE(new_sweep->has_duration);
  // The room read from the state is no argument of the source action.
  EXPECT_EQ(new_follow->parameters, std::vector<Node*>{ref(rooms.at("hall"))});
  EXPECT_EQ(new_follow->duration, rational(1));
  EXPECT_EQ(new_follow->delay, rational(1));
  EXPECT_TRUE(new_tidy->parameters.empty());
  // Both precedences have to survive five rebuilt plans, leaving sweep and tidy before follow.
  EXPECT_EQ(back->get_predecessors(new_follow), (POTPlan::StepSet{new_sweep, new_tidy}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
