// The exclusion of a model whose plan the validator rejects: the model's
// class, its steps and the order of its times, so that the solver's next
// answer orders them otherwise or takes other steps.

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/smt/smt_planner.hpp"

namespace ridaz {

namespace {

// The time points a statement names: the point of a point interval, the
// bounds of any other interval, those of a window's interval.
void add_time_points(model::ExpressionFactory& ef, Node* statement, std::vector<Node*>& points) {
  if (!ef.is_temporal_expression(statement)) return;
  Node* interval = statement->child(0);
  if (ef.is_contains(interval)) interval = interval->child(0);
  if (ef.is_point_interval(interval)) {
    points.push_back(interval->child(0));
    return;
  }
  for (Node* bound : interval->children()) {
    if (bound != nullptr) points.push_back(bound);
  }
}

}  // namespace

Node* SmtPlanner::exclusion(unsigned long h, SolverPtr const& solver,
                            model::ExpressionSimplifier& simplifier) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  std::vector<Node*> same;
  std::vector<Node*> times{t(h - 1)};
  for (Node* e : problem->expressions) {
    if (replaced_initial_values_.count(e) != 0) continue;
    std::vector<Node*> points;
    add_time_points(ef, simplifier(e), points);
    for (Node* p : points) times.push_back(to_smt(nullptr, p, 0, 0, 0, h, false));
  }
  for (auto const& entry : problem->actions) {
    ActionPtr const& a = entry.second;
    std::vector<Node*> points{ef.make_start_anchor(), ef.make_end_anchor()};
    for (Node* e : a->expressions) add_time_points(ef, simplifier(e), points);
    for (unsigned long i = 1; i < h; ++i) {
      Node* occurs = action(a, i);
      if (!F.is_true(solver->get_value(occurs))) {
        same.push_back(F.make_not(occurs));
        continue;
      }
      same.push_back(occurs);
      for (auto const& p : a->parameters()) {
        Node* x = parameter(p, i);
        Node* v = solver->get_value(x);
        if (p->type()->is_boolean()) {
          same.push_back(F.is_true(v) ? x : F.make_not(x));
        } else {
          same.push_back(F.make_equals(x, v));
        }
      }
      for (Node* p : points) times.push_back(to_smt(a, p, i, i, i, h, false));
    }
  }
  // The times in the model's order, each tied to the next: equal, or
  // before it.
  std::vector<std::pair<rational, Node*>> valued;
  std::unordered_set<Node*> seen;
  for (Node* x : times) {
    if (!seen.insert(x).second) continue;
    valued.emplace_back(F.get_rational_constant(solver->get_value(x)), x);
  }
  std::stable_sort(valued.begin(), valued.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  for (std::size_t k = 1; k < valued.size(); ++k) {
    Node* before = valued[k - 1].second;
    Node* after = valued[k].second;
    if (F.is_constant(before) && F.is_constant(after)) continue;
    same.push_back(valued[k - 1].first == valued[k].first ? F.make_equals(before, after)
                                                           : F.make_lt(before, after));
  }
  // Nothing to tell models apart (no action, no time): every model goes.
  if (same.empty()) return F.make_boolean_constant(false);
  return F.make_not(F.make_and(same));
}

}  // namespace ridaz
