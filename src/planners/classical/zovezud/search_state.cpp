#include "planners/classical/zovezud/search_state.hpp"

namespace ridaz {
namespace zovezud {

SearchState::SearchState(unsigned long n) : ridaz::SearchState(n, 1) {}

}  // namespace zovezud
}  // namespace ridaz
