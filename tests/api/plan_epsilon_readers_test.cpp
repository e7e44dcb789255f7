// Who reads "plan-epsilon", and which values each takes: every reader has
// one bound, 0.00002, below which the times of plans, checked to 5
// decimals, could not keep ordered happenings apart. Cutting an action
// also refuses a value above half its shortest piece.

#include <functional>
#include <string>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

const char* const kTooSmall =
    "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

// a() of cut_of_three.anml is cut at start + 1 and lasts 3.
const char* const kTooLargeForA =
    "InvalidParameterError: plan-epsilon must be at most 1/2 for action a: the clips that join "
    "its pieces last twice plan-epsilon, and one longer than its shortest piece (1) could put "
    "its pieces out of order";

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

TEST_F(PlanEpsilonReadersTest, EveryReaderHasOneBound) {
  ridaz_env_set_boolean_option(env, "rational-precision", 1);
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_problem cut_of_three = parse("epsilon/cut_of_three.anml");
  ridaz_problem hall = keep(ridaz_parse_pddl(env, data_file("hall-domain.pddl").c_str(),
                                             data_file("hall-problem.pddl").c_str()));
  ASSERT_FALSE(ridaz_problem_is_error(hall)) << slot();
  ridaz_potplan way = keep(ridaz_do_zovezud_planning(rooms));
  ASSERT_FALSE(ridaz_potplan_is_error(way)) << slot();

  // What each reader makes of the value: its result, or the slot's text.
  auto schedule = [&] {
    ridaz_ttplan plan = keep(ridaz_ttplan_from_potplan(way));
    return ridaz_ttplan_is_error(plan) ? slot() : take(ridaz_ttplan_get_string(plan));
  };
  auto cut = [&] {
    ridaz_problem pieces = keep(ridaz_problem_intermediate_effects_compiler(cut_of_three));
    if (ridaz_problem_is_error(pieces)) return slot();
    return line_of(ridaz_problem_get_anml(pieces), "(duration", "action a_c()");
  };
  auto written = [&] {
    return line_of(ridaz_problem_get_pddl(cut_of_three), ":duration", "(:durative-action a_c");
  };
  // A planner's answer: its refusal, "<no plan>" or "<planned>".
  auto refusal = [&](bool failed) {
    if (!failed) return std::string("<planned>");
    return slot() == "<empty>" ? std::string("<no plan>") : slot();
  };
  auto zovezud = [&] {
    return refusal(ridaz_potplan_is_error(keep(ridaz_do_zovezud_planning(rooms))));
  };
  auto iw = [&] { return refusal(ridaz_potplan_is_error(keep(ridaz_do_iw_planning(rooms)))); };
  auto ftp = [&] { return refusal(ridaz_ttplan_is_error(keep(ridaz_do_ftp_planning(rooms)))); };
  auto smt_anml = [&] {
    return refusal(ridaz_ttplan_is_error(keep(ridaz_do_smt_planning(rooms, 12))));
  };
  auto smt_pddl = [&] {
    return refusal(ridaz_ttplan_is_error(keep(ridaz_do_smt_planning(hall, 10))));
  };
  const std::pair<const char*, std::function<std::string()>> readers[] = {
      {"the conversion", schedule},  {"the intermediate-effects compiler", cut},
      {"the PDDL writer", written},  {"ZOvezud", zovezud},
      {"IW", iw},                    {"FTP", ftp},
      {"the SMT planner on ANML", smt_anml},
      {"the SMT planner on PDDL", smt_pddl},
  };

  struct Case {
    const char* epsilon;
    std::vector<std::string> answers;  // in the order of `readers`
  } const cases[] = {
      {"-1", std::vector<std::string>(8, kTooSmall)},
      {"0", std::vector<std::string>(8, kTooSmall)},
      {"0.00001", std::vector<std::string>(8, kTooSmall)},
      {"0.000019", std::vector<std::string>(8, kTooSmall)},
      {"0.00002",
       {"0: move(hall, kitchen) [2]\n"
        "100001/50000: take_key() [1]\n"
        "75001/25000: move(kitchen, hall) [2]\n"
        "250003/50000: open_door() [3]\n"
        "100001/12500: move(hall, garden) [2]\n",
        "(duration := 0.00004);", ":duration (= ?duration 0.00004)", "<planned>", "<planned>",
        "<planned>", "<planned>", "<planned>"}},
      {"1",
       {"0: move(hall, kitchen) [2]\n"
        "3: take_key() [1]\n"
        "5: move(kitchen, hall) [2]\n"
        "8: open_door() [3]\n"
        "12: move(hall, garden) [2]\n",
        kTooLargeForA, kTooLargeForA, "<planned>", "<planned>", "<planned>", "<planned>",
        "<planned>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsilon);
    ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", c.epsilon), 0) << slot();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      ridaz_reset_error_message();
      EXPECT_EQ(readers[i].second(), c.answers[i]) << readers[i].first;
    }
  }
}

// A partial-order plan scheduled with the least value passes the
// validator, which checks times to 5 decimals.
TEST_F(PlanEpsilonReadersTest, TheLeastValueSchedulesAValidPlan) {
  ridaz_env_set_boolean_option(env, "rational-precision", 1);
  ridaz_problem rooms = parse("rooms.anml");
  ridaz_potplan way = keep(ridaz_do_zovezud_planning(rooms));
  ASSERT_FALSE(ridaz_potplan_is_error(way)) << slot();
  ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", "0.00002"), 0) << slot();
  ridaz_ttplan plan = keep(ridaz_ttplan_from_potplan(way));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(rooms, plan), 1) << slot();
}

// A cut action refuses a value above half the shortest of its pieces known
// before it starts, naming itself: its clips, twice as long, could put the
// pieces out of order. Up to that the cut problem plans under FTP as the
// problem itself does, and the plan is valid.
TEST_F(PlanEpsilonReadersTest, ACutActionRefusesAnEpsilonAsLongAsItsShortestPiece) {
  auto too_large = [](const char* limit, const char* shortest) {
    return std::string("InvalidParameterError: plan-epsilon must be at most ") + limit +
           " for action a: the clips that join its pieces last twice plan-epsilon, and one "
           "longer than its shortest piece (" + shortest + ") could put its pieces out of order";
  };
  struct Case {
    const char* file;
    const char* epsilon;
    std::string refusal;  // empty: the cut problem plans
  } const cases[] = {
      // Pieces of 1 and 2.
      {"cut_of_three.anml", "99", too_large("1/2", "1")},
      {"cut_of_three.anml", "2", too_large("1/2", "1")},
      {"cut_of_three.anml", "0.51", too_large("1/2", "1")},
      {"cut_of_three.anml", "0.5", ""},
      {"cut_of_three.anml", "0.3", ""},
      {"cut_of_three.anml", "0.01", ""},
      {"cut_of_three.anml", "0.00002", ""},
      // Pieces of 1, 1/2 and 3/2.
      {"two_cuts.anml", "0.5", too_large("1/4", "1/2")},
      {"two_cuts.anml", "0.26", too_large("1/4", "1/2")},
      {"two_cuts.anml", "0.25", ""},
      {"two_cuts.anml", "0.1", ""},
      // A first piece of 1; the last one's length is known only at the start.
      {"duration_of_a_fluent.anml", "1", too_large("1/2", "1")},
      {"duration_of_a_fluent.anml", "0.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " under " + c.epsilon);
    ridaz_reset_error_message();
    ridaz_problem problem = parse(std::string("epsilon/") + c.file);
    ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", c.epsilon), 0) << slot();
    ridaz_ttplan own = keep(ridaz_do_ftp_planning(problem));
    ASSERT_FALSE(ridaz_ttplan_is_error(own)) << slot();
    EXPECT_EQ(ridaz_ttplan_validate(problem, own), 1) << slot();
    ridaz_problem cut = keep(ridaz_problem_intermediate_effects_compiler(problem));
    const std::string cut_slot = slot();
    ridaz_reset_error_message();
    char* written = ridaz_problem_get_pddl(problem);
    if (!c.refusal.empty()) {
      EXPECT_TRUE(ridaz_problem_is_error(cut));
      EXPECT_EQ(cut_slot, c.refusal);
      EXPECT_EQ(written, nullptr);
      EXPECT_EQ(slot(), c.refusal);
      continue;
    }
    ASSERT_FALSE(ridaz_problem_is_error(cut)) << cut_slot;
    // The writer has refusals of its own (a duration it cannot write).
    if (written != nullptr) take(written);
    ridaz_ttplan plan = keep(ridaz_do_ftp_planning(cut));
    ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
    EXPECT_EQ(ridaz_ttplan_validate(cut, plan), 1) << take(ridaz_ttplan_get_string(plan));
  }
}

}  // namespace
}  // namespace ridaz_api_test
