#include "planners/classical/heuristic.hpp"

#include "model/environment.hpp"

namespace ridaz {

Heuristic::~Heuristic() = default;

double Heuristic::weight() const { return env.configuration.get_float_value("weight"); }

}  // namespace ridaz
