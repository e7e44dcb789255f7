// A problem's interference rule travels with it: every compiler of the
// planners' chains, and those the interfaces offer on their own, make their
// result under their source's rule, so a planner reads the rule of the
// problem it was given from whatever problem it searches.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/features/intermediate_effects_compiler.hpp"
#include "compilers/features/temporally_aware_relaxer.hpp"
#include "compilers/features/usertype_fluents_compiler.hpp"
#include "model/objects/interference_rule.hpp"
#include "parsers/anml_parser.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::InterferenceRule;

class InterferenceRuleTest : public PlannerTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> read(std::string const& file) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in) << file;
    AnmlParser parser(env);
    return parser.parse(in);
  }

  // Each compiler's result has the rule of the problem the chain began with.
  static void expect_rule(std::vector<std::shared_ptr<model::BasicTransformer>> const& chain,
                          InterferenceRule rule) {
    for (auto const& compiler : chain) {
      SCOPED_TRACE(typeid(*compiler).name());
      ASSERT_TRUE(compiler->result_problem != nullptr);
      EXPECT_EQ(compiler->result_problem->interference_rule(), rule);
    }
  }
};

InterferenceRule const kRules[] = {InterferenceRule::kConditionsFirst,
                                   InterferenceRule::kEpsilonApart};

// Members of user types (flattener), forall, a fluent read in a parameter
// (free-variable parameters), an uncertain duration, sets, contains, then
// grounding and the two duration splits.
char const* const kFixtures[] = {"compilers/delivery.anml", "compilers/lifting.anml",
                                 "compilers/features.contains.anml"};

TEST_F(InterferenceRuleTest, EveryCompilerOfThePlannersKeepsTheSourcesRule) {
  for (char const* file : kFixtures) {
    auto read_problem = read(file);
    for (InterferenceRule rule : kRules) {
      SCOPED_TRACE(std::string(file) + (rule == InterferenceRule::kEpsilonApart ? ", apart" : ""));
      auto problem = under_rule(*read_problem, rule);
      ASSERT_EQ(problem->interference_rule(), rule);
      tp::ftp::FtpPlanner ftp(env, problem, nullptr);
      EXPECT_GE(ftp.transformers.size(), 3u);
      expect_rule(ftp.transformers, rule);
      EXPECT_EQ(ftp.problem->interference_rule(), rule);
      auto relaxer = std::make_shared<model::TemporallyAwareRelaxer>(ftp.problem);
      relaxer->do_computation();
      expect_rule({relaxer}, rule);
      if (std::string(file) != "compilers/features.contains.anml") {
        SmtPlanner smt(env, problem);
        expect_rule(smt.transformers, rule);
        EXPECT_EQ(smt.problem->interference_rule(), rule);
      }
    }
  }
}

TEST_F(InterferenceRuleTest, TheCompilersOfTheInterfacesKeepTheSourcesRule) {
  auto staged = parse(
      "type Room; instance Room k, h; fluent Room at; fluent boolean lit;\n"
      "[start] at := k; [start] lit := false;\n"
      "action go() { duration := 4; [start + 1] lit := true; [end] at := h; };\n"
      "goal [end] at == h;\n");
  for (InterferenceRule rule : kRules) {
    auto problem = under_rule(*staged, rule);
    std::vector<std::shared_ptr<model::BasicTransformer>> const compilers{
        std::make_shared<model::IntermediateEffectsCompiler>(problem, rational(1, 100)),
        std::make_shared<model::UserTypeFluentsCompiler>(problem)};
    for (auto const& compiler : compilers) {
      if (!compiler->result_problem) compiler->do_computation();
      // Each made a problem of its own, not its source again.
      EXPECT_NE(compiler->result_problem, problem);
    }
    expect_rule(compilers, rule);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
