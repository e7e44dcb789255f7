// The option "weight" as every search that reads it sees it: a number from
// 0 to 1 plans, anything else is refused with one text when the search
// reads it.

#include <cmath>
#include <functional>
#include <string>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

double zero_estimate(ridaz_classical_state, ridaz_interpretation, void*) { return 0.0; }

class SearchWeightTest : public ApiTest {
 protected:
  // "valid plan", "no plan", or the slot's text.
  std::string answer(ridaz_problem problem, ridaz_ttplan plan) {
    if (ridaz_ttplan_is_error(keep(plan))) return slot() == "<empty>" ? "no plan" : slot();
    return ridaz_ttplan_validate(problem, plan) == 1 ? "valid plan" : "invalid plan";
  }
  std::string answer(ridaz_problem problem, ridaz_potplan plan) {
    if (ridaz_potplan_is_error(keep(plan))) return slot() == "<empty>" ? "no plan" : slot();
    return answer(problem, ridaz_ttplan_from_potplan(plan));
  }
};

TEST_F(SearchWeightTest, EverySearchThatReadsTheWeightRefusesOneOutsideZeroToOne) {
  ridaz_problem rooms = parse("rooms.anml");
  struct Search {
    const char* name;
    std::function<std::string()> run;
    const char* answer;  // with a weight it accepts
  } const searches[] = {
      {"FTP", [&] { return answer(rooms, ridaz_do_ftp_planning(rooms)); }, "valid plan"},
      {"FTP with a client heuristic",
       [&] {
         return answer(rooms,
                       ridaz_do_ftp_planning_with_custom_heuristic(rooms, zero_estimate, nullptr));
       },
       "valid plan"},
      {"ZOvezud", [&] { return answer(rooms, ridaz_do_zovezud_planning(rooms)); }, "valid plan"},
      {"ZOvezud with a client heuristic",
       [&] {
         return answer(rooms, ridaz_do_zovezud_planning_with_custom_heuristic(
                                  rooms, zero_estimate, nullptr));
       },
       "valid plan"},
      {"IW", [&] { return answer(rooms, ridaz_do_iw_planning(rooms)); }, "valid plan"},
      {"the simulator's FTP run",
       [&] {
         ridaz_simulator simulator = keep(ridaz_new_simulator(env, rooms, 100, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 1, 1));
         char* memories = ridaz_simulator_get_memory_from_a_ftp_run(simulator, 100, 1);
         return memories == nullptr ? slot() : (take(memories), std::string("memories"));
       },
       "memories"},
  };
  const std::string refused = "InvalidParameterError: weight must be a number from 0 to 1, not ";
  struct Weight {
    float value;
    const char* refused_as;  // null when accepted
  } const weights[] = {
      {NAN, "nan"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {-1.0f, "-1"},
      {1.5f, "1.5"},
      // A float set through C is read as the double it became.
      {1.1f, "1.100000023841858"},
      {0.0f, nullptr},
      {0.5f, nullptr},
      {1.0f, nullptr},
  };
  for (const Weight& w : weights) {
    ASSERT_EQ(ridaz_env_set_float_option(env, "weight", w.value), 0) << slot();
    for (const Search& search : searches) {
      SCOPED_TRACE(std::string(search.name) + ", weight " + std::to_string(w.value));
      ridaz_reset_error_message();
      EXPECT_EQ(search.run(), w.refused_as == nullptr ? search.answer : refused + w.refused_as);
    }
  }
}

// A search without an estimate ranks states by their cost alone and reads
// no weight.
TEST_F(SearchWeightTest, ABlindSearchReadsNoWeight) {
  ridaz_problem rooms = parse("rooms.anml");
  ASSERT_EQ(ridaz_env_set_float_option(env, "weight", NAN), 0) << slot();
  const char* blind[] = {"blind"};
  ASSERT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", blind, 1), 0) << slot();
  ASSERT_EQ(ridaz_env_set_string_option(env, "zovezud-heuristic", "blind"), 0) << slot();
  EXPECT_EQ(answer(rooms, ridaz_do_ftp_planning(rooms)), "valid plan");
  EXPECT_EQ(answer(rooms, ridaz_do_zovezud_planning(rooms)), "valid plan");
}

}  // namespace
}  // namespace ridaz_api_test
