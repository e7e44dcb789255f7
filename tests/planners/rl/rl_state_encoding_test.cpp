#include <gtest/gtest.h>

#include <cmath>

#include "planners/rl/rl_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class RLEncodingTest : public RLTest {
 protected:
  using State = RLSimulator::State;

  // charge opened at time 0 in the state: its start, its lamp effect at
  // start + 1 and its end at 3 in the network, its two effects pending.
  void open_charge(RLSimulator& sim, State& s) {
    auto const charge = action(sim, "charge");
    EventInstance const plan{sim.start_plan_, 0};
    EventInstance const start{sim.start_end_events(charge).first, 2};
    EventInstance const end{sim.start_end_events(charge).second, 3};
    lamp = {event_at(sim, "charge", 1), 4};
    level = {event_at(sim, "charge", 2), 5};
    s.tn_->add_le(sim.tn_interpreter_, plan, start, 0.0);
    s.tn_->add_le(sim.tn_interpreter_, start, lamp, -1.0);
    s.tn_->add_le(sim.tn_interpreter_, start, end, -3.0);
    s.tn_->add_le(sim.tn_interpreter_, level, end, 0.0);
    s.tn_->add_le(sim.tn_interpreter_, end, level, 0.0);
    s.todo_.push_back({lamp, level});
    s.add_to_path(start);
  }

  EventInstance lamp, level;
};

TEST_F(RLEncodingTest, EveryPartOfAState) {
  auto sim = errands();
  auto s = state(*sim, true, 5, "hall");
  open_charge(*sim, *s);
  // The problem's own goals pending.
  s->todo_.push_back({{sim->global_end_events_.at(0), 6}});
  s->set_f(7.5, 0);

  std::vector<float> const v = sim->get_state_as_float_vec(s);
  ASSERT_EQ(v.size(), sim->get_state_size());
  std::vector<float> expected = {
      1, 0.5f, 0.5f,     // lamp_on, level 5 of [0, 10], robot_at hall (1 of 2)
      1, 0, 2, 0, 0, 0,  // the goals' list, then charge's two pending effects
      0, 1, 1, 1, 0,     // broken never; charge level <= 5; idle; move_0 from hall
      0, 1, 0, 0, 0,     // charge's start is on the path
      0, 1, 1, 1, 1,     // broken's false condition can never hold; move_1 after move_0
      1, 0.2f, 0.4f,     // area(garden), area(hall), capacity
      1, -1, 0,          // goals
  };
  // The path ends at charge's start (time 0): nothing before it counts.
  expected.insert(expected.end(), 15, 0.0f);
  expected.push_back(3);     // makespan
  expected.push_back(7.5f);  // heuristic
  EXPECT_EQ(v, expected);
}

TEST_F(RLEncodingTest, TemporalNetworkPartCountsFromTheStartOfTheRun) {
  auto sim = errands();
  auto s = state(*sim, false, 4, "hall");
  open_charge(*sim, *s);
  // Cut off at the time of the newest event: with the lamp effect (time
  // 1) applied last, only the group at 0 is visited, where charge starts
  // a run.
  s->add_to_path(lamp);
  std::vector<float> tn = sim->tn_representation(s.get());
  std::vector<float> expected(15, 0.0f);
  expected[3] = 1;  // charge's start, at the run's start
  EXPECT_EQ(tn, expected);

  // Without a path every group is visited: charge ends at 3, where the
  // level effect happens and a new run starts; its start and the lamp
  // effect lie before that run.
  auto root = state(*sim, false, 4, "hall");
  open_charge(*sim, *root);
  root->path_.reset();
  expected.assign(15, 0.0f);
  expected[3 + 2] = 1;
  EXPECT_EQ(sim->tn_representation(root.get()), expected);

  // With the network's end cut off (the level effect newest), the lamp
  // effect at 1 is 1 after the start of the run at 0.
  root->add_to_path(level);
  expected.assign(15, 0.0f);
  expected[3] = 1;
  expected[3 + 1] = 2;
  EXPECT_EQ(sim->tn_representation(root.get()), expected);
}

TEST_F(RLEncodingTest, MakespanAndInconsistentNetworks) {
  Switches const only_makespan{false, false, false, false, false, false, false, false, false, true};
  auto sim = errands(only_makespan);
  auto s = state(*sim, false, 4, "hall");
  // No time point at all.
  EXPECT_EQ(sim->get_state_as_float_vec(s), std::vector<float>{0});
  EventInstance const plan{sim->start_plan_, 0};
  EventInstance const end{sim->end_plan_, 0};
  s->tn_->add_le(sim->tn_interpreter_, end, plan, -2.5);
  EXPECT_EQ(sim->get_state_as_float_vec(s), std::vector<float>{2.5f});
  s->tn_->add_le(sim->tn_interpreter_, plan, end, 1.0);
  ASSERT_FALSE(s->tn_->consistent);
  EXPECT_THROW(sim->get_state_as_float_vec(s), TemporalNetworkIsUnsat);
  EXPECT_THROW(sim->tn_representation(s.get()), TemporalNetworkIsUnsat);
  // Neither the makespan nor the network part: the network is not read.
  auto fluents_only =
      errands({true, false, false, false, false, false, false, false, false, false});
  auto t = state(*fluents_only, false, 4, "hall");
  t->tn_->consistent = false;
  EXPECT_EQ(fluents_only->get_state_as_float_vec(t), (std::vector<float>{0, 0.4f, 0.5f}));
}

TEST_F(RLEncodingTest, ValuesWithoutANumberAreRefused) {
  auto sim = errands({true, false, false, false, false, false, false, false, false, false});
  auto s = state(*sim, false, 4, "hall");
  s->override_value(sim->interpretation_, fluent_ref(*sim, "level"), f.make_start_anchor());
  EXPECT_EQ(failure([&] { sim->get_state_as_float_vec(s); }),
            "InternalError: The state vector holds truth values, numbers and objects, not start");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
