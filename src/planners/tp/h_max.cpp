#include "planners/tp/h_max.hpp"

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

HMax::HMax(Environment& env, PhaseFluentTable const& phase_fluents,
           Interpretation const& interpretation, std::vector<Node*> const& goals,
           std::vector<ClassicalAction> const& actions)
    : detail::OwnInterpretation{interpretation},
      ridaz::HMax(env, own_interpretation_, goals, actions),
      phase_fluents_(phase_fluents),
      literals_(env.expression_factory, phase_fluents_),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)) {
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    // Positions match the indices of literals_.all(), which extra_facts() relies on; this needs
    // each fluent to occur once.
    position_.emplace(literal.fluent, position_.size());
  }
}

HMax::~HMax() = default;

AssignmentMap HMax::initial_assignments(ridaz::SearchState const& state) {
  AssignmentMap sets = ridaz::HMax::initial_assignments(state);
  sets.reserve(sets.size() + literals_.all().size());
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    sets[literal.fluent].insert(literal.idle ? true_ : false_);
  }
  static_cast<tp::SearchState const&>(state).todo_sizes(open_);
  for (auto const& open : open_) {
    if (!open.first) continue;
    // Adds to the set instead of replacing it. For an action open in phase 3 of 4, phase 1 has
    // {true}, phases 2 and 4 {false}, and phase 3 {false, true}.
    sets[PhaseLiterals::open_phase(phase_fluents_, *open.first, open.second).first].insert(true_);
  }
  return sets;
}

std::vector<Node*> HMax::extra_references() const {
  std::vector<Node*> references;
  for (PhaseLiterals::Literal const& literal : literals_.all()) references.push_back(literal.fluent);
  return references;
}

unsigned long HMax::extra_facts(ridaz::SearchState const& state, FactLayers const& layers,
                                std::vector<std::uint32_t>& out) {
  std::vector<PhaseLiterals::Literal> const& literals = literals_.all();
  // Fact numbers belong to one FactLayers object, so they are fetched again when a different one,
  // told by its address, is passed.
  if (facts_of_ != &layers) {
    start_facts_.clear();
    true_facts_.clear();
    for (PhaseLiterals::Literal const& literal : literals) {
      start_facts_.push_back(layers.extra_fact(literal.fluent, literal.idle ? true_ : false_));
      true_facts_.push_back(layers.extra_fact(literal.fluent, true_));
    }
    facts_of_ = &layers;
  }
  // As initial_assignments(): one value per phase fluent, and an open
  // action's current phase may hold too.
  out.insert(out.end(), start_facts_.begin(), start_facts_.end());
  static_cast<tp::SearchState const&>(state).todo_sizes(open_);
  for (auto const& open : open_) {
    if (!open.first) continue;
    Node* const current = PhaseLiterals::open_phase(phase_fluents_, *open.first, open.second).first;
    out.push_back(true_facts_[position_.at(current)]);
  }
  // Counts one fact per phase fluent, without those added for open actions: six fluents and one
  // open action append seven facts but return 6.
  return literals.size();
}

}  // namespace tp
}  // namespace ridaz
