// Interfering happenings kept apart, as PDDL 2.1 asks: the encoding reads
// the conditions of a step before its effects, so a happening may read or
// write at t_i a fluent instance that another happening writes at t_i, and
// steps that touch one instance may lie closer together than a plan
// validator that separates dependent happenings accepts.

#include <algorithm>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/smt/smt_planner.hpp"
#include "plans/plan_epsilon.hpp"

namespace ridaz {

namespace {

// The fluent references of an expression, nested ones included, in node-id
// order so that the formulas come out the same from run to run.
std::vector<Node*> fluent_references(model::ExpressionFactory& ef,
                                     model::ExpressionFreeVars& free_vars, Node* e) {
  std::vector<Node*> found;
  for (Node* n : free_vars(e)) {
    if (ef.is_fluent_reference(n)) found.push_back(n);
  }
  std::sort(found.begin(), found.end(), [](Node* a, Node* b) { return a->id < b->id; });
  return found;
}

// The touches of one fluent instance at one step, split by who touches it:
// the problem's own happenings are exempt from separation among themselves.
struct Touches {
  std::vector<Node*> action_writes, action_touches, problem_writes, problem_touches;

  void add(smt_keys::Cause const& c, bool write) {
    bool const by_action = c.happening.action != nullptr;
    if (write) (by_action ? action_writes : problem_writes).push_back(c.formula);
    (by_action ? action_touches : problem_touches).push_back(c.formula);
  }
};

// Whether some happening of one kind touched the instance at each step of
// the horizon: null where none can.
using StepTouches = std::vector<Node*>;

}  // namespace

void SmtPlanner::collect_read_sites(model::ExpressionSimplifier& simplifier) {
  if (read_sites_collected_) return;
  model::ExpressionFactory& ef = env.expression_factory;
  model::ExpressionFreeVars free_vars(env);
  auto add = [&](ActionPtr const& a, Node* time, Node* e) {
    // The problem's end is where its goals are checked, after the plan.
    if (!a && model::is_end_point(ef, time)) return;
    for (Node* r : fluent_references(ef, free_vars, e)) {
      std::vector<Node*> arguments(r->children().begin(), r->children().end());
      read_sites_[ef.get_fluent_from_reference(r)].push_back({a, time, std::move(arguments)});
    }
  };
  auto statement = [&](ActionPtr const& a, Node* s) {
    s = simplifier(s);
    if (!ef.is_temporal_expression(s)) {
      if (!is_effect_statement(ef, s) && a) add(a, ef.make_start_anchor(), s);
      return;
    }
    Node* interval = s->child(0);
    Node* body = s->child(1);
    if (ef.is_contains(interval)) return;
    if (is_effect_statement(ef, body)) {
      // What an assignment reads: its value and the arguments of its target.
      std::vector<Node*> stack{body};
      while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (ef.is_assign(n)) {
          add(a, interval->child(0), n->child(1));
          for (Node* argument : n->child(0)->children()) add(a, interval->child(0), argument);
        } else {
          for (Node* child : n->children()) stack.push_back(child);
        }
      }
      return;
    }
    // An interval condition reads at an end it includes; an open end leaves
    // that instant to whatever happens there.
    // A point is a closed interval of one operand.
    bool const point = ef.is_point_interval(interval);
    bool const closed = ef.is_closed_interval(interval);
    if (closed || ef.is_right_open_interval(interval)) add(a, interval->child(0), body);
    if (!point && (closed || ef.is_left_open_interval(interval))) add(a, interval->child(1), body);
  };
  for (Node* e : problem->expressions) statement(nullptr, e);
  for (auto const& entry : problem->actions) {
    for (Node* e : entry.second->expressions) statement(entry.second, e);
  }
  read_sites_collected_ = true;
}

std::vector<smt_keys::Cause> SmtPlanner::reads(FluentPtr const& f, std::vector<Node*> const& v,
                                               unsigned long i, unsigned long h, bool abstract) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  std::vector<smt_keys::Cause> found;
  auto sites = read_sites_.find(f);
  if (sites == read_sites_.end()) return found;
  for (ReadSite const& site : sites->second) {
    ActionPtr const& a = site.action;
    unsigned long first = !a ? 0 : model::is_start_point(ef, site.time) ? i : 1;
    unsigned long last = !a ? 0 : i;
    for (unsigned long k = first; k <= last; ++k) {
      // As the conditions of the encoding read: the state before step i,
      // the arguments evaluated there too.
      std::vector<Node*> parts;
      if (!tuple_equalities(a, v, site.arguments, i, k, h, abstract, parts)) break;
      parts.push_back(F.make_equals(t(i), to_smt(a, site.time, i, k, i, h, abstract)));
      if (a) parts.push_back(action(a, k));
      found.push_back({F.make_and(parts), {a.get(), k, site.time}});
    }
  }
  return found;
}

std::vector<Node*> SmtPlanner::interference_rules(unsigned long h,
                                                  model::ExpressionSimplifier& simplifier,
                                                  bool abstract) {
  smt::SmtFactory& F = factory_;
  collect_read_sites(simplifier);
  Node* eps = F.make_rational_constant(plan_epsilon(env.configuration));
  std::vector<Node*> rules;
  // Touches at step i after touches of the other kind at an earlier step j:
  // at least epsilon. One implication per pair of steps keeps every rule a
  // bound on a difference of two step times, which the solver handles far
  // better than a chain of if-then-else over the time of the latest touch;
  // the atoms "t_i >= t_j + epsilon" are shared by all fluent instances.
  // The four ways two steps can interfere on an instance share one
  // implication per pair.
  auto both = [&](std::vector<Node*>& conflicts, Node* later, Node* earlier) {
    if (later != nullptr && earlier != nullptr) conflicts.push_back(F.make_and(later, earlier));
  };
  auto any = [&](std::vector<Node*> const& touches) {
    return touches.empty() ? nullptr : F.make_or(touches);
  };
  static std::vector<std::vector<Node*>> const no_arguments{{}};
  for (auto const& entry : problem->fluents) {
    FluentPtr const& f = entry.second;
    auto const& tuples = f->has_parameters() ? ground_tuples(f) : no_arguments;
    for (auto const& v : tuples) {
      StepTouches action_write(h, nullptr), any_write(h, nullptr), action_touch(h, nullptr),
          any_touch(h, nullptr);
      for (unsigned long i = 1; i < h; ++i) {
        std::vector<smt_keys::Cause> const writes = causes(f, v, i, h, abstract);
        std::vector<smt_keys::Cause> const readings = reads(f, v, i, h, abstract);
        Touches now;
        for (auto const& w : writes) now.add(w, true);
        for (auto const& r : readings) now.add(r, false);
        // Two writes at one step already exclude each other (frame axioms).
        for (auto const& r : readings) {
          std::vector<Node*> others;
          for (auto const& w : writes) {
            if (w.happening == r.happening) continue;
            if (w.happening.action == nullptr && r.happening.action == nullptr) continue;
            others.push_back(w.formula);
          }
          if (!others.empty()) rules.push_back(F.make_not(F.make_and(r.formula, F.make_or(others))));
        }
        std::vector<Node*> all_writes(now.action_writes);
        all_writes.insert(all_writes.end(), now.problem_writes.begin(), now.problem_writes.end());
        std::vector<Node*> all_touches(now.action_touches);
        all_touches.insert(all_touches.end(), now.problem_touches.begin(), now.problem_touches.end());
        action_write[i] = any(now.action_writes);
        any_write[i] = any(all_writes);
        action_touch[i] = any(now.action_touches);
        any_touch[i] = any(all_touches);
        Node* const problem_touch = any(now.problem_touches);
        Node* const problem_write = any(now.problem_writes);
        for (unsigned long j = 1; j < i; ++j) {
          std::vector<Node*> conflicts;
          both(conflicts, action_touch[i], any_write[j]);
          both(conflicts, problem_touch, action_write[j]);
          both(conflicts, action_write[i], any_touch[j]);
          both(conflicts, problem_write, action_touch[j]);
          if (conflicts.empty()) continue;
          rules.push_back(
              F.make_imply(F.make_or(conflicts), F.make_ge(t(i), F.make_plus(t(j), eps))));
        }
      }
    }
  }
  return rules;
}

}  // namespace ridaz
