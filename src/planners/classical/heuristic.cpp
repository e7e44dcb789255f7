/*
 * Gives heuristics their default weight, taken from the environment's configuration through
 * search_weight().
 */
#include "planners/classical/heuristic.hpp"

#include "model/environment.hpp"
#include "planners/classical/search_weight.hpp"

namespace ridaz {

Heuristic::~Heuristic() = default;

double Heuristic::weight() const { return search_weight(env.configuration); }

}  // namespace ridaz
