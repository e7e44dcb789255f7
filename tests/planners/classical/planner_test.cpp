// The planner base: compilers applied in order, plans mapped back in
// reverse, and everything released when a compiler fails.

#include "planners/classical/planner.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "planners/planner_fixture.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

// Maps its result to a prepared problem and records the plans it maps back.
class FakeCompiler : public model::BasicTransformer {
 public:
  // The compilers of a test write to one journal, held by reference, so its entries show their
  // order against each other. The journal must outlive them.
  FakeCompiler(std::shared_ptr<ProblemInstanceImpl> const& source,
               std::shared_ptr<ProblemInstanceImpl> result, std::string name,
               std::vector<std::string>& journal, bool fails = false)
      : BasicTransformer(source),
        prepared_(std::move(result)),
        name_(std::move(name)),
        journal_(journal),
        fails_(fails) {}

  std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const override {
    journal_.push_back("back " + name_);
    received.push_back(plan);
    // Each call makes a new plan, so comparing pointers tells which compiler a plan came from.
    // Entry i of received belongs to entry i of returned.
    auto mapped = std::make_shared<POTPlan>(plan->env);
    returned.push_back(mapped);
    return mapped;
  }
  // The tests map whole plans back, so this overload and the two forward mappings give only
  // neutral answers.
  Step map_back(std::shared_ptr<InstanceImpl> instance, std::shared_ptr<ActionImpl> action,
                std::vector<Node*> parameters) const override {
    return Step{instance, action, parameters};
  }
  std::vector<CandidateStep> map_forward(std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>,
                                         std::vector<Node*>) const override {
    return {};
  }
  std::shared_ptr<TimeTriggeredPlan> map_forward(
      std::shared_ptr<TimeTriggeredPlan> plan) const override {
    return plan;
  }
  void do_computation() override {
    journal_.push_back("compute " + name_);
    // The journal entry comes before the throw, and on failure result_problem is not set.
    if (fails_) throw InternalError("compiler " + name_ + " failed");
    result_problem = prepared_;
  }

  // These are mutable because map_back is const and still has to record.
  mutable std::vector<std::shared_ptr<Plan>> received;
  mutable std::vector<std::shared_ptr<Plan>> returned;

 private:
  std::shared_ptr<ProblemInstanceImpl> prepared_;
  std::string name_;
  std::vector<std::string>& journal_;
  bool fails_;
};

// Applies the given compilers and "finds" a prepared plan.
class ChainPlanner : public Planner {
 public:
  using Maker = std::function<std::shared_ptr<model::BasicTransformer>(
      std::shared_ptr<ProblemInstanceImpl> const&)>;

  ChainPlanner(Environment& env, std::shared_ptr<ProblemInstanceImpl> problem,
               std::vector<Maker> const& chain, std::shared_ptr<Plan> found)
      : Planner(env, std::move(problem)), found_(std::move(found)) {
    // The member has to be named through this, as the parameter of the same name was moved from
    // and is empty. apply_transformer leaves each result in the member, so the next maker receives
    // it as its source.
    for (auto const& make : chain) apply_transformer(make(this->problem));
  }
  std::string name() const override { return "Chain"; }
  // No search takes place: the prepared plan goes straight to the mapping back.
  std::shared_ptr<Plan> solve() override { return map_back(found_); }

 private:
  std::shared_ptr<Plan> found_;
};

class PlannerBaseTest : public PlannerTest {
 protected:
  // One Boolean fluent is enough, since the tests tell problems apart by pointer.
  std::shared_ptr<ProblemInstanceImpl> problem_with(std::string const& fluent) {
    ProblemParts parts;
    parts.fluents = {mf.make_fluent(fluent, boolean(), {}, {})};
    return parts.make(mf);
  }
  ChainPlanner::Maker compiler(std::string name, std::shared_ptr<ProblemInstanceImpl> result,
                               bool fails = false) {
    // The name and the result are copied into the maker, but journal is reached through this, so a
    // maker must not be called after the fixture is gone.
    return [this, name, result, fails](std::shared_ptr<ProblemInstanceImpl> const& source) {
      return std::make_shared<FakeCompiler>(source, result, name, journal, fails);
    };
  }

  std::vector<std::string> journal;
};

TEST_F(PlannerBaseTest, WithoutCompilersThePlanComesBackUnchanged) {
  auto problem = problem_with("a");
  auto plan = std::make_shared<POTPlan>(env);
  ChainPlanner planner(env, problem, {}, plan);
  EXPECT_EQ(planner.problem, problem);
  EXPECT_TRUE(planner.transformers.empty());
  EXPECT_EQ(planner.solve(), plan);
  EXPECT_EQ(planner.name(), "Chain");
}

TEST_F(PlannerBaseTest, CompilersApplyInOrderAndMapBackInReverse) {
  auto caller = problem_with("a");
  auto middle = problem_with("b");
  auto last = problem_with("c");
  auto found = std::make_shared<POTPlan>(env);
  ChainPlanner planner(env, caller, {compiler("first", middle), compiler("second", last)}, found);
  EXPECT_EQ(planner.problem, last);
  ASSERT_EQ(planner.transformers.size(), 2u);
  // The first compiler leads from caller to middle and the second from middle to last, so each
  // source is the result before it.
  EXPECT_EQ(planner.transformers[0]->source_problem, caller);
  EXPECT_EQ(planner.transformers[1]->source_problem, middle);

  std::shared_ptr<Plan> plan = planner.solve();
  EXPECT_EQ(journal, (std::vector<std::string>{"compute first", "compute second", "back second",
                                               "back first"}));
  // The casts hold because both compilers of this chain were made by compiler, which builds a
  // FakeCompiler.
  auto const& first = static_cast<FakeCompiler const&>(*planner.transformers[0]);
  auto const& second = static_cast<FakeCompiler const&>(*planner.transformers[1]);
  EXPECT_EQ(second.received.at(0), found);
  // The found plan went into the second compiler, the new plan it returned went into the first,
  // and what the first returned is the caller's plan.
  EXPECT_EQ(first.received.at(0), second.returned.at(0));
  EXPECT_EQ(plan, first.returned.at(0));
}

TEST_F(PlannerBaseTest, ACompilerWithAResultIsNotComputedAgain) {
  auto caller = problem_with("a");
  auto result = problem_with("b");
  auto precomputed = [&](std::shared_ptr<ProblemInstanceImpl> const& source) {
    auto c = std::make_shared<FakeCompiler>(source, result, "ready", journal);
    // With the result set beforehand do_computation is skipped; had it run, the journal would hold
    // an entry for it.
    c->result_problem = result;
    return c;
  };
  ChainPlanner planner(env, caller, {precomputed}, nullptr);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(planner.problem, result);
}

TEST_F(PlannerBaseTest, AFailingCompilerLeavesNothingBehind) {
  // Weak pointers watch the objects without keeping them alive.
  std::weak_ptr<ProblemInstanceImpl> caller_alive;
  std::weak_ptr<ProblemInstanceImpl> middle_alive;
  std::weak_ptr<model::BasicTransformer> first_alive;
  {
    auto caller = problem_with("a");
    auto middle = problem_with("b");
    caller_alive = caller;
    middle_alive = middle;
    // This maker refers to middle by reference and notes the compiler only weakly, so it adds no
    // owner that would spoil the checks below.
    auto first = [&](std::shared_ptr<ProblemInstanceImpl> const& source) {
      auto c = std::make_shared<FakeCompiler>(source, middle, "first", journal);
      first_alive = c;
      return c;
    };
    std::vector<ChainPlanner::Maker> chain{first, compiler("second", nullptr, true)};
    EXPECT_EQ(error_of<InternalError>([&] { ChainPlanner(env, caller, chain, nullptr); }),
              "InternalError: compiler second failed");
    // Checked while caller and middle still exist: the throw from the constructor must by itself
    // have released the first compiler.
    EXPECT_TRUE(first_alive.expired());
  }
  // The block's own pointers are gone by now, so a problem still alive would be held by something
  // the failed planner left behind.
  EXPECT_TRUE(caller_alive.expired());
  EXPECT_TRUE(middle_alive.expired());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
