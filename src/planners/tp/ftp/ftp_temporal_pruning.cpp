// Whether a state's network already forces two interfering effects onto one
// instant: neither can be placed epsilon before the other.

#include <algorithm>
#include <utility>
#include <vector>

#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
bool FtpPlanner::to_prune_for_temporal_reason(SearchState<T>* state,
                                              model::ExpressionFreeVars& free_vars) {
  using Network = typename SearchState<T>::Network;
  Network const& tn = *state->tn_;
  if (!tn.consistent) refuse_inconsistent_network();

  // Only effect-like instances are ever paired, so only they are grouped:
  // by potential, and within one potential by time-point id (the stable
  // sort keeps the id order of the walk).
  std::vector<std::pair<T, EventInstance>> effects;
  for (auto const& point : tn.potentials) {
    EventInstance const& x = tn_interpreter_.get_key(point.first);
    if (x.first->is_effect_like()) effects.emplace_back(point.second, x);
  }
  if (effects.size() < 2) return false;
  std::stable_sort(effects.begin(), effects.end(),
                   [](std::pair<T, EventInstance> const& a,
                      std::pair<T, EventInstance> const& b) { return a.first < b.first; });

  T const minus_epsilon = -tn.epsilon;
  for (std::size_t begin = 0; begin < effects.size();) {
    std::size_t end = begin + 1;
    while (end < effects.size() && effects[end].first == effects[begin].first) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) {
        EventInstance const& x = effects[i].second;
        EventInstance const& y = effects[j].second;
        if (!interfere(x.first, y.first, free_vars)) continue;
        // Each order is tried on the network itself, which is left as it was.
        if (tn.admits_le(tn_interpreter_, y, x, minus_epsilon)) continue;
        if (!tn.admits_le(tn_interpreter_, x, y, minus_epsilon)) return true;
      }
    }
    begin = end;
  }
  return false;
}

template bool FtpPlanner::to_prune_for_temporal_reason<double>(SearchState<double>*,
                                                               model::ExpressionFreeVars&);
template bool FtpPlanner::to_prune_for_temporal_reason<rational>(SearchState<rational>*,
                                                                 model::ExpressionFreeVars&);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
