// Who reads "plan-epsilon", and which values each takes: cutting actions at
// their intermediate points and writing PDDL are exact with any positive
// value; scheduling a partial-order plan refuses one below 0.00001, and the
// planners one below 0.00002, which the times of their plans, checked to 5
// decimals, could not keep apart.

#include <functional>
#include <string>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

const char* const kTooSmall =
    "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

const char* const kBelowRounding =
    "InvalidParameterError: plan-epsilon must be at least 0.00001: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

class PlanEpsilonReadersTest : public ApiTest {
 protected:
  // The line of an owned text that holds `what` after `after`, from `what`
  // on; the slot when the call gave no text.
  std::string line_of(char* text, const std::string& what, const std::string& after = "") {
    if (text == nullptr) return slot();
    const std::string whole = take(text);
    const std::size_t at = whole.find(what, whole.find(after));
    if (at == std::string::npos) return whole;
    return whole.substr(at, whole.find('\n', at) - at);
  }
};

TEST_F(PlanEpsilonReadersTest, OnlyThePlannersRefuseAnEpsilonBelowTheirChecksRounding) {
  ridaz_env_set_boolean_option(env, "rational-precision", 1);
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_problem stages = parse("stages.anml");
  ridaz_problem hall = keep(ridaz_parse_pddl(env, data_file("hall-domain.pddl").c_str(),
                                             data_file("hall-problem.pddl").c_str()));
  ASSERT_FALSE(ridaz_problem_is_error(hall)) << slot();
  ridaz_potplan way = keep(ridaz_do_zovezud_planning(rooms));
  ASSERT_FALSE(ridaz_potplan_is_error(way)) << slot();
  ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", "0.00001"), 0) << slot();

  // What each reader makes of it: its result, or the slot's text.
  auto schedule = [&] {
    ridaz_ttplan plan = keep(ridaz_ttplan_from_potplan(way));
    return ridaz_ttplan_is_error(plan) ? slot() : take(ridaz_ttplan_get_string(plan));
  };
  auto cut = [&] {
    ridaz_problem pieces = keep(ridaz_problem_intermediate_effects_compiler(
        keep(ridaz_problem_flatten(stages))));
    if (ridaz_problem_is_error(pieces)) return slot();
    return line_of(ridaz_problem_get_anml(pieces), "(duration", "action show_c()");
  };
  auto written = [&] {
    return line_of(ridaz_problem_get_pddl(stages), ":duration", "(:durative-action show_c");
  };
  // A planner's answer: its refusal, or "<planned>".
  auto refusal = [&](bool failed) { return failed ? slot() : std::string("<planned>"); };
  auto zovezud = [&] {
    return refusal(ridaz_potplan_is_error(keep(ridaz_do_zovezud_planning(rooms))));
  };
  auto iw = [&] { return refusal(ridaz_potplan_is_error(keep(ridaz_do_iw_planning(rooms)))); };
  auto ftp = [&] { return refusal(ridaz_ttplan_is_error(keep(ridaz_do_ftp_planning(rooms)))); };
  auto smt = [&] {
    return refusal(ridaz_ttplan_is_error(keep(ridaz_do_smt_planning(hall, 10))));
  };

  struct Case {
    const char* reader;
    std::function<std::string()> answer;
    std::string expected;
  } const cases[] = {
      {"the conversion", schedule,
       "0: move(hall, kitchen) [2]\n"
       "200001/100000: take_key() [1]\n"
       "150001/50000: move(kitchen, hall) [2]\n"
       "500003/100000: open_door() [3]\n"
       "200001/25000: move(hall, garden) [2]\n"},
      {"the intermediate-effects compiler", cut, "(duration := 0.00002);"},
      {"the PDDL writer", written, ":duration (= ?duration 0.00002)"},
      {"ZOvezud", zovezud, kTooSmall},
      {"IW", iw, kTooSmall},
      {"FTP", ftp, kTooSmall},
      // Only where it keeps interfering happenings apart: a PDDL problem.
      {"the SMT planner", smt, kTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    ridaz_reset_error_message();
    EXPECT_EQ(c.answer(), c.expected);
  }
}

// A partial-order plan is scheduled where the option is read, after the
// planning: a value whose separations the validator's rounding to 5
// decimals would lose is refused there, one rounding step is taken and its
// plan is valid.
TEST_F(PlanEpsilonReadersTest, TheScheduleRefusesAnEpsilonBelowTheValidatorsRounding) {
  ridaz_env_set_boolean_option(env, "rational-precision", 1);
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_potplan way = keep(ridaz_do_zovezud_planning(rooms));
  ASSERT_FALSE(ridaz_potplan_is_error(way)) << slot();
  struct Case {
    const char* epsilon;
    std::string answer;  // the plan, or the refusal
  } const cases[] = {
      {"0.000001", kBelowRounding},
      {"0.0000099", kBelowRounding},
      {"0.00001",
       "0: move(hall, kitchen) [2]\n"
       "200001/100000: take_key() [1]\n"
       "150001/50000: move(kitchen, hall) [2]\n"
       "500003/100000: open_door() [3]\n"
       "200001/25000: move(hall, garden) [2]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsilon);
    ridaz_reset_error_message();
    ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", c.epsilon), 0) << slot();
    ridaz_ttplan plan = keep(ridaz_ttplan_from_potplan(way));
    if (ridaz_ttplan_is_error(plan)) {
      EXPECT_EQ(slot(), c.answer);
      continue;
    }
    EXPECT_EQ(take(ridaz_ttplan_get_string(plan)), c.answer);
    EXPECT_EQ(ridaz_ttplan_validate(rooms, plan), 1) << slot();
  }
}

}  // namespace
}  // namespace ridaz_api_test
