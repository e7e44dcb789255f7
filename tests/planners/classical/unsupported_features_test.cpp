// Increments and metrics, which the searches do not model, are refused by
// FTP, ZOvezud and IW alike, in the user's terms: the action and the effect
// as written, or the planner and what the metric asks for; so are, by
// ZOvezud and IW, durations given by conditions. The SMT planner refuses
// increments in the same words.

#include "planners/classical/unsupported_features.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace testing {
namespace {

class UnsupportedFeaturesTest : public PlannerTest {};

// A fixture of tests/data/planners/unsupported and the text every planner
// refuses it with; "$" stands for the planner's name.
struct Case {
  char const* fixture;
  char const* refusal;
};

Case const kCases[] = {
    {"increase_at_end",
     "Increase and decrease effects are not supported: in action fill effect [end] "
     "(level :+= 1)"},
    {"decrease_at_start",
     "Increase and decrease effects are not supported: in action run effect [start] "
     "(fuel :-= 1)"},
    {"increase_instantaneous",
     "Increase and decrease effects are not supported: in action press effect (count :+= 2)"},
    {"increase_of_a_parameter",
     "Increase and decrease effects are not supported: in action load effect [end] "
     "(weight(b) :+= 3)"},
    {"timed_decrease",
     "Increase and decrease effects are not supported: in the problem's effect [5] "
     "(level :-= 1)"},
    {"minimize_makespan", "$ does not support metrics: the problem asks to minimize the makespan"},
    {"minimize_action_cost",
     "$ does not support metrics: the problem asks to minimize the cost of its actions"},
    {"maximize_final_value",
     "$ does not support metrics: the problem asks to maximize the final value of (fuel * 2)"},
};

TEST_F(UnsupportedFeaturesTest, EveryPlannerRefusesInTheUsersTerms) {
  using Make = std::function<void(std::shared_ptr<ProblemInstanceImpl> const&)>;
  struct Planner {
    std::string name;
    Make make;
    bool refuses_metrics;  // the SMT planner optimises them
  };
  std::vector<Planner> const planners = {
      {"FTP",
       [&](auto const& p) { tp::ftp::FtpPlanner(env, p, tp::ftp::FtpPlanner::HeuristicFunction()); },
       true},
      {"ZOvezud", [&](auto const& p) { zovezud::ZOvezudPlanner(env, p, 0, nullptr); }, true},
      {"IW", [&](auto const& p) { iw::IWPlanner(env, p).solve(); }, true},
      {"SMT", [&](auto const& p) { SmtPlanner(env, p); }, false},
  };
  for (Case const& c : kCases) {
    auto const problem = read_anml(std::string("unsupported/") + c.fixture + ".anml");
    for (auto const& planner : planners) {
      std::string expected = std::string("InternalError: ") + c.refusal;
      bool const metric = expected.find('$') != std::string::npos;
      if (metric && !planner.refuses_metrics) continue;
      SCOPED_TRACE(std::string(c.fixture) + " with " + planner.name);
      if (metric) expected.replace(expected.find('$'), 1, planner.name);
      EXPECT_EQ(error_of<InternalError>([&] { planner.make(problem); }), expected);
    }
  }
}

// FTP refuses them under every heuristic, before any of them is built.
TEST_F(UnsupportedFeaturesTest, FtpRefusesWhateverItsHeuristic) {
  auto const problem = read_anml("unsupported/increase_at_end.anml");
  for (char const* heuristic : {"hadd", "hff", "hmax", "hlandmarks", "hsize", "blind"}) {
    SCOPED_TRACE(heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    EXPECT_EQ(error_of<InternalError>([&] {
                tp::ftp::FtpPlanner planner(env, problem, tp::ftp::FtpPlanner::HeuristicFunction());
                planner.solve();
              }),
              "InternalError: Increase and decrease effects are not supported: in action fill "
              "effect [end] (level :+= 1)");
  }
}

// The classical searches take an action's duration from its untimed
// constraints alone: one whose duration a condition gives, wholly or in
// part, is refused before any compiler, naming the action and the
// condition, whatever the heuristic.
TEST_F(UnsupportedFeaturesTest, TheClassicalSearchesRefuseADurationGivenByACondition) {
  struct Duration {
    char const* fixture;
    char const* refusal;  // "$" stands for the planner's name
  } const cases[] = {
      {"duration_by_condition",
       "InvalidParameterError: $ does not support durations given by conditions: action wait: "
       "its duration is given only by a condition ([start] (duration >= 1)); $ takes an "
       "action's duration from its untimed duration constraints, such as (duration >= 1)"},
      {"duration_also_by_condition",
       "InvalidParameterError: $ does not support durations given by conditions: action wait: "
       "its duration is given partly by a condition ([start] (duration <= 5)); $ takes an "
       "action's duration from its untimed duration constraints, such as (duration <= 5)"},
  };
  using Make = std::function<void(std::shared_ptr<ProblemInstanceImpl> const&)>;
  std::vector<std::pair<std::string, Make>> const planners = {
      {"ZOvezud", [&](auto const& p) { zovezud::ZOvezudPlanner(env, p, 0, nullptr).solve(); }},
      {"IW", [&](auto const& p) { iw::IWPlanner(env, p).solve(); }},
  };
  for (Duration const& c : cases) {
    auto const problem = read_anml(std::string("unsupported/") + c.fixture + ".anml");
    for (auto const& planner : planners) {
      for (char const* heuristic : {"blind", "hadd", "hff", "hmax", "hlandmarks"}) {
        SCOPED_TRACE(std::string(c.fixture) + " with " + planner.first + " " + heuristic);
        env.configuration.set_value("zovezud-heuristic", std::string(heuristic));
        std::string expected = c.refusal;
        for (std::size_t at = expected.find('$'); at != std::string::npos;
             at = expected.find('$', at)) {
          expected.replace(at, 1, planner.first);
        }
        EXPECT_EQ(error_of<InvalidParameterError>([&] { planner.second(problem); }), expected);
      }
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
