// Whether a state's network already forces two interfering effects onto one
// instant: neither can be placed epsilon before the other.

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// What to_prune_opening reuses from one call to the next.
struct OpeningScratch {
  std::vector<unsigned long> met;
  unsigned long call = 0;
  std::vector<std::pair<double, unsigned>> moved;
  std::vector<double> candidates;
  std::vector<unsigned> group;
};

// Not inlined: the caller then holds the address it returns. Inlined, the
// compiler may work a thread-local's address out again at each use instead
// of keeping it, and in a shared library each time is a call.
[[gnu::noinline]] OpeningScratch& opening_scratch() {
  thread_local OpeningScratch scratch;
  return scratch;
}

// The effect-like points to_prune_for_temporal_reason groups, kept from
// one call to the next; not inlined, as opening_scratch().
template <class T>
[[gnu::noinline]] std::vector<std::pair<T, unsigned>>& effects_scratch() {
  thread_local std::vector<std::pair<T, unsigned>> effects;
  return effects;
}

}  // namespace

template <class T>
bool FtpPlanner::to_prune_for_temporal_reason(SearchState<T>* state,
                                              model::ExpressionFreeVars& free_vars) {
  using Network = typename SearchState<T>::Network;
  Network const& tn = *state->tn_;
  if (!tn.consistent) refuse_inconsistent_network();

  // Nothing is paired unless two effect-like instances share a potential.
  // Their potentials mostly rise (or fall) with the ids, and a strictly
  // monotone run has no two alike: one pass without storing anything then
  // settles the check, which runs at every opening.
  {
    bool rising = true;
    bool falling = true;
    bool first = true;
    T last{};
    for (auto const& point : tn.potentials) {
      if (!effect_like_id(point.first)) continue;
      if (!first) {
        rising = rising && last < point.second;
        falling = falling && point.second < last;
        if (!rising && !falling) break;
      }
      first = false;
      last = point.second;
    }
    if (rising || falling) return false;
  }

  // Only effect-like instances are ever paired, so only they are grouped:
  // by potential, and within one potential by time-point id. The walk meets
  // the ids in order, and potentials mostly grow with the ids (instances are
  // numbered as the path grows), so the list usually comes out sorted and
  // the sort is skipped. The list's storage is kept from call to call: the
  // check runs at every opening.
  std::vector<std::pair<T, unsigned>>& effects = effects_scratch<T>();
  effects.clear();
  for (auto const& point : tn.potentials) {
    if (effect_like_id(point.first)) effects.emplace_back(point.second, point.first);
  }
  if (effects.size() < 2) return false;
  if (!std::is_sorted(effects.begin(), effects.end())) std::sort(effects.begin(), effects.end());

  for (std::size_t begin = 0; begin < effects.size();) {
    std::size_t end = begin + 1;
    while (end < effects.size() && effects[end].first == effects[begin].first) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) {
        if (unorderable<T>(tn, effects[i].second, effects[j].second, free_vars)) return true;
      }
    }
    begin = end;
  }
  return false;
}

template <class T>
bool FtpPlanner::unorderable(typename SearchState<T>::Network const& tn, unsigned a, unsigned b,
                             model::ExpressionFreeVars& free_vars) {
  // Copies: numbering a key may move the interpreter's keys.
  EventInstance const x = tn_interpreter_.get_key(a);
  EventInstance const y = tn_interpreter_.get_key(b);
  if (!interfere(x.first, y.first, free_vars)) return false;
  // Each order is tried on the network itself, which is left as it was.
  T const minus_epsilon = -tn.epsilon;
  if (tn.admits_le(tn_interpreter_, y, x, minus_epsilon)) return false;
  return !tn.admits_le(tn_interpreter_, x, y, minus_epsilon);
}

bool FtpPlanner::to_prune_opening(SearchState<double>* state, ExpansionView const& view,
                                  SearchState<double>::Network::Journal const& changes,
                                  model::ExpressionFreeVars& free_vars) {
  auto const& tn = *state->tn_;
  if (!tn.consistent) refuse_inconsistent_network();
  // The effect-like points the opening added or moved, by (potential now,
  // id); a point is marked with the number of this call once met.
  // The scratch is kept from call to call (the check runs at every
  // opening) in one thread-local, looked up once: in a shared library each
  // lookup of a thread-local is a call, and the loops below would repeat it.
  OpeningScratch& scratch = opening_scratch();
  std::vector<unsigned long>& met = scratch.met;
  unsigned long const call = ++scratch.call;
  std::vector<std::pair<double, unsigned>>& moved = scratch.moved;
  moved.clear();
  for (auto const& change : changes.potentials) {
    unsigned const id = std::get<0>(change);
    if (id >= met.size()) met.resize(std::max<std::size_t>(id + 1, 2 * met.size()), 0);
    if (met[id] == call) continue;
    met[id] = call;
    if (!effect_like_id(id)) continue;
    auto const at = tn.potentials.find(id);
    if (at != tn.potentials.end()) moved.emplace_back(at->second, id);
  }
  std::sort(moved.begin(), moved.end());
  // A group of two or more is at a potential the expanded state's points
  // shared already or at the new potential of a moved point.
  std::vector<double>& candidates = scratch.candidates;
  candidates.assign(view.shared_potentials.begin(), view.shared_potentials.end());
  for (auto const& m : moved) candidates.push_back(m.first);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::vector<unsigned>& group = scratch.group;
  for (double const potential : candidates) {
    group.clear();
    auto const key = std::make_pair(potential, 0u);
    for (auto at = std::lower_bound(view.effects.begin(), view.effects.end(), key);
         at != view.effects.end() && at->first == potential; ++at) {
      bool const was_moved = at->second < met.size() && met[at->second] == call;
      if (!was_moved) group.push_back(at->second);
    }
    for (auto at = std::lower_bound(moved.begin(), moved.end(), key);
         at != moved.end() && at->first == potential; ++at) {
      group.push_back(at->second);
    }
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end());
    for (std::size_t i = 0; i < group.size(); ++i) {
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        if (unorderable<double>(tn, group[i], group[j], free_vars)) return true;
      }
    }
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
