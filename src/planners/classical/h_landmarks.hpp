#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planners/classical/all_values_evaluator.hpp"
#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"

namespace ridaz {

class ExpressionEvaluatorFromMap;

// Counts the landmarks a state has not reached. Landmarks are conditions
// (literals, or disjunctions of literals) taken to hold at some point of
// every plan: the goal gives the first ones, and each landmark false in the
// initial state is back-chained through its first achievers, the actions
// that make it possible in the first layer of the value-set relaxation where
// it can hold; their conditions, grouped position by position, give new
// landmarks ordered before it. A state inherits what its parent reached and
// adds the landmarks that hold now and whose predecessors its parent had
// reached; how the parent is found is up to the search, through the three
// pure operations.
class HLandmarks : public Heuristic {
 public:
  using Dnf = ClassicalAction::Dnf;
  using ValueMap = std::unordered_map<Node*, Node*>;
  using Ordering = std::pair<Node*, Node*>;

  // Copies the arguments; the subclass's constructor calls initialize().
  HLandmarks(Environment& env, Interpretation const& interpretation, Dnf const& goal_dnf,
             std::vector<ClassicalAction> const& actions);
  ~HLandmarks() override;

  // The landmarks missing in the state plus those reached that are false
  // again and still needed; never negative.
  double operator()(SearchState const& state) override;
  // Each fluent reference of the interpretation with its value in the state.
  virtual ValueMap fluents_value(SearchState const& state) const;
  // Whether the state is the root of the search.
  virtual bool is_initial_state(SearchState const& state) const = 0;
  // The reached set recorded for the state's parent.
  virtual std::set<Node*> const& parent_reached(SearchState const& state) const = 0;
  // Records a copy of the state's reached set for its children.
  virtual void set_reached(SearchState const& state, std::set<Node*>& reached) = 0;

  // Finds the landmarks, their orderings and the goal landmarks from the
  // initial values.
  void initialize(ValueMap& initial_values);
  // One landmark per literal position: the literal itself when every
  // disjunct agrees there, else the disjunction of the position's literals.
  std::vector<Node*> landmarks_from_dnf(Dnf const& dnf) const;
  // The actions that first make the landmark possible from the values;
  // orders the landmark before every known landmark not yet possible then.
  std::vector<ClassicalAction> first_achievers(Node* landmark, ValueMap const& initial_values);

  // Two or more values, or the true one.
  bool can_be_true(AllValuesEvaluator& evaluator, Node* condition) const;
  // Some disjunct whose every literal may hold.
  bool can_be_true(AllValuesEvaluator& evaluator, Dnf const& dnf) const;
  unsigned long get_num_assignments(AssignmentMap& map) const;

  std::set<Node*> const& landmarks() const { return landmarks_; }
  // (a, b): a is to be reached before b.
  std::set<Ordering> const& orderings() const { return orderings_; }
  std::vector<Node*> const& goal_landmarks() const { return goal_landmarks_; }

 protected:
  Interpretation interpretation_;
  Dnf goal_dnf_;
  std::vector<ClassicalAction> actions_;
  std::set<Node*> landmarks_;
  std::set<Ordering> orderings_;
  std::vector<Node*> goal_landmarks_;

 private:
  // One layer of the relaxed exploration from the initial values: the
  // values it may hold, the actions enabled in the layer before (which
  // produced it), and an evaluator over the values. The exploration is the
  // same for every landmark back-chained from one set of values, only its
  // stopping layer differs, so the layers are kept while they serve.
  struct Layer {
    AssignmentMap values;
    std::vector<std::size_t> enabled;
    std::unique_ptr<AllValuesEvaluator> evaluator;
  };

  // The first achievers as positions in the action list.
  std::vector<std::size_t> achievers(Node* landmark, ValueMap const& initial_values);
  // Starts the exploration over when the values differ from its own.
  void explore_from(ValueMap const& initial_values);
  // Adds the layer after the last one; false when the exploration is
  // over (no new value, or the layer cap reached).
  bool next_layer();
  // The value of a literal of one slot read from the values, or null when
  // only the evaluator can tell.
  Node* quick_value(Node* literal, ValueMap const& values) const;
  // The landmark's value in the state of `values`.
  Node* landmark_value(Node* landmark, ValueMap const& values,
                       std::unique_ptr<ExpressionEvaluatorFromMap>& evaluator) const;
  void add_ordering(Node* before, Node* after);
  void erase_ordering(Node* before, Node* after);
  // The other end of an ordering: its position in the landmark set, or
  // kNotLandmark for a landmark replaced after the ordering was made.
  struct Link {
    std::size_t position;
    Node* node;
  };
  static constexpr std::size_t kNotLandmark = static_cast<std::size_t>(-1);
  // Numbers the landmarks and turns the orderings into links by number, so
  // that an evaluation tests membership by position, not by set look-up.
  void index_landmarks();
  // flags[i] set when the i-th landmark is in `reached`.
  void mark(std::set<Node*> const& reached, std::vector<char>& flags) const;
  static bool holds_link(Link const& link, std::vector<char> const& flags,
                         std::set<Node*> const& reached);

  // The orderings indexed by their elements while they are being found,
  // then by landmark position for the evaluations.
  std::unordered_map<Node*, std::vector<Node*>> predecessors_;
  std::unordered_map<Node*, std::vector<Node*>> successors_;
  std::vector<std::vector<Link>> predecessor_links_;
  std::vector<std::vector<Link>> successor_links_;
  std::unordered_set<Node*> goal_landmark_set_;

  ValueMap explored_from_;
  std::vector<std::unique_ptr<Layer>> layers_;
  bool exploration_over_ = false;

  Node* const true_;
  Node* const false_;
  // A landmark's position in the landmark set, for the values of a state.
  std::unordered_map<Node*, std::size_t> landmark_positions_;
  // Scratch of an evaluation.
  std::set<Node*> reached_;
  std::vector<Node*> landmark_values_;
  std::vector<char> parent_flags_;
  std::vector<char> reached_flags_;
};

}  // namespace ridaz
