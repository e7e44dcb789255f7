/*
 * Compiles away statements that ask for a condition to hold at some moment within a window. Each
 * becomes a pair of boolean flags and a generated action: one flag is true while the window is
 * open, the other records that the action has run, and the result requires the second at the end.
 * Labels and label orderings are translated into those goal flags, so other statements can still
 * refer to them. On the way back, map_back removes the generated steps and the post-conditions
 * about the flags. Source actions enter the result unchanged, which the forward mapping relies on.
 */
#include "compilers/features/contains_compiler.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/fresh_action_name.hpp"
#include "compilers/plan_rewriting.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the transformer";
const char* const kUnknownAction = "Found an action that is unknown to the transformer!";

}  // namespace

// The working state of one do_computation.
class ContainsCompiler::Run {
 public:
  explicit Run(ContainsCompiler& compiler)
      : compiler_(compiler),
        source_(*compiler.source_problem),
        f_(source_.env.expression_factory),
        mf_(*source_.env.model_factory) {}

  // The order matters in three places: flags exist for every statement before the first gadget,
  // gadgets fill the label tables before any label bound is rewritten, and the orderings are
  // translated last, from those same tables.
  std::shared_ptr<ProblemInstanceImpl> compile() {
    taken_names_ = problem_names(source_);
    for (Node* e : source_.expressions) {
      if (is_contains_statement(e)) statements_.push_back(e);
    }
    // Made for all statements up front because a gadget may need the goal flag of a statement with
    // a higher number, when an ordering puts that one first.
    make_fluents();
    for (std::size_t n = 0; n < statements_.size(); ++n) make_gadget(n);
    // A second pass, since a statement may refer to the label of a contains statement that comes
    // after it.
    for (Node* e : source_.expressions) {
      if (!is_contains_statement(e)) expressions_.push_back(rewrite_label_bounds(e));
    }

    for (const auto& entry : source_.fluents) fluents_.push_back(entry.second);
    // The same action objects are passed on, not copies, so steps of these actions need no
    // translation in either direction.
    for (const auto& entry : source_.actions) actions_.push_back(entry.second);
    const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source_.constants);
    const std::vector<std::shared_ptr<InstanceImpl>> instances =
        mapped_values(source_.all_instances());
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);
    std::vector<std::pair<Node*, Node*>> orderings;
    for (const auto& ordering : source_.labels_orderings()) {
      // An ordering between two statements becomes an ordering between their goal flags, found
      // through the statements' labels.
      orderings.emplace_back(goal_of_label(label_of(ordering.first)),
                             goal_of_label(label_of(ordering.second)));
    }
    return mf_.make_problem_instance(actions_, fluents_, constants, instances, user_types,
                                     expressions_, orderings, source_.metrics(),
                                     source_.interference_rule());
  }

 private:
  // A problem-level timed statement over a contains node.
  bool is_contains_statement(Node* e) const {
    return f_.is_temporal_expression(e) && f_.is_contains(e->child(0));
  }

  Node* make_flag(const std::string& name) {
    auto fluent =
        mf_.make_fluent(fresh_name(name, taken_names_), mf_.make_boolean_type(), {}, {});
    fluents_.push_back(fluent);
    Node* reference = f_.make_fluent_reference(fluent, {});
    // The flag has no parameters, so this one reference stands for it everywhere; remembering it
    // lets map_post_condition_back recognize the flag.
    compiler_.generated_fluent_refs.insert(reference);
    return reference;
  }

  void make_fluents() {
    for (std::size_t n = 0; n < statements_.size(); ++n) {
      Node* active = make_flag("__contains_active_" + std::to_string(n));
      Node* goal = make_flag("__contains_goal_" + std::to_string(n));
      flags_.emplace_back(active, goal);
      statement_goal_[statements_[n]] = goal;
    }
  }

  // For a window [3, 7] with condition c, the problem gains: active := true at 3, active := false
  // at 7, both flags false at the start, and goal required at the end. The generated action can
  // then start where active and c hold, and it sets goal.
  void make_gadget(std::size_t n) {
    Node* statement = statements_[n];
    Node* contains = statement->child(0);
    Node* interval = contains->child(0);
    // Both bounds are read below, so an interval with a single point is refused before child(1) is
    // touched.
    if (interval->num_children < 2) {
      InternalError error("A contains statement needs an interval with two bounds: ");
      error << print_expression{statement};
      throw error;
    }
    Node* left = interval->child(0);
    Node* right = interval->child(1);
    Node* condition = statement->child(1);
    Node* active = flags_[n].first;
    Node* goal = flags_[n].second;
    const std::string& label = f_.get_label_from_contains(contains);
    label_goal_[label] = goal;
    statement_label_[statement] = label;

    Node* yes = f_.make_boolean_constant(true);
    Node* no = f_.make_boolean_constant(false);
    Node* start = f_.make_point_interval(f_.make_start_anchor());
    expressions_.push_back(
        f_.make_temporal_expression(f_.make_point_interval(left), f_.make_assign(active, yes)));
    expressions_.push_back(
        f_.make_temporal_expression(f_.make_point_interval(right), f_.make_assign(active, no)));
    // A window opening later than the start is closed until it opens.
    if (!is_initial_value_time(f_, left)) {
      expressions_.push_back(f_.make_temporal_expression(start, f_.make_assign(active, no)));
    }
    expressions_.push_back(f_.make_temporal_expression(start, f_.make_assign(goal, no)));
    // This is a condition, not an assignment. With goal false at the start, a plan can satisfy it
    // only by running the generated action.
    expressions_.push_back(
        f_.make_temporal_expression(f_.make_point_interval(f_.make_end_anchor()), goal));

    // Requiring `not goal` keeps the action from running again once it has succeeded.
    std::vector<Node*> enabling{active, f_.make_not(goal), condition};
    for (const auto& ordering : source_.labels_orderings()) {
      // With the orderings (s0, s2) and (s1, s2), the action of s2 also needs the goals of s0 and
      // s1, so it cannot start before both of their actions have run.
      if (ordering.second == statement) enabling.push_back(goal_of_statement(ordering.first));
    }
    // The conditions are tested and goal is set at the action's start, so that is the moment that
    // has to lie in the window. The duration is fixed at 1 and plays no part in the test.
    std::vector<Node*> body{
        f_.make_temporal_expression(start, f_.make_and(enabling)),
        f_.make_temporal_expression(start, f_.make_assign(goal, yes)),
        f_.make_assign(f_.make_duration_anchor(), f_.make_integer_constant(integer(1)))};
    const std::string& name = fresh_name("__contains_action_" + std::to_string(n), taken_names_);
    auto action = mf_.make_action(name, {}, false, {}, body, {});
    compiler_.generated_actions.insert(action);
    // The assignments to active are the same for open and closed windows, so an open left bound
    // leaves its trace in this set alone.
    if (f_.is_left_open_interval(interval) || f_.is_open_interval(interval)) {
      compiler_.left_open_actions.insert(action);
    }
    actions_.push_back(action);
  }

  // A statement over an interval bounded by labels: the label's start
  // becomes the statement's own bound, and the statement need not hold
  // before the labelled action has run (left) or after it (right).
  Node* rewrite_label_bounds(Node* e) {
    // Statements without a time, with other than two bounds, or without a label bound pass through
    // as the same node.
    if (!f_.is_temporal_expression(e)) return e;
    Node* interval = e->child(0);
    if (interval->num_children != 2) return e;
    Node* left = interval->child(0);
    Node* right = interval->child(1);
    if (!f_.is_label_reference(left) && !f_.is_label_reference(right)) return e;
    // With labels a and b as bounds and condition c, the result is [start, end] (not goal_a or
    // goal_b or c). Before a has run the first part is true, after b has run the second is, so c
    // has to hold just in between. With one label, the other bound is kept as it stands.
    std::vector<Node*> disjuncts;
    if (f_.is_label_reference(left)) {
      disjuncts.push_back(f_.make_not(goal_of_label(f_.get_name_from_label_reference(left))));
      left = f_.make_start_anchor();
    }
    if (f_.is_label_reference(right)) {
      disjuncts.push_back(goal_of_label(f_.get_name_from_label_reference(right)));
      right = f_.make_end_anchor();
    }
    disjuncts.push_back(e->child(1));
    return f_.make_temporal_expression(f_.make_closed_interval(left, right), f_.make_or(disjuncts));
  }

  // Usable while gadgets are still being made, because make_fluents has already filled its table;
  // the two label lookups below are complete only after the last gadget.
  Node* goal_of_statement(Node* statement) const {
    auto found = statement_goal_.find(statement);
    if (found == statement_goal_.end()) {
      InternalError error("A label ordering names no contains statement: ");
      error << print_expression{statement};
      throw error;
    }
    return found->second;
  }
  // Returns a reference into the map, so no copy is made; it stays valid as long as the entry is
  // not erased.
  const std::string& label_of(Node* statement) const {
    auto found = statement_label_.find(statement);
    if (found == statement_label_.end()) {
      InternalError error("A label ordering names no contains statement: ");
      error << print_expression{statement};
      throw error;
    }
    return found->second;
  }
  Node* goal_of_label(const std::string& label) const {
    auto found = label_goal_.find(label);
    if (found == label_goal_.end()) {
      InternalError error("A label reference names no contains statement: ");
      error << label;
      throw error;
    }
    return found->second;
  }

  ContainsCompiler& compiler_;
  const ProblemInstanceImpl& source_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // The position in this list is the statement's number: it indexes flags_ and ends up in the
  // names of the flags and of the action.
  std::vector<Node*> statements_;
  // (active, goal) per statement number.
  std::vector<std::pair<Node*, Node*>> flags_;
  // Keyed by node pointer, so a label ordering has to hold the very node found among the problem's
  // expressions.
  std::unordered_map<Node*, Node*> statement_goal_;
  // Statements without a label share the empty text; the last one wins.
  std::unordered_map<std::string, Node*> label_goal_;
  std::unordered_map<Node*, std::string> statement_label_;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<std::shared_ptr<ActionImpl>> actions_;
  std::vector<Node*> expressions_;
  // The source's names and the new ones: a flag or an action named like a
  // declaration of the problem takes a suffix.
  std::unordered_set<std::string> taken_names_;
};

ContainsCompiler::ContainsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

ContainsCompiler::~ContainsCompiler() = default;

// The generated flags and actions are left in the compiler itself, because the plan mappings need
// them after Run is gone.
void ContainsCompiler::do_computation() { result_problem = Run(*this).compile(); }

Node* ContainsCompiler::map_post_condition_back(Node* post_condition) const {
  return filter_post_condition(source_problem->env.expression_factory, post_condition,
                               [this](Node* member) {
                                 // In a member such as `__contains_goal_0 == true` the flag is the
                                 // first child; a member without children is compared as a whole.
                                 // Either way a match drops the member.
                                 Node* first = member->num_children > 0 ? member->child(0) : member;
                                 return generated_fluent_refs.count(first) == 0;
                               });
}

std::shared_ptr<Plan> ContainsCompiler::map_back(std::shared_ptr<Plan> plan) const {
  // Partial-order steps keep their instance and duration as they are;
  // time-triggered ones lose the instance and always have a duration.
  const bool time_triggered = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan) != nullptr;
  return map_plan_steps(
      plan,
      [this, time_triggered](const StepImage& step) {
        StepImage image = step;
        // Steps of generated actions exist only to set a goal flag and have no counterpart in the
        // source problem. Other steps already carry source actions, so image.action is left alone.
        image.dropped = generated_actions.count(step.action) != 0;
        if (step.post_condition != nullptr) {
          image.post_condition = map_post_condition_back(step.post_condition);
        }
        if (time_triggered) {
          image.instance = nullptr;
          image.has_duration = true;
        }
        return image;
      },
      kUnknownPlanKind);
}

BasicTransformer::Step ContainsCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                                  std::shared_ptr<ActionImpl>,
                                                  std::vector<Node*>) const {
  raise_not_implemented();
}

std::vector<BasicTransformer::CandidateStep> ContainsCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  raise_not_implemented();
}

std::shared_ptr<TimeTriggeredPlan> ContainsCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  if (!plan) throw InternalError(kUnknownPlanKind);
  // A plan of the result must also run every statement's action at a moment
  // of its window where the statement holds: finding one means evaluating
  // the plan, so a problem with statements is refused rather than given a
  // plan that misses its goals.
  if (!generated_actions.empty()) {
    // The set is empty when the problem has no contains statement; the actions are then the
    // source's own and the plan can be carried over step by step.
    throw InternalError(
        "Cannot map a plan forward: it has no steps for the actions of the contains statements");
  }
  const auto& source_actions = source_problem->actions;
  return map_time_triggered_forward(
      plan,
      [&source_actions](const std::shared_ptr<ActionImpl>& action) {
        // The source actions are kept as they are.
        auto found = action ? source_actions.find(action->name()) : source_actions.end();
        // The name lookup alone is not enough: a different action with the same name is refused by
        // the pointer comparison, and so is a null action.
        if (!action || found == source_actions.end() || found->second != action) {
          throw InternalError(kUnknownAction);
        }
        return action;
      },
      kUnknownPlanKind);
}

}  // namespace model
}  // namespace ridaz
