/*
 * Finds landmarks once by back-chaining from the goal, then scores states by how many are still to
 * be reached or needed again. initialize() has to run before the first evaluation: it fills the
 * landmark set and the orderings, and ends by numbering the landmarks in set order. An evaluation
 * values the landmarks in that same order, extends the parent's reached set, records it for the
 * children and counts what is missing. The exploration layers are shared by the landmarks during
 * back-chaining and dropped afterwards. Nodes are compared by address throughout, so equal
 * expressions are expected to be one node.
 */
#include "planners/classical/h_landmarks.hpp"

#include <algorithm>
#include <deque>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "planners/classical/h_max.hpp"
#include "plans/expression_evaluator_from_map.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

bool has_child(Node* n, Node* child) {
  auto const children = n->children();
  return std::find(children.begin(), children.end(), child) != children.end();
}

bool share_child(Node* a, Node* b) {
  for (Node* child : a->children()) {
    if (has_child(b, child)) return true;
  }
  return false;
}

// Removes each occurrence of the node and keeps the order of the others; a node that is absent
// leaves the list as it was.
void erase_from(std::vector<Node*>& nodes, Node* n) {
  nodes.erase(std::remove(nodes.begin(), nodes.end(), n), nodes.end());
}

}  // namespace

// The two truth constants are fetched once, so that a value can be tested later by comparing
// pointers.
HLandmarks::HLandmarks(Environment& env, Interpretation const& interpretation, Dnf const& goal_dnf,
                       std::vector<ClassicalAction> const& actions)
    : Heuristic(env),
      interpretation_(interpretation),
      goal_dnf_(goal_dnf),
      actions_(actions),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)) {}

HLandmarks::~HLandmarks() = default;

HLandmarks::ValueMap HLandmarks::fluents_value(SearchState const& state) const {
  ValueMap values;
  values.reserve(interpretation_.size());
  for (auto const& entry : interpretation_) values.emplace(entry.first, state.value(entry.second));
  return values;
}

// Two values of a Boolean condition must include true, so the size test spares the look-up:
// {false} gives no, {true, false} gives yes, and an empty set gives no.
bool HLandmarks::can_be_true(AllValuesEvaluator& evaluator, Node* condition) const {
  ValueSet const& values = evaluator(condition);
  return values.size() >= 2 || values.count(true_) != 0;
}

// Literals are judged one at a time, so a disjunct passes even when its literals could not hold
// together; that is the relaxation. An empty DNF can never hold, while a disjunct without literals
// can.
bool HLandmarks::can_be_true(AllValuesEvaluator& evaluator, Dnf const& dnf) const {
  for (auto const& disjunct : dnf) {
    bool possible = true;
    for (Node* literal : disjunct) {
      if (!can_be_true(evaluator, literal)) {
        possible = false;
        break;
      }
    }
    if (possible) return true;
  }
  return false;
}

unsigned long HLandmarks::get_num_assignments(AssignmentMap& map) const {
  unsigned long count = 0;
  for (auto const& entry : map) count += entry.second.size();
  return count;
}

// With ids a < b < c, the disjuncts {a, b} and {a, c} fill the columns [a] and [b, c], and the
// result is a and (b or c). An empty DNF gives no landmarks.
std::vector<Node*> HLandmarks::landmarks_from_dnf(Dnf const& dnf) const {
  // A disjunct's literals are taken by node id, so that positions do not
  // depend on how each set was filled.
  std::vector<std::vector<Node*>> columns;
  std::vector<Node*> literals;
  for (auto const& disjunct : dnf) {
    literals.assign(disjunct.begin(), disjunct.end());
    std::sort(literals.begin(), literals.end(), [](Node* a, Node* b) { return a->id < b->id; });
    for (std::size_t i = 0; i < literals.size(); ++i) {
      if (i == columns.size()) columns.emplace_back();
      std::vector<Node*>& column = columns[i];
      // Each column holds a literal once, so a column of size 1 means that the disjuncts reaching
      // this position agree on it. Conditions listed twice therefore change nothing.
      if (std::find(column.begin(), column.end(), literals[i]) == column.end()) {
        column.push_back(literals[i]);
      }
    }
  }
  std::vector<Node*> result;
  result.reserve(columns.size());
  for (auto const& column : columns) {
    result.push_back(column.size() == 1 ? column.front() : env.expression_factory.make_or(column));
  }
  return result;
}

// Layers built for an earlier landmark are reused as long as the starting values are equal. Layer
// 0 gives each fluent exactly its initial value and has no enabled actions, since no action
// produced it.
void HLandmarks::explore_from(ValueMap const& initial_values) {
  if (!layers_.empty() && explored_from_ == initial_values) return;
  explored_from_ = initial_values;
  layers_.clear();
  exploration_over_ = false;
  auto first = std::make_unique<Layer>();
  for (auto const& entry : initial_values)
    first->values.emplace(entry.first, ValueSet{entry.second});
  first->evaluator = std::make_unique<AllValuesEvaluator>(env, first->values);
  layers_.push_back(std::move(first));
}

// Needs layer 0 in place, because it reads the last layer and subtracts 1 from the layer count.
// Once it has returned false it keeps doing so until explore_from() starts over.
bool HLandmarks::next_layer() {
  if (exploration_over_) return false;
  // The same cap as the max heuristic: an effect that keeps producing new
  // numbers would otherwise grow the sets forever.
  if (layers_.size() - 1 >= HMax::kLayerCap) {
    exploration_over_ = true;
    return false;
  }
  model::ExpressionFactory& f = env.expression_factory;
  Layer& last = *layers_.back();
  AllValuesEvaluator& evaluator = *last.evaluator;
  auto next = std::make_unique<Layer>();
  // New values are gathered apart from the last layer, so that an action tested later in this loop
  // does not see what an earlier one adds. All actions are judged on the same layer.
  AssignmentMap added;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    ClassicalAction& action = actions_[i];
    if (!can_be_true(evaluator, action.condition())) continue;
    next->enabled.push_back(i);
    for (auto const& entry : action.effects()) {
      Effect const& effect = *entry.second;
      // A copy, so that pruning works on this set and not on the evaluator's own result.
      ValueSet values = evaluator(effect.value);
      prune_impossible_values(f, values, effect.fluent->type());
      // The table's key is the assigned reference over the effect's
      // arguments.
      added[entry.first].insert(values.begin(), values.end());
    }
    for (auto const& simulated : action.simulated_effects()) {
      for (Node* reference : simulated->fluents) {
        ValueSet& values = added[reference];
        // No value expression is read for a simulated effect, so the possible values come from the
        // predicates the action adds: for a reference r, r itself gives true, not r gives false,
        // and r == 3 gives 3.
        for (Node* p : action.predicates_added(true)) {
          if (p == reference) {
            values.insert(true_);
          } else if (f.is_not(p) && p->child(0) == reference) {
            values.insert(false_);
          } else if (f.is_equals(p) && p->child(0) == reference) {
            values.insert(p->child(1));
          }
        }
      }
    }
  }
  // Old values are kept next to the new ones, so the sets only grow from layer to layer.
  next->values = last.values;
  for (auto const& entry : added) {
    next->values[entry.first].insert(entry.second.begin(), entry.second.end());
  }
  // As the new sets contain the old ones, equal totals mean that no value was added: 7 assignments
  // before and 7 after is a fixpoint. The unfinished layer is then thrown away.
  if (get_num_assignments(next->values) == get_num_assignments(last.values)) {
    exploration_over_ = true;
    return false;
  }
  next->evaluator = std::make_unique<AllValuesEvaluator>(env, next->values);
  layers_.push_back(std::move(next));
  return true;
}

// Walks the layers from 0 to the first one where the landmark can hold and picks, among the
// actions that produced that layer, those adding it. The result is empty when it can hold in layer
// 0 already or in no layer at all. The orderings are added as a side effect.
std::vector<std::size_t> HLandmarks::achievers(Node* landmark, ValueMap const& initial_values) {
  model::ExpressionFactory& f = env.expression_factory;
  explore_from(initial_values);
  std::vector<std::size_t> result;
  std::size_t layer = 0;
  // Without values nothing is explored; the orderings still are.
  if (!initial_values.empty()) {
    while (true) {
      Layer& current = *layers_[layer];
      if (can_be_true(*current.evaluator, landmark)) {
        bool const disjunction = f.is_or(landmark);
        for (std::size_t i : current.enabled) {
          auto const& added = actions_[i].predicates_added(true);
          if (!disjunction) {
            if (added.count(landmark) != 0) result.push_back(i);
            continue;
          }
          // An action adding two of the literals is listed twice. initialize() tolerates this
          // because landmarks_from_dnf() merges equal literals within a position.
          for (Node* literal : landmark->children()) {
            if (added.count(literal) != 0) result.push_back(i);
          }
        }
        break;
      }
      // Layers left by earlier landmarks are walked first, and a new one is built only past the
      // last. If none can be built, `layer` stays on the last layer, which then serves the
      // orderings below.
      if (layer + 1 == layers_.size() && !next_layer()) break;
      ++layer;
    }
  }
  // Every known landmark that cannot hold yet where this one first can
  // comes after it.
  AllValuesEvaluator& evaluator = *layers_[layer]->evaluator;
  for (Node* m : landmarks_) {
    ValueSet const& values = evaluator(m);
    if (values.count(true_) == 0) add_ordering(landmark, m);
  }
  return result;
}

std::vector<ClassicalAction> HLandmarks::first_achievers(Node* landmark,
                                                         ValueMap const& initial_values) {
  std::vector<ClassicalAction> result;
  for (std::size_t i : achievers(landmark, initial_values)) result.push_back(actions_[i]);
  return result;
}

// The set decides whether the pair is new, so each index list holds a neighbour once. The set and
// both lists have to change together, here and in erase_ordering().
void HLandmarks::add_ordering(Node* before, Node* after) {
  if (!orderings_.emplace(before, after).second) return;
  successors_[before].push_back(after);
  predecessors_[after].push_back(before);
}

void HLandmarks::erase_ordering(Node* before, Node* after) {
  if (orderings_.erase({before, after}) == 0) return;
  erase_from(successors_[before], after);
  erase_from(predecessors_[after], before);
}

// Works through a queue, first in first out, starting from the goal landmarks. Each landmark false
// in the initial values is replaced in the queue by the conditions its first achievers share,
// until only landmarks without new conditions remain.
void HLandmarks::initialize(ValueMap& initial_values) {
  model::ExpressionFactory& f = env.expression_factory;
  ExpressionEvaluatorFromMap evaluator(env, initial_values);
  std::deque<Node*> queue;
  for (Node* landmark : landmarks_from_dnf(goal_dnf_)) {
    goal_landmarks_.push_back(landmark);
    goal_landmark_set_.insert(landmark);
    queue.push_back(landmark);
    landmarks_.insert(landmark);
  }

  Dnf conditions;
  std::vector<Node*> replaced;
  while (!queue.empty()) {
    Node* landmark = queue.front();
    queue.pop_front();
    // Only a landmark false at the start needs achieving.
    if (evaluator(landmark) != false_) continue;
    // The conditions of all first achievers are pooled into one DNF. If one needs a and b and
    // another a and c, with ids in that order, the candidates are a and (b or c), both ordered
    // before the landmark.
    conditions.clear();
    for (std::size_t i : achievers(landmark, initial_values)) {
      auto const& dnf = actions_[i].dnf_condition();
      conditions.insert(conditions.end(), dnf.begin(), dnf.end());
    }
    for (Node* candidate : landmarks_from_dnf(conditions)) {
      // A candidate that already holds at the start is left out, as nothing has to be done to
      // reach it.
      if (evaluator(candidate) != false_) continue;
      if (landmarks_.empty()) {
        queue.push_back(candidate);
        landmarks_.insert(candidate);
        add_ordering(candidate, landmark);
        continue;
      }
      // A single literal is the stronger landmark: it replaces the
      // disjunctions that contain it, and a disjunction overlapping a known
      // landmark brings nothing.
      bool const candidate_or = f.is_or(candidate);
      bool known = false;
      bool dropped = false;
      replaced.clear();
      for (Node* m : landmarks_) {
        bool const m_or = f.is_or(m);
        if (m == candidate) known = true;
        if (!candidate_or && m_or && has_child(m, candidate)) replaced.push_back(m);
        if (candidate_or &&
            ((!m_or && has_child(candidate, m)) || (m_or && share_child(candidate, m)))) {
          dropped = true;
          break;
        }
      }
      if (dropped) continue;
      // Erased only now because the loop above iterates over the set. A replaced landmark may
      // still wait in the queue and be back-chained later, which is how an ordering can come to
      // name a node outside the set.
      for (Node* m : replaced) landmarks_.erase(m);
      for (Node* m : replaced) {
        // Copies: erasing edits the index lists being read.
        std::vector<Node*> const after = successors_[m];
        std::vector<Node*> const before = predecessors_[m];
        for (Node* x : after) {
          if (landmarks_.count(x) != 0) erase_ordering(m, x);
        }
        for (Node* x : before) {
          if (landmarks_.count(x) != 0) erase_ordering(x, m);
        }
      }
      // A literal that is already known is not queued again, yet it still gains the ordering
      // before this landmark.
      if (!known) {
        queue.push_back(candidate);
        landmarks_.insert(candidate);
      }
      add_ordering(candidate, landmark);
    }
  }
  // The layers serve only the back-chaining.
  layers_.clear();
  explored_from_.clear();
  // Comes last, since positions are ranks in the landmark set and any later insertion or removal
  // would shift them.
  index_landmarks();
}

void HLandmarks::index_landmarks() {
  landmark_positions_.clear();
  // The size is read before the insertion, so the landmarks are numbered 0, 1, 2 in set order. The
  // loops over landmarks_ that count with `i` depend on the same order.
  for (Node* m : landmarks_) landmark_positions_.emplace(m, landmark_positions_.size());
  auto links = [this](std::unordered_map<Node*, std::vector<Node*>> const& pairs) {
    // One list per landmark, empty where it has no ordering, so evaluations can index by position
    // without a check.
    std::vector<std::vector<Link>> result(landmarks_.size());
    std::size_t i = 0;
    for (Node* m : landmarks_) {
      auto found = pairs.find(m);
      if (found != pairs.end()) {
        for (Node* x : found->second) {
          auto position = landmark_positions_.find(x);
          result[i].push_back(
              {position == landmark_positions_.end() ? kNotLandmark : position->second, x});
        }
      }
      ++i;
    }
    return result;
  };
  predecessor_links_ = links(predecessors_);
  successor_links_ = links(successors_);
}

// Resets all flags first, so the vectors can be reused between states. A reached node that is no
// landmark gets no flag, which is why holds_link() also takes the set.
void HLandmarks::mark(std::set<Node*> const& reached, std::vector<char>& flags) const {
  flags.assign(landmarks_.size(), 0);
  for (Node* m : reached) {
    auto found = landmark_positions_.find(m);
    if (found != landmark_positions_.end()) flags[found->second] = 1;
  }
}

bool HLandmarks::holds_link(Link const& link, std::vector<char> const& flags,
                            std::set<Node*> const& reached) {
  // An ordering may name a landmark replaced since; only the set knows.
  if (link.position == kNotLandmark) return reached.count(link.node) != 0;
  return flags[link.position] != 0;
}

// Null means undecided, not false. Only a fluent reference is looked up, so an equality with its
// fluent on the right is left to the evaluator.
Node* HLandmarks::quick_value(Node* literal, ValueMap const& values) const {
  model::ExpressionFactory& f = env.expression_factory;
  auto value_of = [&values, &f](Node* reference) -> Node* {
    if (!f.is_fluent_reference(reference)) return nullptr;
    auto found = values.find(reference);
    return found == values.end() ? nullptr : found->second;
  };
  if (f.is_fluent_reference(literal)) return value_of(literal);
  if (f.is_not(literal)) {
    Node* v = value_of(literal->child(0));
    if (v == true_) return false_;
    if (v == false_) return true_;
    return nullptr;
  }
  if (f.is_equals(literal)) {
    Node* v = value_of(literal->child(0));
    Node* c = literal->child(1);
    if (v == nullptr) return nullptr;
    if (v == c) return true_;
    // Different nodes prove inequality only between two instances or two truth constants. Other
    // pairs, such as the numbers 3 and 4, are left to the evaluator.
    bool const instances = f.is_instance_reference(v) && f.is_instance_reference(c);
    bool const truths = f.is_boolean_constant(v) && f.is_boolean_constant(c);
    return instances || truths ? false_ : nullptr;
  }
  return nullptr;
}

Node* HLandmarks::landmark_value(Node* landmark, ValueMap const& values,
                                 std::unique_ptr<ExpressionEvaluatorFromMap>& evaluator) const {
  // Most landmarks are literals of one slot, or disjunctions of them: read
  // straight from the values, with the answer the evaluator would give.
  // Anything else, or a value the shortcut cannot judge, goes to the
  // evaluator, made once per state and only when needed.
  Node* quick = nullptr;
  if (env.expression_factory.is_or(landmark)) {
    bool some_true = false;
    bool all_false = true;
    for (Node* literal : landmark->children()) {
      Node* v = quick_value(literal, values);
      if (v != true_ && v != false_) {
        // One undecided literal sends the whole disjunction to the evaluator. Both flags are
        // cleared, since a true literal seen earlier would otherwise still set the shortcut's
        // answer.
        all_false = false;
        some_true = false;
        break;
      }
      some_true = some_true || v == true_;
      all_false = all_false && v == false_;
    }
    if (some_true) quick = true_;
    if (all_false) quick = false_;
  } else {
    quick = quick_value(landmark, values);
  }
  if (quick != nullptr) return quick;
  if (!evaluator) evaluator = std::make_unique<ExpressionEvaluatorFromMap>(env, values);
  return (*evaluator)(landmark);
}

// Uses the scratch members, so one object can evaluate only one state at a time. The parent's
// reached set must have been recorded before a state other than the initial one is evaluated.
double HLandmarks::operator()(SearchState const& state) {
  ValueMap const values = fluents_value(state);
  std::unique_ptr<ExpressionEvaluatorFromMap> evaluator;
  // Each landmark is valued once per state, in landmark order.
  landmark_values_.clear();
  for (Node* m : landmarks_) landmark_values_.push_back(landmark_value(m, values, evaluator));
  // The reached set comes from the search and may hold nodes without a position; those are valued
  // on the spot.
  auto value_of = [&](Node* m) {
    auto found = landmark_positions_.find(m);
    if (found != landmark_positions_.end()) return landmark_values_[found->second];
    return landmark_value(m, values, evaluator);
  };

  if (is_initial_state(state)) {
    reached_.clear();
    std::size_t i = 0;
    for (Node* m : landmarks_) {
      // A landmark that is true at the start but has predecessors does not count as reached yet,
      // because they must come first.
      if (landmark_values_[i] == true_ && predecessor_links_[i].empty()) reached_.insert(m);
      ++i;
    }
  } else {
    std::set<Node*> const& parent = parent_reached(state);
    mark(parent, parent_flags_);
    // A copy, so the parent's record stays unchanged for its other children. Landmarks stay
    // reached along a path even when they turn false again.
    reached_ = parent;
    std::size_t i = 0;
    for (Node* m : landmarks_) {
      if (landmark_values_[i] == true_) {
        bool ready = true;
        for (Link const& link : predecessor_links_[i]) {
          // Tests the parent's set, not the one being filled, so the result does not depend on
          // landmark order. If a is ordered before b and both first hold in this state, only a is
          // added now.
          if (!holds_link(link, parent_flags_, parent)) {
            ready = false;
            break;
          }
        }
        if (ready) reached_.insert(m);
      }
      ++i;
    }
  }
  set_reached(state, reached_);
  mark(reached_, reached_flags_);

  // With 5 landmarks of which 3 are reached, 2 are missing; if one of the reached is a goal
  // landmark that is false again, the estimate is 3.
  unsigned long missing = 0;
  for (char reached : reached_flags_) {
    if (!reached) ++missing;
  }
  // A reached landmark false again is needed once more when it is a goal
  // landmark or when something ordered after it is still to come.
  for (Node* m : reached_) {
    if (value_of(m) != false_) continue;
    if (goal_landmark_set_.count(m) != 0) {
      ++missing;
      continue;
    }
    auto position = landmark_positions_.find(m);
    if (position == landmark_positions_.end()) continue;
    // The first successor not yet reached is enough: a landmark false again adds 1, however many
    // successors still wait for it.
    for (Link const& link : successor_links_[position->second]) {
      if (!holds_link(link, reached_flags_, reached_)) {
        ++missing;
        break;
      }
    }
  }
  return static_cast<double>(missing);
}

}  // namespace ridaz
