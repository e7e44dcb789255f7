#include "encoders/pddl_printer.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/features/intermediate_effects_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "core/errors.hpp"
#include "encoders/compiler_chain.hpp"
#include "encoders/pddl_expression_printer.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/initial_values.hpp"
#include "plans/plan_epsilon.hpp"

namespace ridaz {

namespace {

constexpr indent kLevel1{1, 4};
constexpr indent kLevel2{2, 4};
constexpr indent kLevel3{3, 4};

std::ostream& line_end(std::ostream& os) { return os << std::endl; }

// Whether a node of `expression` passes `test`, searched depth first up to
// the first such node. There is no memo: the search costs what writing the
// expression costs, whereas a memo of every node of a large problem (its
// initial values above all) costs far more time and memory than the text.
template <typename Test>
bool any_node(Node* expression, std::vector<Node*>& stack, Test test) {
  stack.assign(1, expression);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (test(n)) return true;
    for (Node* child : n->children()) stack.push_back(child);
  }
  return false;
}

// The kinds that PDDL 2.1 cannot carry and that no writer of a kind catches
// on its own, refused before a text is begun.
void check_forbidden_kinds(Node* expression, std::vector<Node*>& stack) {
  const bool forbidden = any_node(expression, stack, [](Node* n) {
    const model::ExpressionKind kind = model::expression_kind(n);
    return kind == model::CONTAINS || kind == model::UNRESOLVED_SYMBOL ||
           kind == model::IN_ASSIGN || kind == model::DOT;
  });
  if (forbidden) {
    throw InternalError("The problem contains an expression operator kind that is forbidden!");
  }
}

// Whether the problem reads the time of the plan (#t). Its actions and user
// types answer for themselves; its own expressions, every initial value among
// them, are searched like the forbidden kinds, without a memo.
bool has_continuous_change(model::ProblemInstanceImpl const& problem) {
  for (auto const& entry : problem.actions) {
    if (entry.second->has_continuous_change()) return true;
  }
  for (auto const& entry : problem.user_types) {
    if (entry.second->has_continuous_change()) return true;
  }
  auto is_time = [](Node* n) { return model::expression_kind(n) == model::TIME_ANCHOR; };
  std::vector<Node*> stack;
  for (Node* e : problem.expressions) {
    if (any_node(e, stack, is_time)) return true;
  }
  return false;
}

// A number as the expression writer writes one and the front end reads it
// back: a constant, or a difference or quotient of such.
bool is_number(model::ExpressionFactory& f, Node* e) {
  if (f.is_integer_constant(e) || f.is_rational_constant(e)) return true;
  return (f.is_minus(e) || f.is_div(e)) && is_number(f, e->child(0)) && is_number(f, e->child(1));
}

[[noreturn]] void refuse_expression(Node* expression) {
  InternalError error("Found a forbidden expression' ");
  error << expression_excerpt(expression) << "'";
  throw error;
}

// The declarations of the fluents of one kind (predicates or functions);
// a fluent of any other type stops the text.
void print_fluents(std::ostream& os, model::ProblemInstanceImpl const& problem, bool boolean) {
  for (auto const& entry : problem.fluents) {
    model::FluentImpl const& fluent = *entry.second;
    std::shared_ptr<model::TypeBase> type = fluent.type();
    if (!type->is_boolean() && !type->is_rational()) {
      throw InternalError("The type of a fluent has to be boolean or rational only!");
    }
    if (type->is_boolean() != boolean) continue;
    line_end(os);
    os << kLevel2 << "(" << fluent.name();
    for (auto const& parameter : fluent.parameters()) {
      os << " ?" << parameter->name() << " - " << parameter->type()->reference_name();
    }
    os << ")";
  }
}

// The texts of the entries of one section in byte order, so that a text
// does not depend on the order in which the problem's nodes were made (and
// a problem read back from it is written the same).
std::vector<std::string> sorted_texts(std::vector<Node*> const& entries) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (Node* e : entries) {
    std::ostringstream os;
    os << print_pddl_expression{e};
    texts.push_back(os.str());
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The members of a conjunction of any depth, when they are all timed and
// there is one at least; else nothing. A condition over a closed interval is
// written as such a conjunction; the PDDL front end reads it back as its
// members, but a problem made through the interface may hold it whole.
std::vector<Node*> timed_conjuncts(model::ExpressionFactory& f, Node* e) {
  std::vector<Node*> members;
  pddl_conjuncts(e, members);
  for (Node* member : members) {
    if (!f.is_temporal_expression(member)) return {};
  }
  return members;
}

}  // namespace

PddlPrinter::PddlPrinter(std::shared_ptr<model::ProblemInstanceImpl> problem,
                         std::string domain_name, std::string problem_name)
    : env_(problem->env),
      problem_(std::move(problem)),
      domain_name_(std::move(domain_name)),
      problem_name_(std::move(problem_name)) {
  if (has_structured_user_types(*problem_)) apply_compiler<model::Flattener>(problem_);
  if (problem_->has_intermediate_effects()) {
    apply_compiler<model::IntermediateEffectsCompiler>(problem_, plan_epsilon(env_.configuration));
  }
  if (problem_->has_sets()) {
    if (!problem_->is_ground(true)) apply_compiler<model::Grounder>(problem_, false, true);
    apply_compiler<model::SetCompiler>(problem_);
  }
  if (has_continuous_change(*problem_)) {
    throw InternalError("Continuous change is not supported!");
  }
  if (problem_->has_processes()) throw InternalError("Processes are not supported!");
}

PddlPrinter::~PddlPrinter() {}

std::set<std::string> PddlPrinter::constant_names() const {
  model::ExpressionFactory& f = env_.expression_factory;
  std::set<std::string> names;
  std::vector<Node*> stack;
  for (auto const& entry : problem_->actions) {
    for (Node* e : entry.second->expressions) {
      any_node(e, stack, [&f, &names](Node* n) {
        if (f.is_instance_reference(n)) names.insert(f.get_instance_from_reference(n)->name());
        return false;
      });
    }
  }
  return names;
}

void PddlPrinter::print_instances(std::ostream& os, char const* keyword,
                                  std::set<std::string> const& constants, bool named) const {
  bool any = false;
  for (auto const& entry : problem_->all_instances()) {
    if ((constants.count(entry.first) != 0) != named) continue;
    if (!any) os << kLevel1 << "(" << keyword;
    any = true;
    line_end(os);
    os << kLevel2 << entry.second->name() << " - " << entry.second->type()->name;
  }
  if (!any) return;
  os << ")";
  line_end(os);
}

void PddlPrinter::print_domain(std::ostream& os) {
  std::vector<Node*> stack;
  for (auto const& entry : problem_->actions) {
    for (Node* e : entry.second->expressions) check_forbidden_kinds(e, stack);
  }
  os << "(define (domain " << domain_name_ << ")";
  line_end(os);
  os << kLevel1
     << "(:requirements :equality :strips :typing :durative-actions :negative-preconditions)";
  line_end(os);
  if (!problem_->user_types.empty()) {
    os << kLevel1 << "(:types";
    for (auto const& entry : problem_->user_types) os << " " << entry.second->name;
    os << ")";
    line_end(os);
  }
  print_instances(os, ":constants", constant_names(), true);
  os << kLevel1 << "(:predicates";
  print_fluents(os, *problem_, true);
  os << ")";
  line_end(os);
  os << kLevel1 << "(:functions";
  print_fluents(os, *problem_, false);
  os << ")";
  line_end(os);
  for (auto const& entry : problem_->actions) print_action(os, *entry.second);
  os << ")";
  line_end(os);
}

void PddlPrinter::print_action(std::ostream& os, model::ActionImpl const& action) const {
  model::ExpressionFactory& f = env_.expression_factory;
  line_end(os);
  os << kLevel1 << "(:durative-action " << action.name();
  line_end(os);
  os << kLevel2 << ":parameters (";
  bool first = true;
  for (auto const& parameter : action.parameters()) {
    os << (first ? "" : " ") << "?" << parameter->name() << " - "
       << parameter->type()->reference_name();
    first = false;
  }
  os << ")";

  std::vector<Node*> conditions;
  std::vector<Node*> effects;
  for (Node* e : action.expressions) {
    // A fixed duration is an assignment in ANML and an equality as the PDDL
    // front end reads it back, with the number as written; both are written
    // in the "=" form.
    if ((f.is_assign(e) || f.is_equals(e)) && f.is_duration_anchor(e->child(0)) &&
        is_number(f, e->child(1))) {
      line_end(os);
      os << kLevel2 << ":duration " << print_pddl_expression{e};
    } else if (f.is_temporal_expression(e)) {
      (f.is_assign(e->child(1)) ? effects : conditions).push_back(e);
    } else if (f.is_and(e)) {
      std::vector<Node*> const members = timed_conjuncts(f, e);
      if (members.empty()) refuse_expression(e);
      for (Node* member : members) {
        (f.is_assign(member->child(1)) ? effects : conditions).push_back(member);
      }
    } else {
      refuse_expression(e);
    }
  }
  if (!conditions.empty()) {
    line_end(os);
    os << kLevel2 << ":condition" << " (and";
    line_end(os);
    for (std::string const& c : sorted_texts(conditions)) os << kLevel3 << c << std::flush;
    os << kLevel2 << ")";
  }
  if (!effects.empty()) {
    line_end(os);
    os << kLevel2 << ":effect" << " (and";
    line_end(os);
    for (std::string const& e : sorted_texts(effects)) os << kLevel3 << e << std::flush;
    os << kLevel2 << ")";
  }
  line_end(os);
  os << kLevel1 << ")";
  line_end(os);
}

void PddlPrinter::print_problem(std::ostream& os) {
  model::ExpressionFactory& f = env_.expression_factory;
  std::vector<Node*> stack;
  for (Node* e : problem_->expressions) check_forbidden_kinds(e, stack);
  os << "(define (problem " << problem_name_ << ")";
  line_end(os);
  os << kLevel1 << "(:domain " << domain_name_ << ")";
  line_end(os);
  print_instances(os, ":objects", constant_names(), false);

  std::vector<Node*> initial_values;
  std::vector<Node*> goals;
  for (Node* e : problem_->expressions) {
    if (!f.is_temporal_expression(e)) refuse_expression(e);
    (f.is_assign(e->child(1)) ? initial_values : goals).push_back(e);
  }
  if (!initial_values.empty()) {
    line_end(os);
    os << kLevel1 << "(:init";
    std::vector<Node*> facts;
    // Of two initial values of one fluent the later stands, as for every
    // planner; PDDL has one value per fact, so the earlier is not written.
    std::unordered_set<Node*> const replaced = replaced_initial_values(env_, *problem_);
    for (Node* e : initial_values) {
      Node* interval = e->child(0);
      if (!f.is_point_interval(interval) ||
          !model::is_initial_value_time(f, interval->child(0))) {
        throw InternalError("Not-start assigns are forbidden!");
      }
      if (replaced.count(e) != 0) continue;
      Node* assignment = e->child(1);
      // The closed world of PDDL: a false fact is no fact.
      if (model::expression_kind(assignment->child(1)) == model::FALSE) continue;
      facts.push_back(assignment);
    }
    for (std::string const& fact : sorted_texts(facts)) {
      line_end(os);
      os << kLevel2 << fact;
    }
    line_end(os);
    os << kLevel1 << ")";
    line_end(os);
  }
  if (!goals.empty()) {
    line_end(os);
    os << kLevel1 << "(:goal";
    line_end(os);
    os << kLevel2 << "(and";
    std::vector<Node*> bodies;
    for (Node* e : goals) {
      Node* interval = e->child(0);
      if (!f.is_point_interval(interval) || !f.is_end_anchor(interval->child(0))) {
        throw InternalError("Not-end goals are forbidden!");
      }
      // The goal section is one conjunction already.
      pddl_conjuncts(e->child(1), bodies);
    }
    for (std::string const& goal : sorted_texts(bodies)) {
      line_end(os);
      os << kLevel3 << goal;
    }
    os << ")";
    line_end(os);
    os << kLevel1 << ")";
    line_end(os);
  }
  os << ")";
  line_end(os);
}

}  // namespace ridaz
