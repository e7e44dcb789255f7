#include "plans/temporal_network.hpp"

#include "plans/tn_node_pool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ridaz {
namespace detail {

template <class T>
T tn_number(rational const& value) {
  return static_cast<T>(value);
}

template <class T>
std::shared_ptr<TNNeighbors<T>> tn_make_node(unsigned target, std::uint32_t serial,
                                             Bound<T> const& bound,
                                             std::shared_ptr<TNNeighbors<T>> next) {
  TNNodePool* const pool = tn_current_node_pool<T>();
  auto node = pool != nullptr
                  ? std::allocate_shared<TNNeighbors<T>>(TNNodeAllocator<TNNeighbors<T>>(pool))
                  : std::make_shared<TNNeighbors<T>>();
  node->target = target;
  node->serial = serial;
  node->bound = bound;
  node->next = std::move(next);
  return node;
}

template <class T>
bool tn_tightens(TNNeighbors<T> const* node, unsigned y, std::uint32_t born,
                 Bound<T> const& bound) {
  for (; node != nullptr && node->serial >= born; node = node->next.get()) {
    if (node->target != y) continue;
    Bound<T> const& old = node->bound;
    if (old.value < bound.value) return false;
    // At equal values only a strict bound tightens a non-strict one.
    return !(old.value == bound.value && (old.strict || !bound.strict));
  }
  return true;
}

namespace {

// The propagation's queue, kept from call to call on each thread: a
// propagation usually visits a few points, and a fresh vector would cost
// more than the visits.
std::vector<std::pair<unsigned, std::size_t>>& tn_propagation_queue() {
  thread_local std::vector<std::pair<unsigned, std::size_t>> queue;
  return queue;
}

}  // namespace

template <class T>
bool tn_incremental_check(TNPointTable<T>& points, T const& tolerance, unsigned x, unsigned y,
                          Bound<T> const& bound, TNTrial<T> const* trial) {
  auto undo = trial != nullptr ? trial->undo : nullptr;
  // A point of the network is where it was unless a missing one had to be
  // made (only through add_constraint and incremental_check called on their
  // own), which moves the others: points are looked up by id each time.
  auto slot = [&points, undo](unsigned id) {
    auto at = points.lower_bound(id);
    if (at != points.end() && at->first == id) return at;
    std::size_t const index = static_cast<std::size_t>(at - points.begin());
    if (undo != nullptr) undo->emplace_back(id, T(0), false, index);
    return points.insert(at, id, 0);
  };
  auto raise = [undo, &points](TNPoint<T>& point, T const& value) {
    if (undo != nullptr) {
      undo->emplace_back(point.first, point.second, true,
                         static_cast<std::size_t>(&point - points.begin()));
    }
    point.second = value;
  };
  T const& w = bound.value;
  T raised = slot(x)->second - w;
  auto target = slot(y);
  if (!(raised - target->second > tolerance)) return true;
  raise(*target, raised);

  // Each entry carries a lower bound on the length of the chain of raises
  // that set its point's time (entries leave the queue in order of length).
  // A raise is made only when it exceeds the tolerance, so a chain longer
  // than the number of points has gone round a cycle whose bounds add up to
  // less than minus the tolerance: the network is inconsistent. Without this
  // cut-off such a cycle that the closing edge does not reveal (its edges
  // each asked for less than the tolerance when they were added) would be
  // propagated forever. In exact numbers it changes no other answer; in
  // double, a cycle adding up to minus the tolerance within rounding may be
  // reported inconsistent where rounding alone would have stopped the
  // propagation after some rounds.
  // Fetched only here: most calls end at the first step, and a thread's
  // own storage costs a lookup of its own.
  std::vector<std::pair<unsigned, std::size_t>>& queue = tn_propagation_queue();
  queue.clear();
  queue.emplace_back(y, 1);
  for (std::size_t next = 0; next < queue.size(); ++next) {
    unsigned const g = queue[next].first;
    std::size_t const depth = queue[next].second;
    auto source = points.find(g);
    // A point made during the walk moves the table's entries, but moving a
    // head keeps its nodes alive: the walk holds the first node itself.
    TNNeighbors<T> const* const head =
        trial != nullptr && trial->head != nullptr && g == x ? trial->head
                                   : (source != points.end() ? source->head.get() : nullptr);
    if (head == nullptr) continue;
    T from = source->second;
    // Shadowed, looser nodes are visited too; they never raise anything that
    // the tighter node before them has not raised already.
    for (TNNeighbors<T> const* node = head; node; node = node->next.get()) {
      T candidate = from - node->bound.value;
      auto to = slot(node->target);
      if (!(candidate - to->second > tolerance)) continue;
      if (g == x && node->target == y && node->bound.value == w) return false;
      if (depth + 1 >= points.size()) return false;
      raise(*to, candidate);
      if (node->target == g) from = candidate;
      queue.emplace_back(node->target, depth + 1);
    }
  }
  return true;
}

template <class T>
void tn_undo(TNPointTable<T>& points, std::vector<TNChange<T>>& undo) {
  for (auto change = undo.rbegin(); change != undo.rend(); ++change) {
    auto at = tn_point_at<T>(points, std::get<0>(*change), std::get<3>(*change));
    if (at == points.end()) continue;
    if (std::get<2>(*change)) {
      at->second = std::get<1>(*change);
    } else {
      points.erase(at);
    }
  }
  undo.clear();
}

RIDAZ_TN_DECLARE(rational, );
RIDAZ_TN_DECLARE(double, );

}  // namespace detail
}  // namespace ridaz
