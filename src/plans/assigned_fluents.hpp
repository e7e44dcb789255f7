#pragma once

#include <unordered_set>

#include "model/expressions/node.hpp"

namespace ridaz {

namespace model {
class FluentImpl;
}  // namespace model

// What the effects of a ground problem may assign, as the planner that
// searches it finds out: a search state's slot that nothing here names
// keeps its start value in every state.
struct AssignedFluents {
  // Ground fluent references that some effect assigns.
  std::unordered_set<Node*> references;
  // Fluents with an effect whose target's arguments are only known when
  // evaluated: every reference of theirs may change.
  std::unordered_set<model::FluentImpl const*> fluents;
  // A simulated effect assigns: its values are not known beforehand.
  bool simulated = false;
};

}  // namespace ridaz
