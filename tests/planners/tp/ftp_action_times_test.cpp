// The times FTP reads in actions and in the problem's own statements: an
// effect without a time happens at its action's start and a condition
// without one is read there, a statement of the problem without a time is
// an initial value, and a point after the end of an action of fixed length
// is laid out there. The plans are printed as FTP gives them (the
// validator's verdicts are in the planners' table of answers).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

class FtpActionTimesTest : public TpTest {
 protected:
  // The plan FTP prints, "no plan" when it finds none.
  std::string plan_text(std::string const& name) {
    FtpPlanner planner(env, read_anml("ftp/" + name), nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return "no plan";
    std::ostringstream os;
    plan->print(os);
    return os.str();
  }
};

TEST_F(FtpActionTimesTest, ReadsEachTimeWhereItLies) {
  struct Row {
    char const* file;
    char const* plan;
  };
  Row const rows[] = {
      // Two increments per action: one add reaches 2.
      {"untimed_effect_counted.anml", "0: add() [1.5]\n"},
      {"untimed_effect_only.anml", "0: a() [1]\n"},
      // `p` is read at a's start, after mk's end.
      {"untimed_condition_made.anml", "0: mk() [1]\n1.01: a() [1]\n"},
      {"untimed_condition_false.anml", "no plan"},
      // `lit := false` gives lit its initial value.
      {"problem_untimed_value.anml", "0: on() [1]\n"},
      {"condition_after_end.anml", "0: a2() [0.5]\n"},
      // The end makes h false before start + 1 reads it.
      {"condition_after_end_undone.anml", "no plan"},
  };
  for (Row const& row : rows) EXPECT_EQ(plan_text(row.file), row.plan) << row.file;
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
