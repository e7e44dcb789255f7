#ifndef RIDAZ_PLANS_TN_DISTANCES_TO_HPP
#define RIDAZ_PLANS_TN_DISTANCES_TO_HPP

// For every point of a network, the least sum of constraint values along a
// walk of its edges to one of some chosen points, each of those starting
// the sum at a value of its own, with the walk's number of edges. Edge
// x -> y of value w reads time(x) - time(y) <= w, so the sum bounds
// time(x) - time(target) from above along the walk.
//
// A network keeps every edge satisfied to within its tolerance, so a cycle
// of L edges whose values add up to less than -L times the tolerance
// cannot be in a network that stays consistent: the forward planner uses
// these sums to tell, before adding a new point's edges, that they will
// close such a cycle.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "plans/tn_point_table.hpp"

namespace ridaz {

template <class T>
class TNDistancesTo {
 public:
  struct Distance {
    T value;
    unsigned edges;
  };

  // `targets`: (id, starting value); ids that are not points of the table
  // are passed over. False when the sums do not settle (a cycle of
  // negative sum): nothing is known then.
  bool compute(detail::TNPointTable<T> const& points,
               std::vector<std::pair<unsigned, T>> const& targets) {
    points_ = &points;
    std::size_t const n = points.size();
    distances_.assign(n, Distance{T(), 0});
    reached_.assign(n, 0);
    gather_edges_into_points();
    queued_.assign(n, 0);
    queue_.clear();
    for (auto const& target : targets) {
      std::size_t const at = index_of(target.first, kUnknown);
      if (at == kUnknown) continue;
      if (reached_[at] && !(target.second < distances_[at].value)) continue;
      distances_[at] = Distance{target.second, 1};
      reached_[at] = 1;
      if (!queued_[at]) queue_.push_back(static_cast<std::uint32_t>(at));
      queued_[at] = 1;
    }
    // Each point lowered passes its sum on to the sources of its edges.
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      std::uint32_t const to = queue_[next];
      queued_[to] = 0;
      Distance const reached = distances_[to];
      for (std::uint32_t e = first_into_[to]; e < first_into_[to + 1]; ++e) {
        Edge const& edge = into_[e];
        T const sum = edge.value + reached.value;
        if (reached_[edge.from] && !(sum < distances_[edge.from].value)) continue;
        // A walk longer than the points lowers a sum only round a cycle
        // of negative sum.
        if (reached.edges > n) {
          reached_.assign(n, 0);
          return false;
        }
        distances_[edge.from] = Distance{sum, reached.edges + 1};
        reached_[edge.from] = 1;
        if (!queued_[edge.from]) queue_.push_back(edge.from);
        queued_[edge.from] = 1;
      }
    }
    return true;
  }

  // The point's sum and walk; null when no walk reaches a target (or the
  // point is not in the table computed).
  Distance const* find(unsigned id) const {
    if (points_ == nullptr) return nullptr;
    std::size_t const at = index_of(id, kUnknown);
    return at != kUnknown && reached_[at] ? &distances_[at] : nullptr;
  }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // The point's place in the table, trying `hint` first.
  std::size_t index_of(unsigned id, std::size_t hint) const {
    auto const* begin = points_->begin();
    if (hint < points_->size() && begin[hint].first == id) return hint;
    auto const* found = points_->find(id);
    return found != points_->end() ? static_cast<std::size_t>(found - begin) : kUnknown;
  }

  struct Edge {
    std::uint32_t from;
    T value;
  };
  // Every edge of the table's lists, by target: those into point j are
  // into_[first_into_[j], first_into_[j + 1]).
  void gather_edges_into_points() {
    std::size_t const n = points_->size();
    all_.clear();
    first_into_.assign(n + 2, 0);
    for (std::size_t i = 0; i < n; ++i) {
      for (auto const* node = points_->begin()[i].head.get(); node; node = node->next.get()) {
        std::size_t const to = index_of(node->target, node->place);
        if (to == kUnknown) continue;
        all_.push_back(Targeted{static_cast<std::uint32_t>(to), Edge{static_cast<std::uint32_t>(i),
                                                                     node->value}});
        ++first_into_[to + 2];
      }
    }
    for (std::size_t j = 2; j < n + 2; ++j) first_into_[j] += first_into_[j - 1];
    into_.resize(all_.size());
    for (Targeted const& t : all_) into_[first_into_[t.to + 1]++] = t.edge;
  }
  struct Targeted {
    std::uint32_t to;
    Edge edge;
  };

  detail::TNPointTable<T> const* points_ = nullptr;
  std::vector<Targeted> all_;
  std::vector<std::uint32_t> first_into_;
  std::vector<Edge> into_;
  std::vector<std::uint32_t> queue_;
  std::vector<char> queued_;
  std::vector<Distance> distances_;
  std::vector<char> reached_;
};

}  // namespace ridaz

#endif
