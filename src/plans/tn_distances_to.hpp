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
    restart(points);
    for (std::size_t i = 0; i < points.size(); ++i) wanted_[i] = 1;
    for (std::size_t i = 0; i < points.size(); ++i) walk_list(i);
    return settle(targets);
  }

  // The same for the points of `sources` alone (ids that are not points
  // of the table are passed over): only the points their edges lead to are
  // walked, which every walk from them to a target stays among, so where
  // the whole table's sums settle, the sums found for the sources are the
  // ones it gives. False when the walked points' sums do not settle. The
  // forward planner asks for a few pending points of a network that holds
  // the whole path behind them.
  bool compute(detail::TNPointTable<T> const& points,
               std::vector<std::pair<unsigned, T>> const& targets,
               std::vector<unsigned> const& sources) {
    restart(points);
    stack_.clear();
    for (unsigned const id : sources) {
      std::size_t const at = index_of(id, kUnknown);
      if (at != kUnknown) want(at);
    }
    while (!stack_.empty()) {
      std::uint32_t const from = stack_.back();
      stack_.pop_back();
      walk_list(from);
    }
    return settle(targets);
  }

  // The point's sum and walk; null when no walk reaches a target (or the
  // point is not in the table computed).
  Distance const* find(unsigned id) const {
    if (points_ == nullptr) return nullptr;
    std::size_t const at = index_of(id, kUnknown);
    return at != kUnknown && distances_[at].edges != 0 ? &distances_[at] : nullptr;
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
  // A walked edge with its target. Made in place from its fields: built
  // whole on the stack and copied in, it is read back wider than it was
  // written, which holds the copy until the stores have landed.
  struct Targeted {
    Targeted(std::uint32_t to_, std::uint32_t from_, T const& value_)
        : to(to_), from(from_), value(value_) {}
    std::uint32_t to;
    std::uint32_t from;
    T value;
  };
  // A walked list's edges: all_[begin, end).
  struct List {
    std::uint32_t begin;
    std::uint32_t end;
  };

  // Everything of the last computation dropped, for `points`.
  void restart(detail::TNPointTable<T> const& points) {
    points_ = &points;
    std::size_t const n = points.size();
    wanted_.assign(n, 0);
    all_.clear();
    lists_.resize(n);
    first_into_.assign(n + 2, 0);
  }

  // The list's nodes are scattered over the pools of many expansions: its
  // head is asked for now, while the lists found before it are walked.
  void want(std::size_t at) {
    if (wanted_[at]) return;
    wanted_[at] = 1;
    stack_.push_back(static_cast<std::uint32_t>(at));
    __builtin_prefetch(points_->begin()[at].head.get());
  }

  // The edges of the list of the point at `i` onto all_, counted by
  // target, their targets wanted in turn.
  void walk_list(std::size_t i) {
    std::size_t const first = all_.size();
    for (auto const* node = points_->begin()[i].head.get(); node; node = node->next.get()) {
      std::size_t const to = index_of(node->target, node->place);
      if (to == kUnknown) continue;
      all_.emplace_back(static_cast<std::uint32_t>(to), static_cast<std::uint32_t>(i),
                        node->value);
      ++first_into_[to + 2];
      want(to);
    }
    lists_[i] = List{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(all_.size())};
  }

  // The walked edges by target, those into point j in
  // into_[first_into_[j], first_into_[j + 1]), each target's by their
  // sources' places in the table, whatever order the lists were walked in;
  // then the sums, from the wanted targets.
  bool settle(std::vector<std::pair<unsigned, T>> const& targets) {
    std::size_t const n = points_->size();
    for (std::size_t j = 2; j < n + 2; ++j) first_into_[j] += first_into_[j - 1];
    into_.resize(all_.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (!wanted_[i]) continue;
      for (std::uint32_t e = lists_[i].begin; e < lists_[i].end; ++e) {
        Targeted const& t = all_[e];
        into_[first_into_[t.to + 1]++] = Edge{t.from, t.value};
      }
    }
    // A point is reached when its walk has edges: a target's has one.
    distances_.assign(n, Distance{T(), 0});
    queued_.assign(n, 0);
    queue_.clear();
    Distance* const distances = distances_.data();
    char* const queued = queued_.data();
    for (auto const& target : targets) {
      std::size_t const at = index_of(target.first, kUnknown);
      if (at == kUnknown || !wanted_[at]) continue;
      if (distances[at].edges != 0 && !(target.second < distances[at].value)) continue;
      distances[at] = Distance{target.second, 1};
      if (!queued[at]) queue_.push_back(static_cast<std::uint32_t>(at));
      queued[at] = 1;
    }
    // Each point lowered passes its sum on to the sources of its edges.
    std::uint32_t const* const first_into = first_into_.data();
    Edge const* const into = into_.data();
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      std::uint32_t const to = queue_[next];
      queued[to] = 0;
      Distance const reached = distances[to];
      for (std::uint32_t e = first_into[to]; e < first_into[to + 1]; ++e) {
        Edge const& edge = into[e];
        T const sum = edge.value + reached.value;
        Distance& from = distances[edge.from];
        if (from.edges != 0 && !(sum < from.value)) continue;
        // A walk longer than the points lowers a sum only round a cycle
        // of negative sum.
        if (reached.edges > n) {
          distances_.assign(n, Distance{T(), 0});
          return false;
        }
        from = Distance{sum, reached.edges + 1};
        if (!queued[edge.from]) queue_.push_back(edge.from);
        queued[edge.from] = 1;
      }
    }
    return true;
  }

  detail::TNPointTable<T> const* points_ = nullptr;
  std::vector<char> wanted_;
  std::vector<std::uint32_t> stack_;
  std::vector<Targeted> all_;
  std::vector<List> lists_;
  std::vector<std::uint32_t> first_into_;
  std::vector<Edge> into_;
  std::vector<std::uint32_t> queue_;
  std::vector<char> queued_;
  std::vector<Distance> distances_;
};

}  // namespace ridaz

#endif
