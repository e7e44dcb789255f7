#include "encoders/tt_validator.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "encoders/compiler_chain.hpp"
#include "encoders/dur_simplifier.hpp"
#include "encoders/initial_state.hpp"
#include "encoders/step_walks.hpp"
#include "encoders/validation_event.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/first_node.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/search_state.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {

namespace {

// Event times are rounded to this many decimal places, so that a schedule
// computed in floating point meets the exact times of the problem.
constexpr unsigned long kDigits = 5;

// The tolerance of comparisons with the duration: the double 1e-05 read
// exactly (a little above 1/100000), as schedules computed in doubles see it.
rational duration_tolerance() { return rational(1e-05); }

[[noreturn]] void refuse_non_constant(Node* expression, Node* value) {
  InvalidParameterError error("Unable to simplify to a constant! ");
  error << expression_excerpt(expression) << " -> " << expression_excerpt(value);
  throw error;
}

// A constant application that evaluating left with constant arguments: its
// constant has no value for them (one with a value would have been read).
// Null when `residue` holds none.
Node* constant_without_value(model::ExpressionFactory& f, Node* residue) {
  return model::first_node(residue, [&f](Node* n) {
    if (!f.is_constant_reference(n) || n->num_children == 0) return false;
    for (Node* argument : n->children()) {
      if (!f.is_constant(argument) && !f.is_instance_reference(argument)) return false;
    }
    return true;
  });
}

// The steps must be read against the actions' parameter lists, so a step
// that does not fit its action is refused before anything reads past it.
void check_arity(TimeTriggeredStep const& step) {
  if (!step.action) throw InternalError("Found a step without an action");
  const std::size_t expected = step.action->parameters().size();
  if (step.parameters.size() != expected) {
    InvalidParameterError error("Wrong number of parameter values for action ");
    error << step.action->name() << ": " << step.parameters.size() << " given, " << expected
          << " expected";
    throw error;
  }
}

// How a step is named in what the validator says: `instance.action(values)`.
std::string step_name(TimeTriggeredStep const& step) {
  std::ostringstream out;
  if (step.instance) out << step.instance->name() << ".";
  out << step.action->name() << "(";
  const char* separator = "";
  for (Node* p : step.parameters) {
    out << separator << print_expression{p};
    separator = ", ";
  }
  out << ")";
  return out.str();
}

// The duration constraint that makes an action's duration uncertain: its
// first interval assignment, bare or timed.
Node* uncertain_duration(model::ExpressionFactory& f, model::ActionImpl const& action) {
  for (Node* e : action.expressions) {
    if (f.is_in_assign(e)) return e;
    if (f.is_temporal_expression(e) && f.is_in_assign(e->child(1))) return e->child(1);
  }
  return nullptr;
}

// A step of an action with an uncertain duration that gives no duration of
// its own stands for every duration the action may take. A replay follows a
// single duration, and the finite samples of an interval prove nothing about
// the rest, so such a plan is refused rather than judged: "invalid" would be
// wrong for a plan that works.
void check_duration_given(model::ExpressionFactory& f, TimeTriggeredStep const& step) {
  if (step.has_duration || !step.action->is_temporally_uncertain(true)) return;
  InvalidParameterError error("Cannot validate the step at time ");
  error << step.start << " of " << step_name(step) << ": its duration is uncertain, "
        << print_expression{uncertain_duration(f, *step.action)}
        << ", and the plan leaves it open; the plan must work for every such duration, which "
           "a replay of one duration cannot show";
  throw error;
}

}  // namespace

TTValidator::TTValidator(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem)
    : EnvObject(env), problem_(std::move(problem)) {
  if (has_structured_user_types(*problem_)) {
    transformers_.push_back(apply_compiler<model::Flattener>(problem_));
  }
  if (problem_->has_forall()) {
    transformers_.push_back(apply_compiler<model::ForallCompiler>(problem_));
  }
  if (problem_->has_temporal_uncertainty()) {
    transformers_.push_back(apply_compiler<model::TemporalUncertaintyCompiler>(problem_));
  }
  // Lifted actions are read by substituting each step's values; only sets
  // need a ground problem.
  if (problem_->has_sets()) {
    if (!problem_->is_ground(true)) {
      transformers_.push_back(apply_compiler<model::Grounder>(problem_, false, true));
    }
    transformers_.push_back(apply_compiler<model::SetCompiler>(problem_));
  }
  if (problem_->has_continuous_change()) {
    throw InternalError("Continuous change is not supported!");
  }
  if (problem_->has_processes()) throw InternalError("Processes are not supported!");
}

TTValidator::~TTValidator() {
  walks_.reset();
  for (auto& transformer : transformers_) transformer.reset();
  transformers_.clear();
  problem_.reset();
}

// The text is made whatever the log level: the caller may ask for it.
template <class... Parts>
void TTValidator::reject(Parts const&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  rejection_ = out.str();
  RIDAZ_LOG(LogLevel::DEBUG) << rejection_;
}

bool TTValidator::check_validity(std::shared_ptr<TimeTriggeredPlan> plan) {
  if (!plan) throw InvalidParameterError("No plan to validate");
  rejection_.clear();
  for (auto const& entry : plan->steps) {
    for (auto const& step : entry.second) {
      check_arity(*step);
      check_duration_given(env.expression_factory, *step);
      // A plan starts at 0; the plan reader refuses an earlier line, and a
      // step made otherwise would read a state that does not exist yet.
      if (step->start < rational(0)) {
        reject("The step at time ", step->start, " of ", step_name(*step),
               " starts before 0, when the plan starts!");
        return false;
      }
      // A step that ends before it starts is no step: even an action
      // without a duration statement, which any duration satisfies, lasts
      // at least 0.
      if (step->duration < rational(0)) {
        reject("The step at time ", step->start, " of ", step_name(*step),
               " has a negative duration, ", step->duration, "!");
        return false;
      }
    }
  }
  for (auto const& transformer : transformers_) plan = transformer->map_forward(plan);

  std::vector<Event> events;
  rational horizon(0);
  add_step_events(*plan, events, horizon);
  Map state;
  fill_initial_state(problem_, horizon, kDigits, state, events);
  // Stable, so that events of one key replay (and log) in the order they
  // were made: steps by time, then the problem's own. The events stay where
  // they are: moving one copies its two times, an allocation each.
  std::vector<Event const*> order;
  order.reserve(events.size());
  for (Event const& e : events) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(),
                   [](Event const* a, Event const* b) { return event_cmp(*a, *b); });
  return replay(order, state);
}

void TTValidator::add_step_events(TimeTriggeredPlan const& plan, std::vector<Event>& events,
                                  rational& horizon) {
  model::ExpressionFactory& f = env.expression_factory;
  if (!walks_) walks_ = std::make_unique<StepWalks>(env, duration_tolerance());
  for (auto const& entry : plan.steps) {
    const rational start = round(entry.first, kDigits);
    for (auto const& step : entry.second) {
      check_arity(*step);
      auto known = problem_->actions.find(step->action->name());
      if (known == problem_->actions.end() || known->second != step->action) {
        InternalError error("Found an action that is unknown to the validator: ");
        error << step->action->name();
        throw error;
      }
      model::ActionImpl const& action = *step->action;
      const rational& duration = step->duration;
      const rational end = start + duration;
      if (end > horizon) horizon = end;

      Map map{{f.make_start_anchor(), f.make_rational_constant(start)},
              {f.make_duration_anchor(), f.make_rational_constant(duration)},
              {f.make_end_anchor(), f.make_rational_constant(end)}};
      for (std::size_t i = 0; i < step->parameters.size(); ++i) {
        map[f.make_parameter_reference(action.parameters()[i])] = step->parameters[i];
      }
      StepWalks& walk = *walks_;
      walk.set_step(std::move(map));

      for (Node* x : action.expressions) {
        std::shared_ptr<Effect> effect = get_effect(f, x, nullptr);
        if (effect) {
          std::vector<Node*> arguments;
          arguments.reserve(effect->arguments.size());
          for (Node* a : effect->arguments) arguments.push_back(walk(a));
          Node* application = f.make_fluent_reference(effect->fluent, arguments);
          const rational t = round(time_of(f, walk(effect->time)), kDigits);
          events.emplace_back(t, t, walk(effect->value), application, nullptr, true, true, true);
          if (t > horizon) horizon = t;
          continue;
        }
        // Conditions and duration constraints; a constraint is tested at the
        // step's start, with the tolerance.
        if (!f.is_temporal_expression(x)) {
          events.emplace_back(start, start, walk(x), nullptr, nullptr, true, true, false);
          continue;
        }
        // A timed expression walks to the timed expression of its walked
        // interval and body; walked apart, the body, which seldom reads the
        // step's times, is found again for the next step of the action.
        Node* interval = walk(x->child(0));
        Node* body = walk(x->child(1));
        if (f.is_point_interval(interval)) {
          const rational t = round(time_of(f, interval->child(0)), kDigits);
          events.emplace_back(t, t, body, nullptr, nullptr, true, true, false);
          continue;
        }
        events.push_back(window_event(f, interval, body, kDigits));
        if (events.back().end > horizon) horizon = events.back().end;
      }

      for (auto const& source : action.simulated_effects()) {
        // The timing is a point interval; a bare time point is read as well,
        // rather than reading a child it does not have.
        Node* timing = source->timing;
        if (timing == nullptr) throw InternalError("Found a simulated effect without a timing");
        Node* point = f.is_point_interval(timing) ? timing->child(0) : timing;
        rational t = time_of(f, walk(point));
        if (t > horizon) horizon = t;
        std::vector<Node*> fluents;
        fluents.reserve(source->fluents.size());
        for (Node* x : source->fluents) fluents.push_back(walk(x));
        // The step's values reach the user's function as its arguments.
        model::SimulatedEffectImpl::Function function =
            [source, values = step->parameters](SearchState const* state,
                                                 SearchState::FluentIndex const& index,
                                                 std::vector<Node*> const&) {
              return source->function(state, index, values);
            };
        auto wrapper = std::make_shared<model::SimulatedEffectImpl>(
            model::SimulatedEffectImpl{source->timing, std::move(fluents), std::move(function)});
        t = round(t, kDigits);
        events.emplace_back(t, t, nullptr, nullptr, std::move(wrapper), true, true, true);
      }
    }
  }
}

bool TTValidator::replay(std::vector<Event const*> const& events, Map& state) {
  model::ExpressionFactory& f = env.expression_factory;
  SearchState::FluentIndex index;
  for (auto const& entry : state) index.emplace(entry.first, index.size());

  Map pending;
  std::vector<Event const*> open;
  rational now(0);
  DurSimplifier evaluate(env, state, duration_tolerance());

  // A fluent application whose arguments are expressions is named by their
  // values in the current state.
  auto ground = [&](Node* application) {
    if (application->num_children == 0) return application;
    std::vector<Node*> arguments;
    arguments.reserve(application->num_children);
    for (Node* a : application->children()) arguments.push_back(evaluate(a));
    return f.make_fluent_reference(f.get_fluent_from_reference(application), arguments);
  };
  auto double_effect = [&](Node* application) {
    if (pending.find(application) == pending.end()) return false;
    reject("Double effect on ", print_expression{application}, " at the same time!");
    return true;
  };
  auto record = [&](Node* application, Node* value) {
    RIDAZ_LOG(LogLevel::DEBUG) << "Assigning " << print_expression{application} << " := "
                               << print_expression{value};
    pending.emplace(application, value);
  };
  // A plan that reads a value a constant does not have is invalid: the
  // expression is marked, and the replay stops at the next test.
  bool reads_no_value = false;
  auto no_value = [&](Node* expression, Node* v) {
    Node* missing = constant_without_value(f, v);
    if (missing == nullptr) refuse_non_constant(expression, v);
    reject(print_expression{expression}, " reads ", print_expression{missing},
           ", which has no value!");
    reads_no_value = true;
  };
  auto condition_value = [&](Node* condition) {
    Node* v = evaluate(condition);
    if (!f.is_boolean_constant(v)) {
      no_value(condition, v);
      return false;
    }
    return f.get_boolean_constant(v);
  };

  // The effects of an instant are visible only once the clock moves past it.
  auto settle = [&] {
    if (pending.empty()) return;
    for (auto const& p : pending) state[p.first] = p.second;
    evaluate.clear_memoization();
    pending.clear();
  };
  // The state that the happening at `h` leaves holds until the next one, at
  // `next` (none when `last`). A window open at `h` that goes on past it
  // sees that state over a stretch that no happening reads (one inside
  // reads the state before its own effects): a condition over the window
  // must hold there, or a change inside it, or at its start, would go
  // unseen; a contains window whose end lies in the stretch is met if its
  // condition holds there. A happening at the window's end leaves a
  // stretch outside it. False when a condition fails, or reads a value
  // nobody gives.
  auto read_after = [&](rational const& h, rational const& next, bool last) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
      Event const& w = *open[i];
      if (!w.is_contains && h < w.end && !condition_value(w.expression)) {
        if (!reads_no_value) {
          reject("Durative Condition ", print_expression{w.expression}, " is violated at time ",
                 w.end);
        }
        return false;
      }
      if (w.is_contains && h < w.end && (last || w.end < next) &&
          condition_value(w.expression)) {
        if (last) {
          RIDAZ_LOG(LogLevel::DEBUG) << "Contains condition " << print_expression{w.expression}
                                     << " satisfied after the last event";
        } else {
          RIDAZ_LOG(LogLevel::DEBUG) << "Contains condition " << print_expression{w.expression}
                                     << " satisfied after the happening at " << h;
        }
        continue;
      }
      if (reads_no_value) return false;
      open[kept++] = open[i];
    }
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(kept), open.end());
    return true;
  };

  for (Event const* event : events) {
    Event const& e = *event;
    const rational& t = e.time;
    if (t != now) {
      settle();
      if (!read_after(now, t, false)) return false;
      now = t;
    }
    RIDAZ_LOG(LogLevel::DEBUG) << "Simulation Time: " << t;
    if (Log::reporting_level_ >= LogLevel::TRACE) {
      for (auto const& entry : state) {
        RIDAZ_LOG(LogLevel::TRACE) << "Current State:";
        RIDAZ_LOG(LogLevel::TRACE) << print_expression{entry.first} << " := "
                                   << print_expression{entry.second};
      }
    }

    if (!e.is_effect) {
      if (e.time == e.end && !e.is_contains) {
        if (!condition_value(e.expression)) {
          reject("Condition ", print_expression{e.expression}, " is violated!");
          return false;
        }
      } else {
        open.push_back(event);
      }
    } else if (e.simulated_effect) {
      model::SimulatedEffectImpl const& effect = *e.simulated_effect;
      SearchState view(index.size(), 0);
      for (auto const& entry : state) view.set_value(index, entry.first, entry.second);
      const std::vector<Node*> values = effect.function(&view, index, {});
      if (values.size() != effect.fluents.size()) {
        throw InternalError("Simulated effect returned " + std::to_string(values.size()) +
                            " values for " + std::to_string(effect.fluents.size()) + " fluents");
      }
      for (std::size_t i = 0; i < values.size(); ++i) {
        Node* application = ground(effect.fluents[i]);
        if (!check_domain(f, values[i], f.get_fluent_from_reference(application)->type())) {
          reject("Simulated value ", print_expression{values[i]}, " of ",
                 print_expression{application}, " is out of bounds!");
          return false;
        }
        if (double_effect(application)) return false;
        record(application, values[i]);
      }
    } else {
      Node* application = ground(e.fluent);
      if (double_effect(application)) return false;
      Node* v = evaluate(e.expression);
      if (!f.is_constant(v) && !f.is_instance_reference(v)) {
        no_value(e.expression, v);
        return false;
      }
      record(application, v);
    }

    // Windows are tested at every event inside them; one that excludes its
    // start is not tested at an event at its start.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
      Event const& w = *open[i];
      bool keep = true;
      if (t > w.end) {
        if (w.is_contains) {
          reject("Contains condition ", print_expression{w.expression}, " is violated!");
          return false;
        }
        keep = false;
      } else if (w.start_included || w.time < t) {
        const bool holds = condition_value(w.expression);
        if (reads_no_value) return false;
        if (w.is_contains) {
          if (holds) {
            RIDAZ_LOG(LogLevel::DEBUG) << "Contains condition " << print_expression{w.expression}
                                       << " satisfied at time " << t;
            keep = false;
          }
        } else if (!holds) {
          reject("Durative Condition ", print_expression{w.expression}, " is violated at time ",
                 w.end);
          return false;
        }
      }
      if (keep) open[kept++] = open[i];
    }
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(kept), open.end());
  }
  // After the last happening the state stays as its effects leave it.
  settle();
  if (!read_after(now, now, true)) return false;
  for (Event const* w : open) {
    if (!w->is_contains) continue;
    reject("Contains condition ", print_expression{w->expression}, " is violated!");
    return false;
  }
  return true;
}

}  // namespace ridaz
