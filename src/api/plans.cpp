// Time-triggered and partial-order plans: building them step by step,
// reading their steps, their texts, the conversions between the kinds and
// the validation of a time-triggered plan against a problem.
// The steps of the two kinds are twins, so their getters come from one
// pattern.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/call_frame.hpp"
#include "api/files.hpp"
#include "api/handles.hpp"
#include "api/iterators.hpp"
#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"
#include "plans/ttp_parser.hpp"

using namespace ridaz::api;
using ridaz::Node;
using ridaz::POTPlan;
using ridaz::rational;
using ridaz::TimeTriggeredPlan;
using ridaz::TimeTriggeredStep;

namespace {

// An exact time from the caller's text: "n" or "n/d", nothing else.
rational time_of(const char* time, const char* argument) {
  // The argument's name goes to text together with the pointer, and what text returns is handed to
  // the rational constructor, so parsing the number is left to that constructor.
  return rational(text(time, argument));
}

// The text is whatever the stream operator of rational writes. The string lives only in this call,
// so the caller gets the copy made by owned_copy instead of a pointer into it.
char* time_text(const rational& time) {
  std::ostringstream os;
  os << time;
  return owned_copy(os.str());
}

// What a new step is made of. The arguments are converted in a fixed order
// (the first refusal is the one reported): the parameter values first,
// then, by read_step, the instance, the post-condition, the duration, the
// action and the start (or delay).
struct StepArguments {
  // Plain node pointers: holding them here does not keep the nodes alive.
  std::vector<Node*> parameters;
  std::shared_ptr<ridaz::model::InstanceImpl> instance;  // empty without one
  Node* post_condition;
  rational duration;
  std::shared_ptr<ridaz::model::ActionImpl> action;
  // The start of a time-triggered step or the delay of a partial-order step. Both go through the
  // same conversion, and only the argument name passed as time_name differs.
  rational time;
};

// Each conversion is a statement of its own, which is what fixes the order of refusals. Written as
// arguments of one function or constructor call they could run in any order, since C++ leaves that
// open, and two bad arguments would no longer give a predictable report.
StepArguments read_step(std::vector<Node*> parameters, const ridaz_instance* instance,
                        ridaz_expr post_condition, const char* duration, ridaz_action action,
                        const char* time, const char* time_name) {
  StepArguments step;
  step.parameters = std::move(parameters);
  // A null pointer means that the caller offered no instance at all, and the field stays empty. A
  // non-null pointer is converted whatever handle it points to, so the object-action functions
  // cannot skip this step.
  if (instance != nullptr) step.instance = TO_CXX_PTR(*instance);
  step.post_condition = TO_CXX_PTR(post_condition);
  step.duration = time_of(duration, "duration");
  step.action = TO_CXX_PTR(action);
  step.time = time_of(time, time_name);
  return step;
}

// Shared by the two functions that create time-triggered steps. The new step belongs to no plan
// yet; ridaz_ttplan_add_step attaches it later. The handles are read inside the guard, so a
// refused argument is handled there like other failures.
ridaz_ttplan_step new_ttplan_step(const char* start_time, ridaz_action action, ridaz_expr* params,
                                  unsigned int params_count, const char* duration,
                                  ridaz_expr post_condition, const ridaz_instance* instance) {
  return guard([&] {
    // A call's arguments are complete before its body starts, so deref_nodes has finished before
    // read_step converts anything else. That is how the parameter values come first.
    StepArguments a = read_step(deref_nodes(params, params_count), instance, post_condition,
                                duration, action, start_time, "start_time");
    return make_handle<ridaz_ttplan_step>(std::make_shared<TimeTriggeredStep>(
        a.time, a.action, a.parameters, a.duration, a.post_condition, a.instance));
  });
}

// Unlike a time-triggered step, a partial-order step is created by its plan, through the plan's
// add_step. That call comes after the last conversion, so a refused argument leaves the plan
// without a new step.
ridaz_potplan_step add_potplan_step(ridaz_potplan plan, const char* delay, ridaz_action action,
                                    ridaz_expr* params, unsigned int params_count,
                                    const char* duration, ridaz_expr post_condition,
                                    const ridaz_instance* instance) {
  return guard([&] {
    // Taken into a local variable because the plan handle is converted next, between the
    // parameters and the rest. With a bad parameter and a bad plan the parameter is reported; with
    // a bad plan and a bad duration, the plan.
    std::vector<Node*> parameters = deref_nodes(params, params_count);
    std::shared_ptr<POTPlan> p = TO_CXX_PTR(plan);
    StepArguments a = read_step(std::move(parameters), instance, post_condition, duration, action,
                                delay, "delay");
    return make_handle<ridaz_potplan_step>(
        p->add_step(a.time, a.action, a.parameters, a.duration, a.post_condition, a.instance));
  });
}

// One getter body over a dereferenced plan or step, inside the frame.
template <typename Handle, typename Get>
auto read(Handle handle, Get get) {
  // The plan or step is only borrowed while get runs. The result is returned by value, so a getter
  // has to hand back a number, a handle or an owned string, not something that points into a
  // temporary.
  return guard([&] { return get(*TO_CXX_PTR(handle)); });
}

// Works for both step kinds, since it needs nothing but a parameters vector. An expression handle
// wraps the node pointer directly, whereas actions and instances go through make_handle.
template <typename Step>
ridaz_expr parameter_of(const Step& step, unsigned int index) {
  // One comparison is enough because the index is unsigned. With two parameters, 0 and 1 pass and
  // 2 is refused; a C caller's -1 arrives as the largest unsigned int and is refused too. The
  // access below relies on range_error not returning.
  if (index >= step.parameters.size()) range_error(index, step.parameters.size());
  return ridaz_expr{step.parameters[index]};
}

// Needs a print method taking a stream, which both plan kinds have. Each kind therefore decides
// its own text, and only the copying is shared.
template <typename Plan>
char* plan_text(const Plan& plan) {
  std::ostringstream os;
  plan.print(os);
  return owned_copy(os.str());
}

}  // namespace

extern "C" {

ridaz_ttplan ridaz_parse_ttplan(ridaz_problem problem, const char* filename) {
  return guard([&] {
    // The problem is converted and the parser built before the file is opened, so a bad problem is
    // reported ahead of an unreadable file.
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    ridaz::TTPParser parser(p->env, p);
    std::ifstream in;
    // A file that does not open ends the call with the null handle through a normal return, before
    // the parser sees the stream.
    if (!open_for_reading(in, filename, "filename")) return ridaz_ttplan{nullptr};
    return make_handle<ridaz_ttplan>(parser.parse(in));
  });
}

ridaz_ttplan ridaz_ttplan_new(ridaz_env env) {
  return guard([&] {
    return make_handle<ridaz_ttplan>(std::make_shared<TimeTriggeredPlan>(TO_CXX_PTR(env)));
  });
}

ridaz_ttplan_step ridaz_ttplan_step_new(const char* start_time, ridaz_action action,
                                        ridaz_expr* params, unsigned int params_count,
                                        const char* duration, ridaz_expr post_condition) {
  return new_ttplan_step(start_time, action, params, params_count, duration, post_condition,
                         nullptr);
}

ridaz_ttplan_step ridaz_ttplan_step_new_object_action(const char* start_time, ridaz_action action,
                                                      ridaz_expr* params, unsigned int params_count,
                                                      const char* duration,
                                                      ridaz_expr post_condition,
                                                      ridaz_instance instance) {
  // The address of a by-value parameter is valid only during this call. That is enough, because
  // read_step converts the handle before the step is made and does not keep the pointer.
  return new_ttplan_step(start_time, action, params, params_count, duration, post_condition,
                         &instance);
}

int ridaz_ttplan_add_step(ridaz_ttplan plan, ridaz_ttplan_step step) {
  return guard([&] {
    // Converted in a statement of its own, so a bad plan is reported before a bad step.
    std::shared_ptr<TimeTriggeredPlan> p = TO_CXX_PTR(plan);
    p->add_step(TO_CXX_PTR(step));
    return 0;
  });
}

int ridaz_ttplan_get_size(ridaz_ttplan plan) {
  return read(plan, [](const TimeTriggeredPlan& p) { return static_cast<int>(p.size()); });
}

char* ridaz_ttplan_get_string(ridaz_ttplan plan) {
  // The template argument has to be spelled out: read deduces its second parameter from what it is
  // given, and a bare template name has no type to deduce from.
  return read(plan, plan_text<TimeTriggeredPlan>);
}

ridaz_ttplan_step_iter ridaz_ttplan_get_steps(ridaz_ttplan plan) {
  return guard([&] { return make_ttplan_step_iterator(TO_CXX_PTR(plan)); });
}

char* ridaz_ttplan_step_get_start_time(ridaz_ttplan_step step) {
  return read(step, [](const TimeTriggeredStep& s) { return time_text(s.start); });
}

ridaz_potplan ridaz_potplan_new(ridaz_env env) {
  return guard(
      [&] { return make_handle<ridaz_potplan>(std::make_shared<POTPlan>(TO_CXX_PTR(env))); });
}

ridaz_potplan_step ridaz_potplan_add_step(ridaz_potplan plan, const char* delay,
                                          ridaz_action action, ridaz_expr* params,
                                          unsigned int params_count, const char* duration,
                                          ridaz_expr post_condition) {
  return add_potplan_step(plan, delay, action, params, params_count, duration, post_condition,
                          nullptr);
}

ridaz_potplan_step ridaz_potplan_add_step_object_action(ridaz_potplan plan, const char* delay,
                                                        ridaz_action action, ridaz_expr* params,
                                                        unsigned int params_count,
                                                        const char* duration,
                                                        ridaz_expr post_condition,
                                                        ridaz_instance instance) {
  return add_potplan_step(plan, delay, action, params, params_count, duration, post_condition,
                          &instance);
}

int ridaz_potplan_get_size(ridaz_potplan plan) {
  return read(plan, [](const POTPlan& p) { return static_cast<int>(p.size()); });
}

char* ridaz_potplan_get_string(ridaz_potplan plan) { return read(plan, plan_text<POTPlan>); }

ridaz_potplan_step_iter ridaz_potplan_get_steps(ridaz_potplan plan) {
  return guard([&] {
    std::shared_ptr<POTPlan> p = TO_CXX_PTR(plan);
    // The plan is passed along with the steps because they are its member: the iterator needs the
    // owner as well as the sequence.
    return make_potplan_step_iterator(p, p->steps);
  });
}

// Only a step of this very plan has predecessors here: an equal step of
// another plan is refused by the plan's lookup.
ridaz_potplan_step_iter ridaz_potplan_get_predecessors(ridaz_potplan plan,
                                                       ridaz_potplan_step step) {
  return guard([&] {
    std::shared_ptr<POTPlan> p = TO_CXX_PTR(plan);
    // The step stays a shared pointer instead of being dereferenced, since get_predecessors takes
    // the pointer itself. A bad plan is reported before a bad step.
    std::shared_ptr<ridaz::POTStep> s = TO_CXX_PTR(step);
    return make_potplan_step_iterator(p, p->get_predecessors(s));
  });
}

char* ridaz_potplan_step_get_delay_time(ridaz_potplan_step step) {
  return read(step, [](const ridaz::POTStep& s) { return time_text(s.delay); });
}

long ridaz_potplan_step_get_id(ridaz_potplan_step step) {
  return read(step, [](const ridaz::POTStep& s) { return static_cast<long>(s.id); });
}

// The getters both step kinds share.
#define RIDAZ_API_STEP_GETTERS(Handle, Step)                                                  \
  char* Handle##_get_duration(Handle step) {                                                  \
    return read(step, [](const Step& s) { return time_text(s.duration); });                   \
  }                                                                                           \
  ridaz_action Handle##_get_action(Handle step) {                                             \
    return read(step, [](const Step& s) { return make_handle<ridaz_action>(s.action); });     \
  }                                                                                           \
  int Handle##_get_num_parameters(Handle step) {                                              \
    return read(step, [](const Step& s) { return static_cast<int>(s.parameters.size()); });   \
  }                                                                                           \
  ridaz_expr Handle##_get_parameter(Handle step, unsigned int index) {                        \
    return read(step, [index](const Step& s) { return parameter_of(s, index); });             \
  }                                                                                           \
  /* Without an instance: a handle on nothing, which every use refuses. */                    \
  ridaz_instance Handle##_get_instance(Handle step) {                                         \
    return read(step, [](const Step& s) { return make_handle<ridaz_instance>(s.instance); }); \
  }                                                                                           \
  /* Without a post-condition: the error handle as an answer, not a failure. */               \
  ridaz_expr Handle##_get_post_condition(Handle step) {                                       \
    return read(step, [](const Step& s) { return ridaz_expr{s.post_condition}; });            \
  }
// Each line expands to six complete function definitions, hence no semicolon; the first handle
// name yields ridaz_ttplan_step_get_duration, for example. A step type used here must have the
// fields duration, action, parameters, instance and post_condition. What only one kind has, such
// as start, delay or id, is read by a separate function above.
RIDAZ_API_STEP_GETTERS(ridaz_ttplan_step, TimeTriggeredStep)
RIDAZ_API_STEP_GETTERS(ridaz_potplan_step, ridaz::POTStep)
#undef RIDAZ_API_STEP_GETTERS

ridaz_potplan ridaz_potplan_from_ttplan(ridaz_ttplan plan) {
  // The same make_shared call as in ridaz_potplan_new, but given a plan instead of an environment:
  // the argument's type selects the converting constructor. The result is a separate plan object
  // with its own handle.
  return guard(
      [&] { return make_handle<ridaz_potplan>(std::make_shared<POTPlan>(TO_CXX_PTR(plan))); });
}

ridaz_ttplan ridaz_ttplan_from_potplan(ridaz_potplan plan) {
  return guard([&] {
    return make_handle<ridaz_ttplan>(std::make_shared<TimeTriggeredPlan>(TO_CXX_PTR(plan)));
  });
}

// An invalid plan is an answer (0), not a failure: why it is invalid goes
// to the log only.
int ridaz_ttplan_validate(ridaz_problem problem, ridaz_ttplan plan) {
  return guard([&] {
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    // The validator is built from the problem and its environment before the plan handle is
    // converted, so a bad problem is reported before a bad plan.
    ridaz::TTValidator validator(p->env, p);
    return validator.check_validity(TO_CXX_PTR(plan)) ? 1 : 0;
  });
}

}  // extern "C"
