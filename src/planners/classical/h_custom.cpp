/*
 * Keeps its own copy of the interpretation and takes over the function, which alone settles the
 * estimate for each state.
 */
#include "planners/classical/h_custom.hpp"

#include <utility>

namespace ridaz {

HCustom::HCustom(Environment& env, Interpretation const& interpretation, Function function)
    : Heuristic(env), interpretation_(interpretation), function_(std::move(function)) {}

HCustom::~HCustom() = default;

double HCustom::operator()(SearchState const& state) { return function_(&state, interpretation_); }

}  // namespace ridaz
