/*
 * Builds partial-order plans step by step, tells which steps may come next and prints the result.
 * Both ways of adding a step end in insert_step, which gives the step an empty predecessor entry,
 * so a lookup that finds no entry means a foreign step. Output and queries that need a stable
 * order sort by id, since the sets hash pointers.
 */
#include "plans/pot_plan.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"

namespace ridaz {

// The initializers read the arguments, which hide the members of the same name. The parameters are
// copied, not moved, so they are still intact when named_objects walks them.
POTStep::POTStep(unsigned long id, rational const& delay,
                 std::shared_ptr<model::ActionImpl> action, std::vector<Node*> const& parameters,
                 rational const& duration, Node* post_condition,
                 std::shared_ptr<model::InstanceImpl> instance)
    : delay(delay),
      action(std::move(action)),
      parameters(parameters),
      duration(duration),
      has_duration(true),
      post_condition(post_condition),
      id(id),
      instance(std::move(instance)),
      named_objects(parameters) {}

// Both this and an explicit duration of 0 store 0; has_duration tells them apart, and print()
// shows a duration only when it is set.
POTStep::POTStep(unsigned long id, rational const& delay,
                 std::shared_ptr<model::ActionImpl> action, std::vector<Node*> const& parameters,
                 Node* post_condition, std::shared_ptr<model::InstanceImpl> instance)
    : delay(delay),
      action(std::move(action)),
      parameters(parameters),
      duration(0),
      has_duration(false),
      post_condition(post_condition),
      id(id),
      instance(std::move(instance)),
      named_objects(parameters) {}

POTPlan::POTPlan(Environment& env) : Plan(env) {}

POTPlan::~POTPlan() = default;

POTPlan::StepPtr POTPlan::insert_step(StepPtr step) {
  steps.insert(step);
  // Indexing creates the empty entry; without it get_predecessors() would throw for a step that
  // has no predecessors.
  predecessors[step];
  return step;
}

POTPlan::StepPtr POTPlan::add_step(rational const& delay,
                                   std::shared_ptr<model::ActionImpl> action,
                                   std::vector<Node*> const& parameters,
                                   rational const& duration, Node* post_condition,
                                   std::shared_ptr<model::InstanceImpl> instance) {
  // The id is the count before insertion plus one, so the third step gets 3. Ids stay unique only
  // while steps are not erased: after removing step 1 of three, the next one would be 3 again.
  return insert_step(std::make_shared<POTStep>(steps.size() + 1, delay, std::move(action),
                                               parameters, duration, post_condition,
                                               std::move(instance)));
}

POTPlan::StepPtr POTPlan::add_step(rational const& delay,
                                   std::shared_ptr<model::ActionImpl> action,
                                   std::vector<Node*> const& parameters, Node* post_condition,
                                   std::shared_ptr<model::InstanceImpl> instance) {
  return insert_step(std::make_shared<POTStep>(steps.size() + 1, delay, std::move(action),
                                               parameters, post_condition,
                                               std::move(instance)));
}

void POTPlan::add_precedence(StepPtr before, StepPtr after) {
  // Checked before the map is touched, because indexing it with a foreign step would create an
  // entry for that step.
  if (steps.count(after) == 0 || steps.count(before) == 0) {
    throw InternalError(
        "Trying to set the precedence of a node that does not belong to this POTPlan");
  }
  // Repeating a precedence changes nothing, as the predecessors form a set. Cycles are not looked
  // for here.
  predecessors[after].insert(std::move(before));
}

POTPlan::StepSet const& POTPlan::get_predecessors(StepPtr const& step) const {
  auto it = predecessors.find(step);
  if (it == predecessors.end()) {
    throw InternalError("Trying to access precedences of a non-existing step!");
  }
  return it->second;
}

// With steps 1 and 2 both before 3, an empty done gives 1 and 2, {1} gives 2, and {1, 2} gives 3.
// The result is in id order and is empty once every step is done.
std::vector<POTPlan::StepPtr> POTPlan::schedulable_steps(StepSet done) const {
  std::vector<StepPtr> result;
  for (StepPtr const& step : steps_by_id()) {
    if (done.count(step) != 0) continue;
    bool ready = true;
    for (StepPtr const& p : get_predecessors(step)) {
      if (done.count(p) == 0) {
        ready = false;
        break;
      }
    }
    if (ready) result.push_back(step);
  }
  return result;
}

namespace {

std::vector<POTPlan::StepPtr> by_id(POTPlan::StepSet const& set) {
  std::vector<POTPlan::StepPtr> result(set.begin(), set.end());
  std::sort(result.begin(), result.end(),
            [](POTPlan::StepPtr const& a, POTPlan::StepPtr const& b) { return a->id < b->id; });
  return result;
}

}  // namespace

std::vector<POTPlan::StepPtr> POTPlan::steps_by_id() const { return by_id(steps); }

std::size_t POTPlan::size() const { return steps.size(); }

std::string POTPlan::kind() const { return "Partial-Order Temporal Plan"; }

std::ostream& POTPlan::print(std::ostream& os) const {
  rational const zero(0);
  std::vector<StepPtr> const ordered = steps_by_id();
  os << "Steps to execute:" << std::endl;
  for (StepPtr const& step : ordered) {
    os << " " << step->id << ") ";
    print_action_call(os, step->instance, step->action, step->parameters);
    if (step->delay > zero) os << " with delay " << step->delay;
    if (step->has_duration) os << " with duration " << step->duration;
    os << std::endl;
  }
  os << "Subject to:" << std::endl;
  for (StepPtr const& step : ordered) {
    StepSet const& before = get_predecessors(step);
    if (before.empty()) continue;
    // A line such as "3 > 1, 2" says that step 3 comes after steps 1 and 2.
    os << " " << step->id << " > ";
    const char* separator = "";
    for (StepPtr const& p : by_id(before)) {
      os << separator << p->id;
      separator = ", ";
    }
    os << std::endl;
  }
  return os;
}

}  // namespace ridaz
