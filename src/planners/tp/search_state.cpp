#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

SearchState::~SearchState() = default;

}  // namespace tp
}  // namespace ridaz
