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
  // by potential, and within one potential by time-point id. The walk meets
  // the ids in order, and potentials mostly grow with the ids (instances are
  // numbered as the path grows), so the list usually comes out sorted and
  // the sort is skipped. The list's storage is kept from call to call: the
  // check runs at every opening.
  thread_local std::vector<std::pair<T, unsigned>> effects;
  effects.clear();
  for (auto const& point : tn.potentials) {
    if (effect_like_id(point.first)) effects.emplace_back(point.second, point.first);
  }
  if (effects.size() < 2) return false;
  if (!std::is_sorted(effects.begin(), effects.end())) std::sort(effects.begin(), effects.end());

  T const minus_epsilon = -tn.epsilon;
  for (std::size_t begin = 0; begin < effects.size();) {
    std::size_t end = begin + 1;
    while (end < effects.size() && effects[end].first == effects[begin].first) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) {
        // Copies: numbering a key may move the interpreter's keys.
        EventInstance const x = tn_interpreter_.get_key(effects[i].second);
        EventInstance const y = tn_interpreter_.get_key(effects[j].second);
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
