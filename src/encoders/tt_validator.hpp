#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "model/env_object.hpp"

namespace ridaz {

class Node;
class StepWalks;
class TimeTriggeredPlan;
struct Event;

namespace model {
class BasicTransformer;
class ProblemInstanceImpl;
}  // namespace model

// Decides whether a time-triggered plan solves a problem by replaying it:
// every step and every timed expression of the problem becomes an event,
// and the events are replayed in time order over an exact clock, conditions
// tested on the state before the effects of their instant. A condition over
// an interval holds at every happening inside it and in the stretch that
// each happening at its start or inside it leaves; a contains window is met
// at a happening inside it, or in such a stretch before its end. Why a plan is refused goes to
// the log at DEBUG level and is kept for `rejection()`, so that a caller
// learns it without touching the process-wide log; the state can be traced
// at TRACE.
class TTValidator : EnvObject {
 public:
  // Compiles away what the replay cannot read (structured user types,
  // quantifiers, uncertain durations, sets); continuous change and processes
  // are refused.
  TTValidator(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem);
  ~TTValidator() override;

  // False for a step that starts before 0 or lasts less than 0, and when
  // the replay meets a violated condition, two assignments to one fluent at
  // one instant or a contains window that passes unsatisfied.
  // Throws when an expression does not reduce to a constant, for a step
  // that does not fit the problem (an action it does not have, a wrong
  // number of parameter values), and for a step that leaves an uncertain
  // duration open: one replay cannot show that every duration works.
  bool check_validity(std::shared_ptr<TimeTriggeredPlan> plan);

  // Why the last plan checked was refused, as its DEBUG line says it; empty
  // when it was accepted.
  std::string const& rejection() const { return rejection_; }

 private:
  using Map = std::unordered_map<Node*, Node*>;

  void check_steps(TimeTriggeredPlan const& plan) const;
  void add_step_events(TimeTriggeredPlan const& plan, std::vector<Event>& events,
                       rational& horizon);
  // `events` in replay order.
  bool replay(std::vector<Event const*> const& events, Map& state);
  // Logs the reason at DEBUG and keeps it; the last one kept is the verdict's.
  template <class... Parts>
  void reject(Parts const&... parts);

  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  std::vector<std::shared_ptr<model::BasicTransformer>> transformers_;
  // The steps' walks, kept from plan to plan; made with the first step.
  std::unique_ptr<StepWalks> walks_;
  std::string rejection_;
};

}  // namespace ridaz
