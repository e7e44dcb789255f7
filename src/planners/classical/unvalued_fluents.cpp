/*
 * Decides what becomes of ground fluent applications that have no initial value. The constructor
 * collects the reads and writes of every statement through UnvaluedWalk, counts the writers of
 * each application, and drops actions until no remaining one reads something without a writer.
 * What is still read after that is refused, and the rest is sorted into assigned and never
 * assigned applications. searched_problem then uses the assigned ones to build a problem with
 * placeholder values, leaving out the actions its caller names. Applications are identified by
 * node pointer throughout.
 */
#include "planners/classical/unvalued_fluents.hpp"

#include <cstddef>
#include <unordered_map>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/initial_values.hpp"
#include "planners/classical/never_opening_actions.hpp"
#include "planners/classical/problem_with_actions.hpp"

namespace ridaz {

namespace {

// The applications without a value that statements read and assign. Most
// of a ground problem's nodes hold none: each node is told once whether
// any lies below it, and only those that do are walked.
class UnvaluedWalk {
 public:
  // The memo covers the nodes that exist now; a node created later has an id past its end and is
  // worked out afresh at each visit. The predicate is held by reference and must outlive the walk.
  UnvaluedWalk(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem,
               std::function<bool(Node*)> const& has_value)
      : f_(f), problem_(problem), has_value_(has_value), below_(f.nodes().size(), 0) {}

  // Appends what `n` reads and assigns, as a whole statement or a part.
  void walk(Node* n, std::vector<Node*>& reads, std::vector<Node*>& writes) {
    if (!holds(n)) return;
    // With no values for x and y, x := y writes x and reads y, while x += y writes x and reads
    // both. The arguments of the target are reads in either case, since they choose which
    // application is assigned.
    if (f_.is_assign(n) || f_.is_increase(n) || f_.is_decrease(n) || f_.is_in_assign(n)) {
      Node* target = n->child(0);
      if (f_.is_fluent_reference(target)) {
        unvalued_of(target, writes);
        // An increase reads the value it changes.
        if (!f_.is_assign(n)) unvalued_of(target, reads);
        for (Node* argument : target->children()) walk(argument, reads, writes);
      } else {
        walk(target, reads, writes);
      }
      for (std::size_t k = 1; k < n->num_children; ++k) walk(n->child(k), reads, writes);
      return;
    }
    // Outside the target position a reference is a read. Its arguments are walked too, because
    // they may hold further references.
    if (f_.is_fluent_reference(n)) unvalued_of(n, reads);
    for (Node* child : n->children()) walk(child, reads, writes);
  }

 private:
  // An argument that is a parameter or a nested fluent makes the reference lifted. A fluent
  // without arguments is ground.
  bool is_ground(Node* reference) const {
    for (Node* argument : reference->children()) {
      if (!f_.is_constant(argument) && !f_.is_instance_reference(argument)) return false;
    }
    return true;
  }

  // A reference with parameters stands for every ground application of
  // its fluent.
  std::vector<Node*> const& lifted(Node* reference) {
    auto found = lifted_.find(reference->payload);
    if (found != lifted_.end()) return found->second;
    // The entry is cached even when it stays empty. References to elements of an unordered_map
    // survive later insertions, so callers may hold the returned list.
    std::vector<Node*>& unvalued = lifted_[reference->payload];
    auto& problem = const_cast<model::ProblemInstanceImpl&>(problem_);
    for (Node* ground : problem.all_ground_fluents(false)) {
      if (ground->payload == reference->payload && !has_value_(ground)) unvalued.push_back(ground);
    }
    return unvalued;
  }

  void unvalued_of(Node* reference, std::vector<Node*>& out) {
    // If p(a) has a value and p(b) and p(c) have none, p(x) with a parameter x adds p(b) and p(c).
    // The same application may be appended more than once.
    if (!is_ground(reference)) {
      std::vector<Node*> const& all = lifted(reference);
      out.insert(out.end(), all.begin(), all.end());
    } else if (!has_value_(reference)) {
      out.push_back(reference);
    }
  }

  // The vector is never resized after construction, so the memo pointer stays valid across the
  // recursive calls.
  bool holds(Node* n) {
    char* memo = n->id < below_.size() ? &below_[n->id] : nullptr;
    if (memo != nullptr && *memo != 0) return *memo == 2;
    bool found = false;
    if (f_.is_fluent_reference(n)) {
      found = is_ground(n) ? !has_value_(n) : !lifted(n).empty();
    }
    for (std::size_t k = 0; !found && k < n->num_children; ++k) found = holds(n->child(k));
    if (memo != nullptr) *memo = found ? 2 : 1;
    return found;
  }

  model::ExpressionFactory& f_;
  model::ProblemInstanceImpl const& problem_;
  std::function<bool(Node*)> const& has_value_;
  std::vector<char> below_;  // by node id: 0 not yet told, 1 none below, 2 some
  std::unordered_map<void const*, std::vector<Node*>> lifted_;
};

// The value a placeholder takes: one of the type, null when it has none.
Node* placeholder_value(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem,
                        model::TypeBase const& type) {
  if (type.is_boolean()) return f.make_boolean_constant(false);
  if (auto range = dynamic_cast<model::IntegerTypeBase const*>(&type)) {
    integer value(0);
    // Zero is moved to the nearest bound when it lies outside the range: 3 to 7 gives 3, -5 to -2
    // gives -2, and -1 to 4 keeps 0.
    if (range->has_lower_bound() && range->lower_bound() > value) value = range->lower_bound();
    if (range->has_upper_bound() && range->upper_bound() < value) value = range->upper_bound();
    return f.make_integer_constant(value);
  }
  if (auto range = dynamic_cast<model::RationalTypeBase const*>(&type)) {
    rational value(0);
    if (range->has_lower_bound() && range->lower_bound() > value) value = range->lower_bound();
    if (range->has_upper_bound() && range->upper_bound() < value) value = range->upper_bound();
    return f.make_rational_constant(value);
  }
  if (type.is_user_defined()) {
    for (auto const& entry : problem.all_instances()) {
      // Types are compared by address, so only an instance declared with exactly this type is
      // taken.
      if (entry.second->type().get() == &type) return f.make_instance_reference(entry.second);
    }
  }
  return nullptr;
}

}  // namespace

UnvaluedFluents::UnvaluedFluents(Environment& env, model::ProblemInstanceImpl const& problem,
                                 std::function<bool(Node*)> const& has_value)
    : env_(env), problem_(problem) {
  std::vector<model::ActionImpl const*> all;
  all.reserve(problem.actions.size());
  for (auto const& entry : problem.actions) all.push_back(entry.second.get());
  // Most problems give every application they use a value: one walk tells.
  if (fluent_without_initial_value(env, problem, has_value, all) == nullptr) return;
  none_ = false;

  model::ExpressionFactory& f = env.expression_factory;
  UnvaluedWalk walk(f, problem, has_value);
  std::vector<Node*> reads;
  std::vector<Node*> writes;
  std::vector<Node*> timed_writes;
  for (Node* statement : problem.expressions) {
    // The reads are judged statement by statement, whereas timed_writes gathers over the whole
    // problem for the writer counts below.
    reads.clear();
    TimedAssignment const found = find_timed_assignment(f, statement);
    bool const initial =
        found.assignment != nullptr && model::is_initial_value_time(f, found.time);
    if (initial) {
      // The target is where a value comes from; its arguments and the
      // value are read.
      for (Node* argument : found.assignment->child(0)->children()) {
        walk.walk(argument, reads, timed_writes);
      }
      walk.walk(found.assignment->child(1), reads, timed_writes);
    } else {
      walk.walk(statement, reads, timed_writes);
    }
    // The problem's own statements cannot be left out as an action can, so a read without a value
    // is refused at once.
    if (!reads.empty()) refuse_fluent_without_initial_value(reads.front());
  }

  never_opening_ = never_opening_actions(f, problem);
  // Each action's applications lie in two flat lists, as ranges.
  struct Entry {
    // The ranges are half open: if the first action has two reads and one write, it holds reads 0
    // to 2 and writes 0 to 1, and the next begins at 2 and 1.
    model::ActionImpl const* action;
    std::size_t reads_begin, reads_end, writes_begin, writes_end;
    bool may_apply;
  };
  std::vector<Entry> entries;
  entries.reserve(all.size());
  reads.clear();
  writes.clear();
  for (model::ActionImpl const* action : all) {
    Entry entry{action, reads.size(), 0, writes.size(), 0, never_opening_.count(action) == 0};
    // Actions that never open are walked as well, because their applications still have to appear
    // in never_assigned_.
    for (Node* statement : action->expressions) walk.walk(statement, reads, writes);
    entry.reads_end = reads.size();
    entry.writes_end = writes.size();
    if (!entry.may_apply && entry.reads_begin != entry.reads_end) {
      never_opening_reading_no_value_.insert(action);
    }
    entries.push_back(entry);
  }

  // How many of what may apply assign each application; a timed effect
  // of the problem always may.
  std::unordered_map<Node*, std::size_t> writers;
  // These counts are never taken back, so an application with a timed effect cannot reach zero in
  // the loop below.
  for (Node* x : timed_writes) ++writers[x];
  std::unordered_map<Node*, std::vector<std::size_t>> readers;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry const& entry = entries[i];
    if (!entry.may_apply) continue;
    // An action that writes an application twice adds two here and takes two away when it is
    // dropped, so duplicates stay balanced.
    for (std::size_t k = entry.writes_begin; k < entry.writes_end; ++k) ++writers[writes[k]];
    for (std::size_t k = entry.reads_begin; k < entry.reads_end; ++k) readers[reads[k]].push_back(i);
  }
  std::vector<Node*> never_given;
  for (auto const& entry : readers) {
    if (writers[entry.first] == 0) never_given.push_back(entry.first);
  }
  // Say a reads x, which nothing assigns, and is the only one to assign y, which b reads. Then x
  // drops a, the count of y falls from 1 to 0, and y drops b. Each action is dropped at most once,
  // so the loop ends.
  while (!never_given.empty()) {
    Node* x = never_given.back();
    never_given.pop_back();
    for (std::size_t i : readers[x]) {
      Entry& entry = entries[i];
      // An action may be listed under several applications, or twice under one; its writes must be
      // taken back a single time.
      if (!entry.may_apply) continue;
      entry.may_apply = false;
      reading_no_value_.insert(entry.action);
      for (std::size_t k = entry.writes_begin; k < entry.writes_end; ++k) {
        // Looking up readers here may insert an empty list, which leaves the list being iterated
        // valid.
        if (--writers[writes[k]] == 0 && !readers[writes[k]].empty()) {
          never_given.push_back(writes[k]);
        }
      }
    }
  }

  // What an action left reads, something that may apply also assigns.
  for (Entry const& entry : entries) {
    // An action can be its own writer: if x += 1 is the sole assignment of x, its count stays at 1
    // and the action is refused here, not dropped.
    if (entry.may_apply && entry.reads_begin != entry.reads_end) {
      refuse_fluent_without_initial_value(reads[entry.reads_begin]);
    }
  }

  std::unordered_set<Node*> met;
  // The shared met set puts an application in at most one of the two lists, and once. The writer
  // counts must be final by now.
  auto add = [&met, &writers](Node* x, bool assigned, std::vector<Node*>& to) {
    if ((writers[x] != 0) == assigned && met.insert(x).second) to.push_back(x);
  };
  for (Node* x : timed_writes) add(x, true, only_assigned_);
  for (Entry const& entry : entries) {
    if (!entry.may_apply) continue;
    for (std::size_t k = entry.writes_begin; k < entry.writes_end; ++k) {
      add(writes[k], true, only_assigned_);
    }
  }
  for (Entry const& entry : entries) {
    for (std::size_t k = entry.reads_begin; k < entry.reads_end; ++k) {
      add(reads[k], false, never_assigned_);
    }
    for (std::size_t k = entry.writes_begin; k < entry.writes_end; ++k) {
      add(writes[k], false, never_assigned_);
    }
  }
}

std::shared_ptr<model::ProblemInstanceImpl> UnvaluedFluents::searched_problem(
    std::unordered_set<model::ActionImpl const*> const& left_out) const {
  model::ExpressionFactory& f = env_.expression_factory;
  std::vector<std::shared_ptr<model::ActionImpl>> kept;
  kept.reserve(problem_.actions.size());
  for (auto const& entry : problem_.actions) {
    if (left_out.count(entry.second.get()) == 0) kept.push_back(entry.second);
  }
  std::vector<Node*> placeholders;
  Node* const start = f.make_point_interval(f.make_start_anchor());
  for (Node* x : only_assigned_) {
    Node* value = placeholder_value(f, problem_, *f.get_fluent_from_reference(x)->type());
    // A null value arises, for example, when a user type has no instance.
    if (value == nullptr) refuse_fluent_without_initial_value(x);
    placeholders.push_back(f.make_temporal_expression(start, f.make_assign(x, value)));
  }
  return problem_with_actions(*env_.model_factory, problem_, kept, placeholders);
}

}  // namespace ridaz
