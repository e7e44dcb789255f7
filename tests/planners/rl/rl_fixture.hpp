#pragma once

// The simulator on the errands fixture, and hand-made states of it: values
// by fluent name, todo lists and paths of the planner's own events.

#include <memory>
#include <string>
#include <vector>

#include "model/objects/action.hpp"
#include "planners/rl/rl_simulator.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {

using tp::ftp::RLSimulator;

// Which parts of the state vector are on, in the constructor's order.
struct Switches {
  bool fluents, actions, is_applicable, was_applied, will_be_applicable, constants, goals, tn,
      heuristic, makespan;
};

constexpr Switches kAllOn{true, true, true, true, true, true, true, true, true, true};

class RLTest : public TpTest {
 protected:
  std::unique_ptr<RLSimulator> make(std::shared_ptr<ProblemInstanceImpl> const& problem,
                                    Switches s = kAllOn, unsigned long max_plan_size = 10,
                                    unsigned long capacity = 8) {
    return std::make_unique<RLSimulator>(env, problem, max_plan_size, s.fluents, s.actions,
                                         s.is_applicable, s.was_applied, s.will_be_applicable,
                                         s.constants, s.goals, s.tn, s.heuristic, s.makespan,
                                         capacity);
  }
  std::unique_ptr<RLSimulator> errands(Switches s = kAllOn, unsigned long max_plan_size = 10,
                                       unsigned long capacity = 8) {
    return make(read_anml("rl/errands.anml"), s, max_plan_size, capacity);
  }

  // The compiled action of that name.
  static std::shared_ptr<model::ActionImpl> action(RLSimulator& sim, std::string const& name) {
    for (auto const& a : sim.actions_) {
      if (a->name() == name) return a;
    }
    ADD_FAILURE() << "no action " << name;
    return nullptr;
  }
  static std::string name_of(RLSimulator& sim, Node* reference) {
    (void)sim;
    return printed(print_expression{reference});
  }
  Node* fluent_ref(RLSimulator& sim, std::string const& name) {
    for (auto const& entry : sim.interpretation_) {
      if (printed(print_expression{entry.first}) == name) return entry.first;
    }
    ADD_FAILURE() << "no fluent " << name;
    return nullptr;
  }
  Node* room(RLSimulator& sim, std::string const& name) {
    return f.make_instance_reference(sim.problem->all_instances().at(name));
  }

  // An errands state: lamp_on, level and robot_at as given, nothing
  // pending, an empty network.
  std::shared_ptr<RLSimulator::State> state(RLSimulator& sim, bool lamp, long level,
                                            std::string const& robot) {
    auto s = std::make_shared<RLSimulator::State>(sim.interpretation_.size(), 1, rational("1/100"));
    s->set_value(sim.interpretation_, fluent_ref(sim, "lamp_on"), truth(lamp));
    s->set_value(sim.interpretation_, fluent_ref(sim, "level"), num(level));
    s->set_value(sim.interpretation_, fluent_ref(sim, "robot_at"), room(sim, robot));
    return s;
  }

  // The text of the library error the call raises, "" when none.
  template <class F>
  static std::string failure(F f) {
    try {
      f();
    } catch (RidazError const& e) {
      return e.what();
    }
    return "";
  }

  // The action's pending event at that position.
  static Event* event_at(RLSimulator& sim, std::string const& name, unsigned long pos) {
    for (Event* e : sim.action_events(action(sim, name))) {
      if (e->pos() == pos) return e;
    }
    ADD_FAILURE() << "no event " << pos << " of " << name;
    return nullptr;
  }
};

}  // namespace testing
}  // namespace ridaz
