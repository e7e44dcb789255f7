/*
 * Removes uncertain durations by planning for the longest one while keeping track of the earliest
 * possible end. Each fluent that an uncertain action assigns at its end gets a copy, the sigma
 * fluent, which takes the new value at the earliest end while the original takes it at the latest.
 * Conditions on such fluents are repeated for the copies, so a plan has to work with either value.
 * A Run creates the sigma fluents first, then rewrites actions and problem expressions. The tables
 * it fills let the mapping methods recover source actions and drop the sigma fluents from
 * post-conditions.
 */
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"

#include <utility>

#include "compilers/action_cost_table.hpp"
#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/fresh_action_name.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/free_vars.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeMap = std::unordered_map<Node*, Node*>;
using NodeSet = std::unordered_set<Node*>;
using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

const char* const kUnknownAction =
    "Found an action that is unknown to the temporal uncertainty compiler!";
// The forward mapping names no compiler in its text.
const char* const kUnknownForwardAction = "Found an action that is unknown to the compiler!";
const char* const kUnknownPlanKind =
    "Unknown plan kind to be converted by the temporal uncertainty compiler";

// Used for an end assignment whose target is no fluent application and for one that lacks a value,
// as neither can be given a sigma counterpart.
[[noreturn]] void refuse_assignment_target() {
  throw InternalError("Found an an assignemnt with no fluent on the LHS");
}

// The bounds of a duration interval; a point interval has one bound, which
// serves as both.
Node* lower_bound(Node* interval) { return interval->child(0); }
Node* upper_bound(Node* interval) {
  return interval->num_children > 1 ? interval->child(1) : interval->child(0);
}

// `e` and every expression obtained from it by re-heading the applications
// of any subset of the fluents of `head_map` (argument-less application of a
// fluent -> that of its image). Equal variants are one node, so a fluent
// that does not occur in `e` adds nothing.
NodeSet expand_condition(Environment& env, Node* e, NodeMap& head_map) {
  // Each fluent can double the set, so k occurring fluents give up to 2^k variants. With f and g
  // both in e, the set grows from {e} to {e, e with f_sigma}, and then to four expressions, the
  // last one having both replaced.
  NodeSet result{e};
  const NodeMap no_nodes;
  std::vector<Node*> rewritten;
  for (const auto& entry : head_map) {
    ExpressionSubstituter substitute(env, no_nodes, NodeMap{entry}, false);
    rewritten.clear();
    // The variants are gathered in a separate vector because inserting into the set during the
    // loop could rehash it and invalidate the iteration.
    for (Node* x : result) rewritten.push_back(substitute(x));
    result.insert(rewritten.begin(), rewritten.end());
  }
  return result;
}

}  // namespace

// The working state of one do_computation.
class TemporalUncertaintyCompiler::Run {
 public:
  explicit Run(TemporalUncertaintyCompiler& compiler)
      : tu_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        contains_end_(env_, END_ANCHOR),
        contains_assign_(env_, ASSIGN),
        contains_in_assign_(env_, IN_ASSIGN),
        free_vars_(env_) {}

  std::shared_ptr<ProblemInstanceImpl> compile() {
    RIDAZ_LOG(LogLevel::DEBUG) << "Temporal uncertainty compiler started!";
    // The source fluents claim their names first, so that a sigma fluent has to give way to them
    // and not the other way round.
    for (const auto& entry : source_.fluents) tu_.get_fluent_fresh_name(entry.second, false);
    // A sigma fluent must not take the name of any other declaration either.
    const std::unordered_set<std::string> declared = problem_names(source_);
    tu_.used_names.insert(declared.begin(), declared.end());

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Create the sigma fluents";
    // This has to run before any expression is rewritten: the variants and the end assignments
    // look up sigma_heads_, which is filled here.
    make_sigma_fluents();

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the top-level instances, fluents and constants";
    for (const auto& entry : source_.fluents) fluents_.push_back(entry.second);
    const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source_.constants);
    const std::vector<std::shared_ptr<InstanceImpl>> instances =
        mapped_values(source_.all_instances());

    require_flat_problem(
        source_, "The compile away uncertainty phase can be only applied to flattened models!");
    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the user types";
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);

    ActionCostTable costs(source_.metrics());

    RIDAZ_LOG(LogLevel::DEBUG)
        << "--> Re-introduce the actions compiling away the temporal uncertainty";
    std::vector<std::shared_ptr<ActionImpl>> actions;
    // Compiling an action also adds its cost to the table, so the cost metric can be rebuilt only
    // after this loop.
    for (const auto& entry : source_.actions) actions.push_back(compile_action(entry.second, costs));
    std::vector<std::shared_ptr<PlanQualityMetric>> metrics = costs.other_metrics();
    if (costs) metrics.push_back(costs.rebuilt_metric());

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce all the expressions";
    std::vector<Node*> expressions;
    for (Node* g : source_.expressions) {
      // What a problem expression says about f is also said about f_sigma: a goal f(x) yields both
      // f(x) and f_sigma(x). An expression without such fluents is passed on as its single
      // variant.
      NodeMap heads = sigma_heads(g);
      for (Node* variant : expand_condition(env_, g, heads)) expressions.push_back(variant);
    }
    std::vector<std::pair<Node*, Node*>> orderings(source_.labels_orderings().begin(),
                                                   source_.labels_orderings().end());

    auto result = mf_.make_problem_instance(actions, fluents_, constants, instances, user_types,
                                            expressions, orderings, metrics,
                                            source_.interference_rule());
    RIDAZ_LOG(LogLevel::DEBUG) << "Temporal uncertainty compiling completed!";
    return result;
  }

 private:
  // An assignment timed at a point defined from the action's end.
  bool is_end_assignment(Node* e) const {
    return f_.is_temporal_expression(e) && contains_end_(e->child(0)) &&
           contains_assign_(e->child(1));
  }

  void make_sigma_fluents() {
    for (const auto& entry : source_.actions) {
      const ActionImpl& action = *entry.second;
      // compile_action asks the same question with the same argument. The two must agree, so that
      // a fluent assigned at the end of an uncertain action has its sigma head by the time that
      // action is rewritten.
      if (!action.is_temporally_uncertain(true)) continue;
      for (Node* e : action.expressions) {
        if (!is_end_assignment(e)) continue;
        Node* target = e->child(1)->child(0);
        if (!f_.is_fluent_reference(target)) refuse_assignment_target();
        std::shared_ptr<FluentImpl> fluent = f_.get_fluent_from_reference(target);
        // One sigma fluent serves a source fluent, however many actions or assignments set it.
        if (tu_.fluent_to_sigma.count(fluent) != 0) continue;
        ParameterList parameters;
        // Type and parameters match the source fluent, so replacing the head of an application
        // leaves its arguments valid.
        for (const auto& p : fluent->parameters()) {
          parameters.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
        }
        auto sigma = mf_.make_fluent(tu_.get_fluent_fresh_name(fluent, true), fluent->type(), {},
                                     parameters);
        fluents_.push_back(sigma);
        tu_.sigma_fluents.insert(sigma);
        tu_.fluent_to_sigma[fluent] = sigma;
        // The argument-less applications stand for the fluents themselves, which lets a single
        // entry cover f(a), f(b) and any other application of f.
        sigma_heads_[f_.make_fluent_reference(fluent, {})] = f_.make_fluent_reference(sigma, {});
      }
    }
  }

  // The heads to re-head in the variants of `e`: those of its fluents that
  // have sigma copies.
  NodeMap sigma_heads(Node* e) {
    NodeMap heads;
    // When no sigma fluent exists, the search for fluents in the expression is skipped.
    if (sigma_heads_.empty()) return heads;
    for (Node* application : free_vars_(e)) {
      // The arguments are dropped before the lookup, because the keys of sigma_heads_ have none.
      auto found = sigma_heads_.find(
          f_.make_fluent_reference(f_.get_fluent_from_reference(application), {}));
      if (found != sigma_heads_.end()) heads.insert(*found);
    }
    return heads;
  }

  // The interval of an interval assignment standing alone or as the timed
  // part of a temporal expression, with the action's new parameters; null
  // for any other expression.
  Node* duration_interval(Node* e, const BorrowedMapSubstituter& rename) const {
    // The bounds returned already name the new parameters. The interval is the second child of the
    // assignment, so an assignment with fewer than two children yields null as well.
    Node* assignment = nullptr;
    if (f_.is_in_assign(e)) {
      assignment = rename(e);
    } else if (f_.is_temporal_expression(e) && f_.is_in_assign(rename(e->child(1)))) {
      assignment = rename(e->child(1));
    }
    return assignment != nullptr && assignment->num_children > 1 ? assignment->child(1) : nullptr;
  }

  std::shared_ptr<ActionImpl> compile_action(const std::shared_ptr<ActionImpl>& action,
                                             ActionCostTable& costs) {
    if (!action->simulated_effects().empty()) {
      throw InternalError(
          "Temporal uncertainty compiler cannot be applied to problem with simulated effects");
    }
    ParameterList parameters;
    NodeMap renamed;
    for (const auto& p : action->parameters()) {
      parameters.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
      // Both the body and the cost are moved onto the new parameters through this map, keyed by
      // the references to the source parameters.
      renamed[f_.make_parameter_reference(p)] = f_.make_parameter_reference(parameters.back());
    }
    BorrowedMapSubstituter rename(env_, renamed, no_maps_);

    const bool uncertain = action->is_temporally_uncertain(true);
    Node* end = f_.make_end_anchor();
    Node* end_time = end;
    Node* uncertain_interval = nullptr;
    if (uncertain) {
      for (Node* e : action->expressions) {
        if (!contains_in_assign_(e)) continue;
        // If several expressions carry an interval, the last one found is used.
        if (Node* interval = duration_interval(e, rename)) uncertain_interval = interval;
      }
      // The uncertainty test found an interval of one of these shapes.
      end_time = f_.make_plus(f_.make_start_anchor(), lower_bound(uncertain_interval));
    }
    BorrowedMapSubstituter to_sigma(env_, no_maps_, sigma_heads_);
    // Replaces the end anchor wherever it occurs, so an offset is kept: end + 2 becomes (start +
    // 3) + 2 for a shortest duration of 3.
    const NodeMap end_moved{{end, end_time}};
    BorrowedMapSubstituter move_end(env_, end_moved, no_maps_);

    std::vector<Node*> body;
    for (Node* e : action->expressions) {
      if (contains_in_assign_(e)) {
        if (uncertain) {
          // The action is planned with its longest duration, so the real end can come anywhere
          // between end_time and the planned end.
          body.push_back(
              f_.make_assign(f_.make_duration_anchor(), upper_bound(uncertain_interval)));
        } else if (Node* interval = duration_interval(e, rename)) {
          // A duration with one possible value becomes a plain assignment: [4, 4] gives duration
          // := 4. The bounds are compared as nodes, and equal expressions are one node.
          if (lower_bound(interval) == upper_bound(interval)) {
            body.push_back(f_.make_assign(f_.make_duration_anchor(), lower_bound(interval)));
          }
        } else {
          // An interval assignment nested deeper gives no duration to fix;
          // it is kept for the later stages to judge.
          body.push_back(rename(e));
        }
      } else if (uncertain && is_end_assignment(e)) {
        // An end assignment turns into three expressions. For a duration in [3, 5] and [end] f :=
        // v, they are f_sigma := v at start + 3, the original f := v at the end, and the condition
        // f_sigma == v over (start + 3, end]. The condition rules out that something else changes
        // f_sigma while the action may already have ended.
        Node* timed = e->child(1);
        if (timed->num_children < 2) refuse_assignment_target();
        Node* target = timed->child(0);
        Node* value = timed->child(1);
        // The whole expression is re-headed here, so the fluents read by the value become sigma
        // fluents too, not just the target.
        body.push_back(rename(to_sigma(move_end(e))));
        body.push_back(rename(e));
        // The interval is open on the left because f_sigma takes its value at that very point and
        // can be relied on only after it.
        body.push_back(f_.make_temporal_expression(
            f_.make_left_open_interval(rename(end_time), end),
            rename(f_.make_equals(to_sigma(target), value))));
      } else {
        // The heads can be taken from the source form of e: renaming parameters changes no fluent,
        // so they fit the renamed expression as well.
        NodeMap heads = sigma_heads(e);
        for (Node* variant : expand_condition(env_, rename(e), heads)) body.push_back(variant);
      }
    }

    std::shared_ptr<ActionImpl> compiled =
        mf_.make_action(action->name(), {}, action->is_process(), parameters, body, {});
    tu_.input_to_new_action[action] = compiled;
    // The flag is stored with the source action because map_back needs it to decide whether the
    // step has a duration of its own.
    tu_.new_to_input_action[compiled] = {action, uncertain};
    // The cost names the new parameters, as the body does.
    if (costs) costs.add(compiled, rename(costs.cost_of(action)));
    return compiled;
  }

  TemporalUncertaintyCompiler& tu_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  CheckContainsWalker contains_end_;
  CheckContainsWalker contains_assign_;
  CheckContainsWalker contains_in_assign_;
  ExpressionFreeVars free_vars_;
  // Empty map for whichever side of a substituter has nothing to replace.
  const NodeMap no_maps_;
  // Argument-less application of a fluent -> that of its sigma fluent, filled by
  // make_sigma_fluents and read-only from then on.
  NodeMap sigma_heads_;
  // Fluents of the result: the sigma fluents come first, then the source ones are appended.
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
};

TemporalUncertaintyCompiler::TemporalUncertaintyCompiler(
    const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

TemporalUncertaintyCompiler::~TemporalUncertaintyCompiler() = default;

void TemporalUncertaintyCompiler::do_computation() { result_problem = Run(*this).compile(); }

const std::string& TemporalUncertaintyCompiler::get_fluent_fresh_name(
    const std::shared_ptr<FluentImpl>& fluent, bool sigma) {
  // The base name is used when it is free, otherwise a number is appended. If f_sigma is taken and
  // the counter stands at 2, f_sigma2 is tried, then f_sigma3, until one is unused. The counter is
  // kept between calls, so a later clash continues from there.
  const std::string base = sigma ? fluent->name() + "_sigma" : fluent->name();
  auto inserted = used_names.insert(base);
  if (inserted.second) return *inserted.first;
  std::string candidate = base + std::to_string(name_counter);
  while (used_names.count(candidate) != 0) {
    ++name_counter;
    candidate = base + std::to_string(name_counter);
  }
  // The name is entered into used_names as it is handed out, so no later call can return it again;
  // the reference points at that entry.
  return *used_names.insert(std::move(candidate)).first;
}

// Gives the source action and whether it was uncertain; an action that this compiler did not
// produce raises InternalError.
const std::pair<std::shared_ptr<ActionImpl>, bool>& TemporalUncertaintyCompiler::origin_of(
    const std::shared_ptr<ActionImpl>& action) const {
  auto found = new_to_input_action.find(action);
  if (found == new_to_input_action.end()) throw InternalError(kUnknownAction);
  return found->second;
}

// Sigma fluents do not exist in the source problem, so what a step's post-condition says about
// them is left out: f_sigma(a) == 1 goes, f(a) == 1 stays.
Node* TemporalUncertaintyCompiler::map_post_condition_back(Node* post_condition) const {
  ExpressionFactory& f = source_problem->env.expression_factory;
  // A member that names no fluent (a search's marker that keeps equal
  // states of different steps apart, `(0 == 0)`) is about no sigma fluent
  // and stays; any other member is refused by the fluent lookup unless its
  // first operand is a fluent.
  auto about_input_fluent = [&](Node* member) {
    // For a comparison, the fluent is taken from the first operand; a member without children is
    // looked at itself.
    Node* first = member->num_children > 0 ? member->child(0) : member;
    if (f.is_equals(member) && f.is_constant(first) && member->child(1) == first) return true;
    return sigma_fluents.count(f.get_fluent_from_reference(first)) == 0;
  };
  std::vector<Node*> kept;
  // A post-condition that is not a conjunction is its one member.
  if (!f.is_and(post_condition)) {
    if (about_input_fluent(post_condition)) kept.push_back(post_condition);
  } else {
    for (Node* member : post_condition->children()) {
      if (about_input_fluent(member)) kept.push_back(member);
    }
  }
  return f.make_and(kept);
}

std::shared_ptr<Plan> TemporalUncertaintyCompiler::map_back(std::shared_ptr<Plan> plan) const {
  return map_plan_steps(
      plan,
      [this](const StepImage& step) {
        const auto& origin = origin_of(step.action);
        StepImage image;
        image.action = origin.first;
        image.parameters = step.parameters;
        // An uncertain action's duration was not the planner's choice: its
        // step has none of its own, yet lasts what the plan allowed for it
        // when it is scheduled.
        image.has_duration = !origin.second;
        image.duration = step.duration;
        // map_post_condition_back needs a node, so a step without a post-condition is left without
        // one.
        if (step.post_condition != nullptr) {
          image.post_condition = map_post_condition_back(step.post_condition);
        }
        return image;
      },
      kUnknownPlanKind);
}

BasicTransformer::Step TemporalUncertaintyCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                                             std::shared_ptr<ActionImpl> action,
                                                             std::vector<Node*> parameters) const {
  // The values fit the source action unchanged, since compile_action copies its parameters in
  // order. Whether the action was uncertain has no place in a step of this form.
  return Step(nullptr, origin_of(action).first, std::move(parameters));
}

std::vector<BasicTransformer::CandidateStep> TemporalUncertaintyCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl> action,
    std::vector<Node*> parameters) const {
  // Looks up the compiled action by its source; the values carry over for the same reason as in
  // map_back.
  return forward_candidates(input_to_new_action, action, std::move(parameters));
}

std::shared_ptr<TimeTriggeredPlan> TemporalUncertaintyCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  return map_time_triggered_forward(plan, input_to_new_action, kUnknownForwardAction,
                                    kUnknownPlanKind);
}

}  // namespace model
}  // namespace ridaz
