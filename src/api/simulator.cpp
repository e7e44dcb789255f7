// The learning simulator through the C interface. The simulator handle
// shares the environment it was made in (like every handle), so the
// environment it refers to by plain reference stays alive with it.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/rl/rl_simulator.hpp"

using namespace ridaz::api;
using ridaz::tp::ftp::RLSimulator;

namespace {

// A count given as a C int: sign-extended, so a negative one is huge.
unsigned long count_of(int value) { return static_cast<unsigned long>(static_cast<long>(value)); }

// Only the exact value 1 switches an option on; 2 or -1, although true in C, count as off.
bool on(int flag) { return flag == 1; }

// Narrows to the int of the C interface, so only values up to INT_MAX keep their meaning. On the
// usual platforms an unsigned long with all bits set comes out as -1.
int as_int(unsigned long value) { return static_cast<int>(value); }

// Takes the count as a pointer to a const member function without arguments, so a new count needs
// just one more line like those below. The raw pointer from get() is needed because the smart
// pointer offers no ->* operator.
template <typename Number>
int number_of(ridaz_simulator simulator, Number (RLSimulator::*getter)() const) {
  return guard([&] { return as_int((TO_CXX_PTR(simulator).get()->*getter)()); });
}

}  // namespace

extern "C" {

ridaz_simulator ridaz_new_simulator(ridaz_env env, ridaz_problem problem, int max_plan_size,
                                    int use_fluents, int use_actions, int use_is_applicable,
                                    int use_was_applied, int use_will_be_applicable,
                                    int use_constants, int use_goals, int use_tn,
                                    int use_heuristic, int use_makespan, int cache_capacity) {
  return guard([&] {
    // Converted before the environment, so with both handles bad the problem is the one reported.
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    ridaz::Environment& e = TO_CXX_PTR(env);
    // The simulator reads the problem with the factories and options of its
    // environment, which the call makes sure is the problem's.
    return make_handle<ridaz_simulator>(std::make_shared<RLSimulator>(
        e, p, count_of(max_plan_size), on(use_fluents), on(use_actions), on(use_is_applicable),
        on(use_was_applied), on(use_will_be_applicable), on(use_constants), on(use_goals),
        on(use_tn), on(use_heuristic), on(use_makespan), count_of(cache_capacity)));
  });
}

// The state comes back under a new handle, which the caller can pass to ridaz_do_step as the
// starting point.
ridaz_state ridaz_get_initial_state(ridaz_simulator simulator) {
  return guard([&] { return make_handle<ridaz_state>(TO_CXX_PTR(simulator)->initial_state()); });
}

ridaz_state ridaz_do_step(ridaz_simulator simulator, ridaz_state state, unsigned int action,
                          int evaluate) {
  return guard([&] {
    // Simulator and state are converted in separate statements, which fixes the order: a bad
    // simulator is reported before a bad state. The functions below that take both follow the same
    // order.
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    Cell<ridaz_state> from = TO_CXX_PTR(state);
    RLSimulator::StatePtr next = sim->step(from, action, on(evaluate));
    if (!next) return ridaz_state{nullptr};  // no successor: an answer, not a failure
    // The successor gets a handle of its own, and the handle passed in as state is not replaced.
    // The caller can therefore step from the same state again with another action.
    return make_handle<ridaz_state>(std::move(next));
  });
}

int ridaz_simulator_get_goal_index(ridaz_simulator simulator, const char* name) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    // The name is read only after the simulator has been converted. The index found passes through
    // as_int, so the limits of int apply to it.
    return as_int(sim->get_goal_index(text(name, "name")));
  });
}

int ridaz_simulator_get_constant_index(ridaz_simulator simulator, const char* name) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    return as_int(sim->get_constant_index(text(name, "name")));
  });
}

// The counts all go through number_of, which supplies the guard and the narrowing to int; the
// functions differ only in the getter they name.
int ridaz_get_fluent_number(ridaz_simulator s) { return number_of(s, &RLSimulator::fluents_number); }
int ridaz_get_action_number(ridaz_simulator s) { return number_of(s, &RLSimulator::actions_number); }
int ridaz_get_is_applicable_number(ridaz_simulator s) {
  return number_of(s, &RLSimulator::is_applicable_number);
}
int ridaz_get_was_applied_number(ridaz_simulator s) {
  return number_of(s, &RLSimulator::was_applied_number);
}
int ridaz_get_will_be_applicable_number(ridaz_simulator s) {
  return number_of(s, &RLSimulator::will_be_applicable_number);
}
int ridaz_get_constant_number(ridaz_simulator s) {
  return number_of(s, &RLSimulator::constants_number);
}
int ridaz_get_goal_number(ridaz_simulator s) { return number_of(s, &RLSimulator::goals_number); }
int ridaz_get_tn_vec_size(ridaz_simulator s) { return number_of(s, &RLSimulator::tn_vec_size); }
int ridaz_get_state_size(ridaz_simulator s) { return number_of(s, &RLSimulator::get_state_size); }

float* ridaz_get_state_values(ridaz_simulator simulator, ridaz_state state, size_t) {
  return guard([&]() -> float* {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    Cell<ridaz_state> s = TO_CXX_PTR(state);
    // A local copy that is gone when the call ends, so the values have to be moved into memory the
    // caller can keep.
    const std::vector<float> values = sim->get_state_as_float_vec(s);
    // At least one slot, so that an empty vector is still an array and not
    // the failure value.
    auto* array = static_cast<float*>(std::malloc(std::max<std::size_t>(values.size(), 1) *
                                                  sizeof(float)));
    // malloc signals failure with null instead of throwing. The exception turns that into an
    // ordinary failure for the guard, and the copy below never writes through a null pointer.
    if (array == nullptr) throw std::bad_alloc();
    // Three values fill three slots. With no values nothing is copied, and the single slot
    // allocated stays uninitialised. The array comes from malloc, so it has to be released with
    // free, not delete[].
    std::copy(values.begin(), values.end(), array);
    return array;
  });
}

int ridaz_simulation_done(ridaz_simulator simulator, ridaz_state state) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    return sim->done(TO_CXX_PTR(state)) ? 1 : 0;
  });
}

int ridaz_state_goal_eval(ridaz_state state) {
  return guard([&] {
    Cell<ridaz_state> s = TO_CXX_PTR(state);
    return s->todo_.empty() && s->open_actions() == 0 ? 1 : 0;
  });
}

double ridaz_simulation_reward(ridaz_simulator simulator, ridaz_state from, ridaz_state to) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    // Given its own statement so that from is converted before to. Were both conversions arguments
    // of the reward call, C++ would not fix which runs first.
    Cell<ridaz_state> a = TO_CXX_PTR(from);
    return sim->reward(a, TO_CXX_PTR(to));
  });
}

double ridaz_get_heuristic_value(ridaz_simulator simulator, ridaz_state state) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    return sim->heuristic_value(TO_CXX_PTR(state));
  });
}

int ridaz_simulation_is_action_applicable(ridaz_simulator simulator, ridaz_state state,
                                          unsigned int action) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    return sim->is_applicable(TO_CXX_PTR(state), action) ? 1 : 0;
  });
}

int ridaz_simulation_is_action_never_applicable(ridaz_simulator simulator, unsigned int action) {
  // Takes no state, unlike the two neighbouring questions: the answer concerns the action in this
  // simulator as a whole.
  return guard([&] { return TO_CXX_PTR(simulator)->is_never_applicable(action) ? 1 : 0; });
}

int ridaz_simulation_is_action_running(ridaz_simulator simulator, ridaz_state state,
                                       unsigned int action) {
  return guard([&] {
    Cell<ridaz_simulator> sim = TO_CXX_PTR(simulator);
    return sim->is_running(TO_CXX_PTR(state), action) ? 1 : 0;
  });
}

int ridaz_simulator_reset(ridaz_simulator simulator) {
  return guard([&] {
    // Acts on the simulator object itself and makes no new handle, so the caller goes on using the
    // one it has. The 0 is returned only if reset ends without an exception.
    TO_CXX_PTR(simulator)->reset();
    return 0;
  });
}

char* ridaz_simulator_get_memory_from_a_ftp_run(ridaz_simulator simulator,
                                                size_t expansion_limit, size_t goal_limit) {
  return guard([&] {
    // The dump is a string that would vanish with the call, so the caller receives an owned copy,
    // as with the plan texts. Both limits are passed on unchanged.
    return owned_copy(TO_CXX_PTR(simulator)->dump_memory_from_a_ftp_run(expansion_limit,
                                                                        goal_limit));
  });
}

}  // extern "C"
