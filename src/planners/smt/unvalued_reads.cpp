// The guards that keep an action from the arguments under which it would
// read a fluent application that never has a value.

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compilers/grounding/grounder.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/classical/initial_values.hpp"
#include "planners/classical/unvalued_fluents.hpp"
#include "planners/smt/smt_planner.hpp"

namespace ridaz {

namespace {

// The fluent applications `n` reads, as written: those of its conditions,
// durations and values, the arguments of its targets, and the targets of
// its increases.
void collect_reads(model::ExpressionFactory& f, Node* n, std::unordered_set<Node*>& reads) {
  if (f.is_assign(n) || f.is_increase(n) || f.is_decrease(n) || f.is_in_assign(n)) {
    Node* target = n->child(0);
    if (f.is_fluent_reference(target)) {
      if (!f.is_assign(n)) reads.insert(target);
      for (Node* argument : target->children()) collect_reads(f, argument, reads);
    } else {
      collect_reads(f, target, reads);
    }
    for (std::size_t k = 1; k < n->num_children; ++k) collect_reads(f, n->child(k), reads);
    return;
  }
  if (f.is_fluent_reference(n)) reads.insert(n);
  for (Node* child : n->children()) collect_reads(f, child, reads);
}

// Whether `read` may name the ground application `never`; the equalities
// of its arguments that do not name the same constant already go to
// `equalities`.
bool may_name(model::ExpressionFactory& f, Node* read, Node* never,
              std::vector<Node*>& equalities) {
  equalities.clear();
  for (std::size_t j = 0; j < read->num_children; ++j) {
    Node* argument = read->child(j);
    Node* value = never->child(j);
    if (argument == value) continue;
    if (f.is_constant(argument) || f.is_instance_reference(argument)) return false;
    equalities.push_back(f.make_equals(argument, value));
  }
  return true;
}

}  // namespace

void SmtPlanner::guard_reads_without_value() {
  read_guards_.clear();
  // The encoding would leave an application without an initial value free
  // at step 0, and a model would choose it: a plan for a start no one
  // gave. Most problems give every application they use a value.
  std::unordered_set<Node*> const valued = initial_value_targets(env, *problem);
  auto const has_value = [&valued](Node* reference) { return valued.count(reference) != 0; };
  std::vector<model::ActionImpl const*> actions;
  actions.reserve(problem->actions.size());
  for (auto const& entry : problem->actions) actions.push_back(entry.second.get());
  if (fluent_without_initial_value(env, *problem, has_value, actions) == nullptr) return;

  // The rule is told over the ground actions, as the other planners see
  // them; the encoding keeps its lifted ones from the arguments under which
  // they read what never has a value. What is only assigned stays free, as
  // nothing reads it.
  std::shared_ptr<model::ProblemInstanceImpl> ground = problem;
  if (!problem->is_ground(true)) {
    model::Grounder grounder(problem, false, true, model::Grounder::StaticPruning::ANY_CONDITION);
    if (!grounder.result_problem) grounder.do_computation();
    ground = grounder.result_problem;
  }
  UnvaluedFluents const unvalued(env, *ground, has_value);
  if (unvalued.never_assigned().empty()) return;

  model::ExpressionFactory& f = env.expression_factory;
  std::unordered_map<void const*, std::vector<Node*>> never;  // by fluent
  for (Node* x : unvalued.never_assigned()) never[x->payload].push_back(x);
  std::unordered_set<Node*> reads;
  std::vector<Node*> equalities;
  Node* const no = f.make_boolean_constant(false);
  for (auto const& entry : problem->actions) {
    reads.clear();
    for (Node* e : entry.second->expressions) collect_reads(f, e, reads);
    std::vector<Node*> excluded;
    bool always = false;
    for (Node* read : reads) {
      auto found = never.find(read->payload);
      if (found == never.end()) continue;
      for (Node* x : found->second) {
        if (!may_name(f, read, x, equalities)) continue;
        if (equalities.empty()) {
          always = true;
          break;
        }
        excluded.push_back(f.make_not(equalities.size() == 1 ? equalities.front()
                                                             : f.make_and(equalities)));
      }
      if (always) break;
    }
    if (always) {
      read_guards_.emplace(entry.second.get(), no);
    } else if (!excluded.empty()) {
      read_guards_.emplace(entry.second.get(),
                           excluded.size() == 1 ? excluded.front() : f.make_and(excluded));
    }
  }
}

}  // namespace ridaz
