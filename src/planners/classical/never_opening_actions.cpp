#include "planners/classical/never_opening_actions.hpp"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz {

namespace {

// A value a fluent application takes or needs: the application and a
// constant (a truth value or an object), or null for a value not known
// before the search (an increase, an assignment of an expression).
using Fact = std::pair<Node*, Node*>;

struct FactHash {
  std::size_t operator()(Fact const& fact) const noexcept {
    return std::hash<Node*>()(fact.first) * 31 + std::hash<Node*>()(fact.second);
  }
};

bool is_exact(model::ExpressionFactory& f, Node* value) {
  return f.is_boolean_constant(value) || f.is_instance_reference(value);
}

// Appends what the statement may assign, at any depth; `pending` is only
// room, kept from one statement to the next.
void collect_writes(model::ExpressionFactory& f, Node* statement, std::vector<Node*>& pending,
                    std::vector<Fact>& writes) {
  pending.assign(1, statement);
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (f.is_assign(n)) {
      writes.emplace_back(n->child(0), is_exact(f, n->child(1)) ? n->child(1) : nullptr);
    } else if (f.is_increase(n) || f.is_decrease(n) || f.is_in_assign(n)) {
      writes.emplace_back(n->child(0), nullptr);
    }
    for (Node* child : n->children()) {
      if (child->num_children != 0) pending.push_back(child);
    }
  }
}

// The value a literal of a condition needs: p true, not p false, p equal
// to a constant that constant; nothing for any other condition.
bool needed_fact(model::ExpressionFactory& f, Node* yes, Node* no, Node* literal, Fact& fact) {
  if (f.is_fluent_reference(literal)) {
    fact = Fact(literal, yes);
    return true;
  }
  if (f.is_not(literal) && f.is_fluent_reference(literal->child(0))) {
    fact = Fact(literal->child(0), no);
    return true;
  }
  if (f.is_equals(literal)) {
    for (int side = 0; side < 2; ++side) {
      Node* reference = literal->child(side);
      Node* value = literal->child(1 - side);
      if (f.is_fluent_reference(reference) && is_exact(f, value)) {
        fact = Fact(reference, value);
        return true;
      }
    }
  }
  return false;
}

// Whether the condition over the interval is tested when its action opens.
bool tested_at_opening(model::ExpressionFactory& f, Node* interval) {
  bool const from_start = f.is_point_interval(interval) || f.is_closed_interval(interval) ||
                          f.is_right_open_interval(interval);
  return from_start && model::is_start_point(f, interval->child(0));
}

}  // namespace

std::unordered_set<model::ActionImpl const*> never_opening_actions(
    model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem) {
  // The start values (of two, the later stands); what the problem's own
  // later statements assign may take any value.
  std::unordered_map<Node*, Node*> start;
  std::unordered_set<Node*> timed;
  std::vector<Node*> pending;
  std::vector<Fact> writes;
  for (Node* statement : problem.expressions) {
    TimedAssignment const found = find_timed_assignment(f, statement);
    if (found.assignment != nullptr && model::is_initial_value_time(f, found.time)) {
      start[found.assignment->child(0)] = found.assignment->child(1);
      continue;
    }
    writes.clear();
    collect_writes(f, statement, pending, writes);
    for (Fact const& w : writes) timed.insert(w.first);
  }

  // Ground problems have tens of thousands of actions: their facts lie in
  // two flat lists, each action a range of both.
  struct Candidate {
    model::ActionImpl const* action;
    std::size_t needs_begin, needs_end;    // at opening, where the start value differs
    std::size_t writes_begin, writes_end;  // a fact twice when written twice
  };
  std::vector<Fact> needs;
  std::vector<Candidate> left;
  left.reserve(problem.actions.size());
  writes.clear();
  Node* const yes = f.make_boolean_constant(true);
  Node* const no = f.make_boolean_constant(false);
  auto note = [&](Node* literal) {
    Fact fact;
    if (!needed_fact(f, yes, no, literal, fact) || timed.count(fact.first) != 0) return;
    auto value = start.find(fact.first);
    // Without a start value, or with one the search works out, it rules
    // nothing out.
    if (value != start.end() && is_exact(f, value->second) && value->second != fact.second) {
      needs.push_back(fact);
    }
  };
  for (auto const& entry : problem.actions) {
    Candidate candidate{entry.second.get(), needs.size(), 0, writes.size(), 0};
    for (Node* statement : entry.second->expressions) {
      collect_writes(f, statement, pending, writes);
      if (!f.is_temporal_expression(statement) || !tested_at_opening(f, statement->child(0))) {
        continue;
      }
      // The literals go first: few differ from a start value, and telling
      // an effect walks the whole statement.
      std::size_t const before = needs.size();
      Node* body = statement->child(1);
      if (f.is_and(body)) {
        for (Node* literal : body->children()) note(literal);
      } else {
        note(body);
      }
      if (needs.size() != before && is_effect_statement(f, statement)) needs.resize(before);
    }
    for (auto const& effect : entry.second->simulated_effects()) {
      for (Node* reference : effect->fluents) writes.emplace_back(reference, nullptr);
    }
    candidate.needs_end = needs.size();
    candidate.writes_end = writes.size();
    left.push_back(candidate);
  }
  // How many writes of the actions still left make each fact.
  std::unordered_map<Fact, std::size_t, FactHash> writers;
  for (Fact const& w : writes) ++writers[w];

  auto made = [&writers](Fact const& fact) {
    auto exact = writers.find(fact);
    if (exact != writers.end() && exact->second != 0) return true;
    auto any = writers.find(Fact(fact.first, nullptr));
    return any != writers.end() && any->second != 0;
  };
  std::unordered_set<model::ActionImpl const*> never;
  bool dropped = true;
  while (dropped) {
    dropped = false;
    std::size_t kept = 0;
    for (Candidate const& candidate : left) {
      bool possible = true;
      for (std::size_t k = candidate.needs_begin; possible && k < candidate.needs_end; ++k) {
        possible = made(needs[k]);
      }
      if (possible) {
        left[kept++] = candidate;
        continue;
      }
      dropped = true;
      never.insert(candidate.action);
      for (std::size_t k = candidate.writes_begin; k < candidate.writes_end; ++k) {
        --writers[writes[k]];
      }
    }
    left.resize(kept);
  }
  return never;
}

}  // namespace ridaz
