// The guards that keep an action from the arguments under which it would
// read a fluent application that never has a value, or under which one of
// its statements hangs on a constant application that has none; a problem
// expression that may hang on one is refused, as the other planners refuse
// it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/grounding/finite_domains.hpp"
#include "compilers/grounding/grounder.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/decided_value.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/first_node.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_simplifier.hpp"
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

// The table rows in the order the encoding of the constant uses: shorter
// tuples first, ties in node-id order, so guards are the same from run to
// run.
std::vector<std::vector<Node*>> sorted_rows(model::FunctionValueImpl const& table) {
  std::vector<std::vector<Node*>> rows;
  rows.reserve(table.assignments().size());
  for (auto const& row : table.assignments()) rows.push_back(row.first);
  std::sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](Node* x, Node* y) { return x->id < y->id; });
  });
  return rows;
}

// Whether a fluent is read anywhere in `n`, each shared part looked at
// once.
bool has_fluent_reference(model::ExpressionFactory& f, Node* n) {
  return model::first_node(n, [&f](Node* x) { return f.is_fluent_reference(x); }) != nullptr;
}

// One conjunction of equalities, or the one equality.
Node* conjunction(model::ExpressionFactory& f, std::vector<Node*> const& equalities) {
  return equalities.size() == 1 ? equalities.front() : f.make_and(equalities);
}

}  // namespace

void SmtPlanner::guard_reads_without_value() {
  read_guards_.clear();
  std::unordered_map<model::ActionImpl const*, std::vector<Node*>> guards;
  guard_fluent_reads(guards);
  guard_constant_reads(guards);
  model::ExpressionFactory& f = env.expression_factory;
  for (auto& entry : guards) {
    std::vector<Node*> const& conjuncts = entry.second;
    Node* guard = conjuncts.size() == 1 ? conjuncts.front() : f.make_and(conjuncts);
    // A read that never has a value keeps the action out whatever its
    // arguments.
    for (Node* c : conjuncts) {
      if (f.is_boolean_constant(c) && !f.get_boolean_constant(c)) guard = c;
    }
    read_guards_.emplace(entry.first, guard);
  }
}

void SmtPlanner::guard_fluent_reads(
    std::unordered_map<model::ActionImpl const*, std::vector<Node*>>& guards) {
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
      guards[entry.second.get()].push_back(no);
    } else if (!excluded.empty()) {
      guards[entry.second.get()].push_back(excluded.size() == 1 ? excluded.front()
                                                                : f.make_and(excluded));
    }
  }
}

SmtPlanner::ConstantTuples const& SmtPlanner::constant_tuples(
    std::shared_ptr<model::ConstantImpl> const& constant, model::FunctionValueImpl const& table) {
  auto found = constant_tuples_.find(constant.get());
  if (found != constant_tuples_.end()) return found->second;
  ConstantTuples& tuples = constant_tuples_[constant.get()];
  tuples.valued = sorted_rows(table);
  // Beyond this many tuples a guard lists the tuples with a value.
  unsigned long const most = 1000000;
  tuples.enumerated = true;
  for (auto const& p : constant->parameters()) {
    tuples.enumerated = tuples.enumerated && p->type()->is_finite_domain();
  }
  if (!tuples.enumerated) return tuples;
  model::DomainCombinations combinations(*domains_, constant->parameters(), constant->name());
  tuples.enumerated = combinations.count() <= most;
  for (unsigned long k = 0; tuples.enumerated && k < combinations.count(); ++k) {
    if (table.assignment(combinations.values()) == nullptr) {
      tuples.unvalued.push_back(combinations.values());
    }
    combinations.next();
  }
  return tuples;
}

Node* SmtPlanner::constant_read_guard(Node* read) {
  model::ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<model::ConstantImpl> const constant = f.get_constant_from_reference(read);
  std::shared_ptr<model::FunctionValueImpl> const table = constant->value();
  // Without a table or any row the encoding refuses the constant; with a
  // default every tuple has a value.
  if (!table || !table->has_assignments() || table->default_value() != nullptr) return nullptr;
  ConstantTuples const& tuples = constant_tuples(constant, *table);
  if (tuples.enumerated && tuples.unvalued.empty()) return nullptr;
  Node* const no = f.make_boolean_constant(false);

  // The equalities under which the read names a tuple that starts with
  // `prefix`; false when a constant argument names another.
  std::vector<Node*> equalities;
  auto may_name_prefix = [&](std::vector<Node*> const& prefix) {
    equalities.clear();
    for (std::size_t k = 0; k < prefix.size() && k < read->num_children; ++k) {
      Node* argument = read->child(k);
      if (argument == prefix[k]) continue;
      if (f.is_constant(argument) || f.is_instance_reference(argument)) return false;
      equalities.push_back(f.make_equals(argument, prefix[k]));
    }
    return true;
  };

  // The tuples without a value that the read may name, when the domain is
  // small enough to list them.
  std::vector<Node*> excluded;
  if (tuples.enumerated) {
    for (std::vector<Node*> const& tuple : tuples.unvalued) {
      if (!may_name_prefix(tuple)) continue;
      if (equalities.empty()) return no;
      excluded.push_back(f.make_not(conjunction(f, equalities)));
    }
    if (excluded.empty()) return nullptr;
  }
  // Those with one, the rows of the table.
  std::vector<Node*> valued;
  for (std::vector<Node*> const& row : tuples.valued) {
    if (!may_name_prefix(row)) continue;
    if (equalities.empty()) return nullptr;
    valued.push_back(conjunction(f, equalities));
    // The other list is shorter.
    if (tuples.enumerated && valued.size() >= excluded.size()) return conjunction(f, excluded);
  }
  if (valued.empty()) return no;
  return valued.size() == 1 ? valued.front() : f.make_or(valued);
}

void SmtPlanner::guard_constant_reads(
    std::unordered_map<model::ActionImpl const*, std::vector<Node*>>& guards) {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplifier(env);
  std::unordered_map<Node*, Node*> valued;
  // An application without arguments is refused by the encoding if it
  // has no value.
  auto valued_where = [this, &valued](Node* application) -> Node* {
    if (application->num_children == 0) return nullptr;
    auto found = valued.find(application);
    if (found != valued.end()) return found->second;
    return valued.emplace(application, constant_read_guard(application)).first->second;
  };
  model::DecidedValue decided(f, valued_where);
  // The problem's own expressions: one whose value may hang on an
  // application without a value is refused, as one that reads a fluent
  // without an initial value is.
  for (Node* e : problem->expressions) {
    if (replaced_initial_values_.count(e) != 0) continue;
    Node* s = simplifier(e);
    if (decided(s) == nullptr) continue;
    Node* read = model::first_node(s, [&](Node* n) {
      return f.is_constant_reference(n) && n->num_children != 0 && valued_where(n) != nullptr;
    });
    InvalidParameterError error("Found uninitialized constant in the model: ");
    error << print_expression{read};
    throw error;
  }
  // An action may apply only with arguments under which the value of each
  // of its statements is decided, read where the statement reads: in the
  // state of a timed statement's interval when the condition reads fluents.
  for (auto const& entry : problem->actions) {
    std::vector<Node*> conjuncts;
    std::unordered_set<Node*> met;
    auto add = [&](Node* condition, Node* interval) {
      if (condition == nullptr) return;
      bool const reads_state = interval != nullptr && !f.is_boolean_constant(condition) &&
                               has_fluent_reference(f, condition);
      Node* conjunct = reads_state ? f.make_temporal_expression(interval, condition) : condition;
      if (met.insert(conjunct).second) conjuncts.push_back(conjunct);
    };
    for (Node* e : entry.second->expressions) {
      Node* s = simplifier(e);
      if (f.is_temporal_expression(s)) {
        add(decided(s->child(0)), nullptr);
        add(decided(s->child(1)), s->child(0));
      } else {
        // A statement without a time reads the state at the start.
        add(decided(s), f.make_point_interval(f.make_start_anchor()));
      }
    }
    if (conjuncts.empty()) continue;
    std::vector<Node*>& into = guards[entry.second.get()];
    into.insert(into.end(), conjuncts.begin(), conjuncts.end());
  }
}

}  // namespace ridaz
