/*
 * Scores a temporal state by its open_actions() count alone, converted to double, without reading
 * any values.
 */
#include "planners/tp/h_size.hpp"

#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

HSize::~HSize() = default;

double HSize::operator()(ridaz::SearchState const& state) {
  return static_cast<double>(static_cast<tp::SearchState const&>(state).open_actions());
}

}  // namespace tp
}  // namespace ridaz
