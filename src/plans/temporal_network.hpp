#ifndef RIDAZ_PLANS_TEMPORAL_NETWORK_HPP
#define RIDAZ_PLANS_TEMPORAL_NETWORK_HPP

// Simple temporal network: time points named by keys, difference constraints
// between them, and the earliest time of every point kept up to date as each
// constraint arrives.
//
// The forward temporal planner keeps one network per search state and copies
// its parent's network into every successor, so copies must be cheap: the
// potentials and the list heads live in sorted flat arrays indexed by small
// ids, and out-edge lists are persistent (a list only grows by a new head),
// which lets copies share every list node without ever seeing each other's
// additions. The key-independent algorithms live in temporal_network.cpp,
// instantiated once per number type (ridaz::rational and double).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "core/errors.hpp"
#include "core/hash_combine.hpp"
#include "core/numbers.hpp"
#include "plans/bound.hpp"

namespace ridaz {

RIDAZ_DECLARE_ERROR(TemporalNetworkIsUnsat);

// The failure of asking a network whose constraints contradict each other
// for its times.
[[noreturn]] inline void refuse_inconsistent_network() {
  throw TemporalNetworkIsUnsat(
      "The temporal constraints contradict each other: no times satisfy them");
}

// One node of a persistent out-edge list. Never changed once made.
template <class T>
struct TNNeighbors {
  unsigned target;
  Bound<T> bound;
  std::shared_ptr<TNNeighbors<T>> next;

  // Lists can be tens of thousands of nodes long: release the nodes that
  // only this list owns one after another instead of recursively, which
  // would overflow the stack.
  ~TNNeighbors() {
    std::shared_ptr<TNNeighbors<T>> rest = std::move(next);
    while (rest && rest.use_count() == 1) rest = std::move(rest->next);
  }
};

// Hash of the networks' pair keys: the first member's hash mixed with the
// second's, by the library's one mixing step.
struct TNKeyHash {
  template <class A, class B>
  std::size_t operator()(std::pair<A, B> const& key) const noexcept {
    std::uint64_t h = std::hash<A>()(key.first);
    hash_combine(h, std::hash<B>()(key.second));
    return static_cast<std::size_t>(h);
  }
};

// Numbers keys as time points 0, 1, 2 ... in the order they are first seen.
// Owned by the network's user; several networks may share one numbering.
//
// The forward planner looks up two keys for every constraint it adds, so
// the numbering is an open-addressing table rather than a node-based map:
// the ids are dense, so the keys sit in a vector indexed by id, and the
// table's slots hold ids (plus one, zero being empty), probed linearly from
// the key's hash.
template <class K>
struct TNInterpreter {
  std::vector<unsigned> key_to_id;
  unsigned next_id = 0;
  std::vector<K> id_to_key;

  unsigned get_id(K const& key) {
    // At most half full, so probe runs stay short.
    if ((std::size_t{next_id} + 1) * 2 > key_to_id.size()) grow();
    unsigned& entry = key_to_id[slot(key)];
    if (entry != 0) return entry - 1;
    id_to_key.push_back(key);
    entry = next_id + 1;
    return next_id++;
  }

  // The key's id when it has one; numbers nothing.
  std::optional<unsigned> find_id(K const& key) const {
    if (key_to_id.empty()) return std::nullopt;
    unsigned const entry = key_to_id[slot(key)];
    if (entry == 0) return std::nullopt;
    return entry - 1;
  }

  // The reference lasts until the next key is numbered.
  K const& get_key(unsigned id) const {
    if (id >= id_to_key.size()) {
      InternalError error("The temporal network has no time point numbered ");
      error << id;
      throw error;
    }
    return id_to_key[id];
  }

 private:
  // The pair hash leaves the low bits of aligned pointers alike; the
  // multiplication spreads them before the table takes its high bits.
  static std::size_t home(K const& key, std::size_t mask) {
    std::uint64_t const h = static_cast<std::uint64_t>(TNKeyHash()(key)) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(h >> 32) & mask;
  }

  // The key's slot, or the empty slot where it would go.
  std::size_t slot(K const& key) const {
    std::size_t const mask = key_to_id.size() - 1;
    std::size_t at = home(key, mask);
    while (key_to_id[at] != 0 && !(id_to_key[key_to_id[at] - 1] == key)) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::vector<unsigned> slots(key_to_id.empty() ? 64 : key_to_id.size() * 2, 0);
    std::size_t const mask = slots.size() - 1;
    for (unsigned id = 0; id < next_id; ++id) {
      std::size_t at = home(id_to_key[id], mask);
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = id + 1;
    }
    key_to_id.swap(slots);
  }
};

namespace detail {

template <class T>
using TNPotentials = boost::container::flat_map<unsigned, T>;
template <class T>
using TNOutEdges = boost::container::flat_map<unsigned, std::shared_ptr<TNNeighbors<T>>>;

template <class T>
T tn_number(rational const& value);

// A new node {target, bound, next}, from the thread's current node pool
// when there is one (see tn_node_pool.hpp).
template <class T>
std::shared_ptr<TNNeighbors<T>> tn_make_node(unsigned target, Bound<T> const& bound,
                                             std::shared_ptr<TNNeighbors<T>> next);

template <class T>
bool tn_add_constraint(TNOutEdges<T>& out_edges, unsigned x, unsigned y, Bound<T> const& bound);

template <class T>
bool tn_incremental_check(TNPotentials<T>& potentials, TNOutEdges<T> const& out_edges,
                          T const& tolerance, unsigned x, unsigned y, Bound<T> const& bound);

#define RIDAZ_TN_DECLARE(T, EXTERN)                                                         \
  EXTERN template T tn_number<T>(rational const&);                                          \
  EXTERN template std::shared_ptr<TNNeighbors<T>> tn_make_node<T>(                          \
      unsigned, Bound<T> const&, std::shared_ptr<TNNeighbors<T>>);                          \
  EXTERN template bool tn_add_constraint<T>(TNOutEdges<T>&, unsigned, unsigned,             \
                                            Bound<T> const&);                               \
  EXTERN template bool tn_incremental_check<T>(TNPotentials<T>&, TNOutEdges<T> const&,      \
                                               T const&, unsigned, unsigned, Bound<T> const&)

RIDAZ_TN_DECLARE(rational, extern);
RIDAZ_TN_DECLARE(double, extern);

}  // namespace detail

template <class K, class T>
class TemporalNetwork {
 public:
  using Solution = std::unordered_map<K, T, TNKeyHash>;

  explicit TemporalNetwork(rational const& epsilon)
      : epsilon(detail::tn_number<T>(epsilon)),
        tolerance(detail::tn_number<T>(epsilon / rational(100))),
        consistent(true) {}

  // Member by member, sharing every list node. A copy is made to be
  // extended (a successor state's network gets the new state's points and
  // edges), so its arrays get room for a few more entries: copied at their
  // exact size, the first new point would move each whole array again.
  TemporalNetwork(TemporalNetwork const& other)
      : epsilon(other.epsilon), tolerance(other.tolerance), consistent(other.consistent) {
    potentials.reserve(other.potentials.size() + kCopySpare);
    potentials = other.potentials;
    out_edges.reserve(other.out_edges.size() + kCopySpare);
    out_edges = other.out_edges;
  }
  TemporalNetwork(TemporalNetwork&&) = default;
  TemporalNetwork& operator=(TemporalNetwork const&) = default;
  TemporalNetwork& operator=(TemporalNetwork&&) = default;
  ~TemporalNetwork() = default;

  // Read by the users: the forward planner separates events by epsilon.
  T epsilon;
  // A time is never raised by this much or less.
  T tolerance;
  // Cleared for good by the first constraint that contradicts the others.
  bool consistent;
  // Earliest time found so far for each time point; the const check
  // updates it.
  mutable detail::TNPotentials<T> potentials;
  detail::TNOutEdges<T> out_edges;

  // True when the point is new to this network.
  bool add_time_point(unsigned id) {
    auto at = potentials.lower_bound(id);
    if (at != potentials.end() && at->first == id) return false;
    potentials.emplace_hint(at, id, T(0));
    return true;
  }

  // Links the bound in front of x's list unless an edge x -> y at least as
  // tight is there already; true when something was linked.
  bool add_constraint(unsigned x, unsigned y, Bound<T> const& bound) {
    return detail::tn_add_constraint<T>(out_edges, x, y, bound);
  }

  // Links the bound in front of x's list unconditionally.
  bool link(unsigned x, unsigned y, Bound<T> const& bound) {
    std::shared_ptr<TNNeighbors<T>>& head = out_edges[x];
    head = detail::tn_make_node<T>(y, bound, std::move(head));
    return true;
  }

  // Propagates the edge x -> y from y only; false when it closes a cycle
  // that no times can satisfy.
  bool incremental_check(unsigned x, unsigned y, Bound<T> const& bound) const {
    return detail::tn_incremental_check<T>(potentials, out_edges, tolerance, x, y, bound);
  }

  // time(x) - time(y) <= value.
  void add_le(TNInterpreter<K>& interpreter, K const& x, K const& y, T const& value) {
    unsigned ix = interpreter.get_id(x);
    unsigned iy = interpreter.get_id(y);
    add_time_point(ix);
    bool const fresh = add_time_point(iy);
    if (!consistent) return;
    Bound<T> bound{value, false};
    // No edge can lead to a point this network did not have: the new edge
    // goes in front without a search of x's list, which for the plan's
    // start and for long-lived instances grows with every action opened.
    bool const changed = fresh ? link(ix, iy, bound) : add_constraint(ix, iy, bound);
    if (changed) consistent = incremental_check(ix, iy, bound);
  }

  Solution get_min_makespan_solution(TNInterpreter<K>& interpreter) const {
    if (!consistent) refuse_inconsistent_network();
    Solution result;
    result.reserve(potentials.size());
    for (auto const& entry : potentials) result[interpreter.get_key(entry.first)] = entry.second;
    return result;
  }

 private:
  // Enough for an opened action's start, end and usual handful of pending
  // instances; a copy that grows further reallocates as usual.
  static constexpr std::size_t kCopySpare = 8;
};

}  // namespace ridaz

#endif
