#include "planners/classical/zovezud/zovezud_planner.hpp"

#include "compilers/grounding/effect.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/free_var_params_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/grounding/static_facts.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "model/objects/action.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/to_dnf.hpp"
#include "model/walkers/to_nnf.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/h_add.hpp"
#include "planners/classical/end_conditions.hpp"
#include "planners/classical/fact_layers.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/classical/h_ff.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/classical/problem_with_actions.hpp"
#include "planners/classical/unsupported_features.hpp"
#include "planners/classical/unvalued_fluents.hpp"
#include "planners/classical/zovezud/h_landmarks.hpp"
#include "planners/classical/zovezud/h_max.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace zovezud {

namespace {

[[noreturn]] void refuse_timed_initial_effects() {
  throw InternalError("Search planner does not support TILs!");
}

// An effect of the problem at the end of the plan happens after the goals
// read the state there, and after every step: no state of the search has
// it, nor any condition the plan must meet.
bool at_plan_end(model::ExpressionFactory& f, Effect const& effect) {
  return model::is_end_point(f, effect.time);
}

}  // namespace

ZOvezudPlanner::ZOvezudPlanner(Environment& env,
                               std::shared_ptr<model::ProblemInstanceImpl> problem,
                               unsigned long width, HeuristicFunction heuristic,
                               bool static_pruning)
    : Planner(env, problem), given_(std::move(problem)), width_(width) {
  // A misspelt heuristic is refused before any compiler runs. With a
  // heuristic function the option plays no part, so it is not judged.
  std::string const heuristic_name =
      heuristic ? std::string() : env.configuration.get_choice("zovezud-heuristic");
  refuse_conditions_before_the_end(env.expression_factory, *this->problem);
  compile(static_cast<bool>(heuristic), static_pruning);
  leave_out_actions_that_are_never_steps();
  if (this->problem->has_continuous_change()) {
    throw InternalError("Continuous change is not supported!");
  }
  if (this->problem->has_processes()) throw InternalError("Processes are not supported!");
  collect_goals_and_landmarks();
  number_state_variables();
  settle_fluents_without_initial_value();
  durations_ = StepDurations(env.expression_factory, *this->problem);
  prepare_condition_tests();
  choose_heuristic(std::move(heuristic), heuristic_name);
  prepare_slot_tests();
}

ZOvezudPlanner::~ZOvezudPlanner() {
  states_.clear();
  heuristic_.reset();
}

std::string ZOvezudPlanner::name() const { return "ZOvezud"; }

void ZOvezudPlanner::compile(bool custom_heuristic, bool static_pruning) {
  // Said in the user's terms before the compilers, and the classical
  // actions, meet them in theirs.
  refuse_metrics("ZOvezud", *problem);
  refuse_increments(env.expression_factory, *problem);
  refuse_durations_given_by_conditions("ZOvezud", env.expression_factory, *problem);
  for (auto const& entry : problem->user_types) {
    model::UserTypeImpl const& user_type = *entry.second;
    if (user_type.actions.empty() && user_type.user_types.empty() && user_type.fluents.empty()) {
      continue;
    }
    if (custom_heuristic) {
      throw InternalError("Custom heuristic is not supported in non-flat problems!");
    }
    apply_compiler<model::Flattener>();
    break;
  }
  if (problem->has_forall()) apply_compiler<model::ForallCompiler>();
  apply_compiler<model::FreeVarParamsCompiler>();
  if (problem->has_temporal_uncertainty()) apply_compiler<model::TemporalUncertaintyCompiler>();
  if (!problem->is_ground(true)) {
    apply_compiler<model::Grounder>(false, true,
                                    static_pruning ? model::Grounder::StaticPruning::ANY_CONDITION
                                                   : model::Grounder::StaticPruning::NONE);
  }
  if (problem->has_sets()) {
    if (custom_heuristic) {
      throw InternalError("Custom heuristic is not supported in problems with sets!");
    }
    apply_compiler<model::SetCompiler>();
  }
}

void ZOvezudPlanner::leave_out_actions_that_are_never_steps() {
  std::vector<std::shared_ptr<model::ActionImpl>> kept;
  kept.reserve(problem->actions.size());
  for (auto const& entry : problem->actions) {
    if (!StepDurations::never_a_step(env.expression_factory, *entry.second)) {
      kept.push_back(entry.second);
    }
  }
  if (kept.size() == problem->actions.size()) return;
  problem = problem_with_actions(*env.model_factory, *problem, kept);
}

void ZOvezudPlanner::collect_goals_and_landmarks() {
  model::ExpressionFactory& f = env.expression_factory;
  model::ToNNF to_nnf(env);
  model::ExpressionSimplifier simplify(env);
  for (Node* e : problem->expressions) {
    if (!is_problem_condition(f, e) || !f.is_temporal_expression(e)) continue;
    Node* interval = e->child(0);
    if (f.is_point_interval(interval) && model::is_end_point(f, interval->child(0))) {
      goals_.push_back(simplify(to_nnf(e->child(1))));
    }
    if (f.is_contains(interval)) landmarks_.push_back(e->child(1));
  }
}

void ZOvezudPlanner::number_state_variables() {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplify(env);
  std::vector<Node*> arguments;
  for (Node* e : problem->expressions) {
    std::shared_ptr<Effect> effect = get_effect(f, e, nullptr);
    if (!effect || at_plan_end(f, *effect)) continue;
    // An assignment at time 0 is an initial value like one at the start.
    if (!model::is_initial_value_time(f, effect->time)) {
      refuse_timed_initial_effects();
    }
    arguments.clear();
    for (Node* argument : effect->arguments) arguments.push_back(simplify(argument));
    Node* reference = f.make_fluent_reference(effect->fluent, arguments);
    interpretation_.emplace(reference, interpretation_.size());
  }
}

void ZOvezudPlanner::settle_fluents_without_initial_value() {
  UnvaluedFluents const unvalued(
      env, *problem, [this](Node* reference) { return interpretation_.count(reference) != 0; });
  if (unvalued.none()) return;
  // The search works on the actions that may apply, over states that hold
  // a placeholder for what only they assign; the plan's steps are the
  // same actions, and the placeholders stay out of its post-conditions.
  std::unordered_set<model::ActionImpl const*> left_out = unvalued.never_opening();
  left_out.insert(unvalued.reading_no_value().begin(), unvalued.reading_no_value().end());
  problem = unvalued.searched_problem(left_out);
  interpretation_.clear();
  number_state_variables();
  unstated_.insert(unvalued.only_assigned().begin(), unvalued.only_assigned().end());
}

void ZOvezudPlanner::choose_heuristic(HeuristicFunction function, std::string const& name) {
  actions_.reserve(problem->actions.size());
  for (auto const& entry : problem->actions) add_views(entry.second, actions_);
  if (function) {
    heuristic_ = std::make_shared<HCustom>(env, interpretation_, std::move(function));
    return;
  }
  if (name == "hmax") {
    keep_fired_actions();
    heuristic_ = std::make_shared<HMax>(env, interpretation_, goals_, landmarks_, actions_);
    return;
  }
  if (name == "blind") return;
  if (name != "hadd" && name != "hff" && name != "hlandmarks") {
    throw InternalError("Heuristic not implemented!");
  }

  model::ToDNF to_dnf(env);
  ClassicalAction::Dnf const goal_dnf = to_dnf(env.expression_factory.make_and(goals_));
  if (name == "hlandmarks") {
    heuristic_ = std::make_shared<HLandmarks>(env, interpretation_, goal_dnf, actions_,
                                              initial_state().release());
    return;
  }
  // The relaxation takes the full list: prune_actions makes the planner's
  // own, shorter one.
  std::shared_ptr<ridaz::HAdd> relaxation;
  if (name == "hadd") {
    relaxation =
        std::make_shared<ridaz::HAdd>(env, interpretation_, goal_dnf, std::move(actions_));
  } else {
    relaxation = std::make_shared<ridaz::HFF>(env, interpretation_, goal_dnf, std::move(actions_));
  }
  heuristic_ = relaxation;
  prune_actions(*relaxation);
}

void ZOvezudPlanner::prune_actions(ridaz::HAdd& relaxation) {
  // The successor generator keeps what the relaxation can reach and needs;
  // the relaxation itself keeps costing every reachable action, useful or
  // not, since the others still bring predicates to its estimates.
  std::unique_ptr<SearchState> initial = initial_state();
  relaxation(*initial, true);
  ridaz::HAdd::ActionSet const& reachable = relaxation.reachable();
  ridaz::HAdd::ActionSet const useful = relaxation.useful_actions();
  relaxation.restrict_to_reachable();
  // Where the search's view may differ from the validator, what it does not
  // read (a window's condition, which is no goal of the relaxation, a
  // condition at a bare time) may need an action that looks useless: the
  // search goes on past a plan that the replay rejects only with it.
  bool const keep_useless = PlanReplay(env, given_, name()).step_view_may_differ();
  actions_.clear();
  for (auto const& entry : problem->actions) {
    if ((keep_useless || useful.count(entry.second) != 0) &&
        reachable.count(entry.second) != 0) {
      add_views(entry.second, actions_);
    }
  }
}

void ZOvezudPlanner::add_views(std::shared_ptr<model::ActionImpl> const& action,
                               std::vector<ClassicalAction>& views) const {
  views.emplace_back(problem, action);
  Node* duration = durations_.read_duration(action.get());
  if (duration == nullptr || !durations_.may_last_zero(action.get())) return;
  // A duration read from the state may come to 0, and a step of 0 is one
  // instant: where it reads or gives otherwise than a longer step, each
  // kind of step has a view of its own, which tests the duration.
  model::ExpressionFactory& f = env.expression_factory;
  Node* zero = f.make_integer_constant(integer(0));
  ClassicalAction::Reader reader;
  ClassicalAction::Steps const of_zero{true, f.make_le(duration, zero)};
  ClassicalAction instant(problem, action, reader, &of_zero);
  ClassicalAction const& any = views.back();
  std::vector<Node*> const& conditions = instant.conditions();
  bool same = conditions.size() == any.conditions().size() + 1 &&
              std::equal(any.conditions().begin(), any.conditions().end(), conditions.begin());
  for (auto const& entry : any.effects()) {
    same = same && instant.effects().at(entry.first)->value == entry.second->value;
  }
  if (same) return;
  ClassicalAction::Steps const longer{false, f.make_gt(duration, zero)};
  views.back() = ClassicalAction(problem, action, reader, &longer);
  views.push_back(std::move(instant));
}

void ZOvezudPlanner::keep_fired_actions() {
  std::unique_ptr<FactLayers> layers = FactLayers::make(env, interpretation_, goals_, actions_);
  if (!layers) return;
  std::vector<char> const fired = layers->fired_from(*initial_state());
  std::vector<ClassicalAction> kept;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (fired[i]) kept.push_back(std::move(actions_[i]));
  }
  actions_ = std::move(kept);
}

void ZOvezudPlanner::prepare_slot_tests() {
  generator_ = std::make_unique<SuccessorGenerator>(env, interpretation_, actions_);
}

void ZOvezudPlanner::prepare_condition_tests() {
  model::ExpressionFactory& f = env.expression_factory;
  auto tests_of = [&](std::vector<Node*> const& conditions) {
    std::vector<std::unique_ptr<std::vector<SlotTest>>> all;
    for (Node* condition : conditions) {
      auto tests = std::make_unique<std::vector<SlotTest>>();
      if (!make_conjunction_tests(f, interpretation_, condition, *tests)) tests.reset();
      all.push_back(std::move(tests));
    }
    return all;
  };
  goal_tests_ = tests_of(goals_);
  landmark_tests_ = tests_of(landmarks_);
}

std::unique_ptr<SearchState> ZOvezudPlanner::initial_state() {
  model::ExpressionFactory& f = env.expression_factory;
  auto state = std::make_unique<SearchState>(interpretation_.size());
  ExpressionEvaluator evaluator(env, interpretation_, *state);
  std::vector<Node*> arguments;
  for (Node* e : problem->expressions) {
    std::shared_ptr<Effect> effect = get_effect(f, e, nullptr);
    if (!effect || at_plan_end(f, *effect)) continue;
    if (!model::is_initial_value_time(f, effect->time)) {
      refuse_timed_initial_effects();
    }
    arguments.clear();
    for (Node* argument : effect->arguments) arguments.push_back(evaluator(argument));
    Node* reference = f.make_fluent_reference(effect->fluent, arguments);
    Node* value = evaluator(effect->value);
    // Of two initial values of one fluent the later one stands; values read
    // after the change must see it, so the evaluator forgets what it read.
    auto slot = interpretation_.find(reference);
    bool const reassigned = slot != interpretation_.end() && state->value(slot->second) != nullptr;
    state->override_value(interpretation_, reference, value);
    if (reassigned) evaluator.clear_memoization();
  }
  // The search keeps many states: the values no action changes are kept
  // once, the others as short codes.
  if (!layout_) {
    layout_ = SearchStateLayout::for_problem(f, *problem, interpretation_, *state,
                                             model::StaticFacts::assigned_fluents(f, *problem));
  }
  state->store_by(layout_);
  LazyEvaluator lazy(env, interpretation_, *state);
  record_landmarks(*state, lazy);
  state->set_achieved_goals(count_achieved_goals(*state, lazy));
  state->set_g(0.0);
  if (width_ > 0 &&
      !env.configuration.get_boolean_value("iw-disable-tuple-computation-in-initial-states")) {
    add_all_tuple_combinations(state.get(), width_, 0, nullptr);
  }
  return state;
}

bool ZOvezudPlanner::holds(Node* condition, std::vector<SlotTest> const* tests,
                           SearchState const& state, LazyEvaluator& evaluator) const {
  if (tests != nullptr) {
    Verdict const verdict = judge_all(*tests, state.view());
    if (verdict != Verdict::UNDECIDED) return verdict == Verdict::HOLDS;
  }
  return (*evaluator)(condition) == env.expression_factory.make_boolean_constant(true);
}

void ZOvezudPlanner::record_landmarks(SearchState& state, LazyEvaluator& evaluator) const {
  for (unsigned long i = 0; i < landmarks_.size(); ++i) {
    if (holds(landmarks_[i], landmark_tests_[i].get(), state, evaluator)) {
      state.set_landmark_achieved(i);
    }
  }
}

unsigned long ZOvezudPlanner::count_achieved_goals(SearchState const& state,
                                                   LazyEvaluator& evaluator) const {
  unsigned long count = 0;
  for (unsigned long i = 0; i < goals_.size(); ++i) {
    if (holds(goals_[i], goal_tests_[i].get(), state, evaluator)) ++count;
  }
  return count;
}

void ZOvezudPlanner::reset_novelty_table() { novelty_.clear(); }

void ZOvezudPlanner::set_width(unsigned long width) {
  width_ = width;
  novelty_.clear();
}

bool ZOvezudPlanner::add_all_tuple_combinations(SearchState* state, unsigned long k,
                                                unsigned long slot, Node* value) {
  if (value == nullptr) return novelty_.record_all(values_of(*state), k);
  return novelty_.record_pair(values_of(*state), k, slot, value);
}

std::vector<Node*> const& ZOvezudPlanner::values_of(SearchState const& state) {
  values_.resize(state.size());
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = state.value(i);
  return values_;
}

}  // namespace zovezud
}  // namespace ridaz
