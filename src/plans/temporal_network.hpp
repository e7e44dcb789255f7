#ifndef RIDAZ_PLANS_TEMPORAL_NETWORK_HPP
#define RIDAZ_PLANS_TEMPORAL_NETWORK_HPP

// Simple temporal network: time points named by keys, difference constraints
// between them, and the earliest time of every point kept up to date as each
// constraint arrives.
//
// The forward temporal planner keeps one network per search state and copies
// its parent's network into every successor, so copies must be cheap: the
// points, each with its potential and its list head, live in one sorted
// table indexed by small ids, and out-edge lists are persistent (a list only
// grows by a new head), which lets copies share every list node without ever
// seeing each other's additions. The key-independent algorithms live in
// temporal_network.cpp, instantiated once per number type (ridaz::rational
// and double).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/hash_combine.hpp"
#include "core/numbers.hpp"
#include "plans/bound.hpp"
#include "plans/tn_list_head.hpp"
#include "plans/tn_node_ref.hpp"
#include "plans/tn_point_table.hpp"

namespace ridaz {

RIDAZ_DECLARE_ERROR(TemporalNetworkIsUnsat);

// The failure of asking a network whose constraints contradict each other
// for its times.
[[noreturn]] inline void refuse_inconsistent_network() {
  throw TemporalNetworkIsUnsat(
      "The temporal constraints contradict each other: no times satisfy them");
}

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
// the key's hash. A search numbers a few keys for every successor it makes,
// so the table grows to millions of slots that no cache holds: each slot
// also keeps 32 bits of its key's hash, and a probe reads a key (another
// cache miss) only where those bits match.
template <class K>
struct TNInterpreter {
  struct Slot {
    unsigned id_plus_one;  // zero: empty
    std::uint32_t tag;     // the key's hash bits above the table's index
  };
  std::vector<Slot> key_to_id;
  unsigned next_id = 0;
  std::vector<K> id_to_key;

  unsigned get_id(K const& key) {
    // At most half full, so probe runs stay short.
    if ((std::size_t{next_id} + 1) * 2 > key_to_id.size()) grow();
    std::uint64_t const h = hash(key);
    Slot& entry = key_to_id[slot(key, h)];
    if (entry.id_plus_one != 0) return entry.id_plus_one - 1;
    id_to_key.push_back(key);
    entry = Slot{next_id + 1, tag(h)};
    return next_id++;
  }

  // The key's id when it has one; numbers nothing.
  std::optional<unsigned> find_id(K const& key) const {
    if (key_to_id.empty()) return std::nullopt;
    Slot const entry = key_to_id[slot(key, hash(key))];
    if (entry.id_plus_one == 0) return std::nullopt;
    return entry.id_plus_one - 1;
  }

  // Asks the memory system for the slot where a probe for `key` begins;
  // only a hint, numbering nothing. Always inlined: GCC takes a function
  // that only prefetches for one without effects and drops its calls.
  [[gnu::always_inline]] void prefetch(K const& key) const noexcept {
    if (!key_to_id.empty()) __builtin_prefetch(&key_to_id[home(hash(key), key_to_id.size() - 1)]);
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
  static std::uint64_t hash(K const& key) {
    return static_cast<std::uint64_t>(TNKeyHash()(key)) * 0x9e3779b97f4a7c15ULL;
  }
  static std::size_t home(std::uint64_t h, std::size_t mask) {
    return static_cast<std::size_t>(h >> 32) & mask;
  }
  // The low half: the index takes its bits from the high half.
  static std::uint32_t tag(std::uint64_t h) { return static_cast<std::uint32_t>(h); }

  // The key's slot, or the empty slot where it would go.
  std::size_t slot(K const& key, std::uint64_t h) const {
    std::size_t const mask = key_to_id.size() - 1;
    std::uint32_t const t = tag(h);
    std::size_t at = home(h, mask);
    for (;; at = (at + 1) & mask) {
      Slot const& s = key_to_id[at];
      if (s.id_plus_one == 0) return at;
      if (s.tag == t && id_to_key[s.id_plus_one - 1] == key) return at;
    }
  }

  void grow() {
    std::vector<Slot> slots(key_to_id.empty() ? 64 : key_to_id.size() * 2, Slot{0, 0});
    std::size_t const mask = slots.size() - 1;
    // The tags are the hashes' low halves and the old index came from the
    // high half, so every key is hashed again.
    for (unsigned id = 0; id < next_id; ++id) {
      std::uint64_t const h = hash(id_to_key[id]);
      std::size_t at = home(h, mask);
      while (slots[at].id_plus_one != 0) at = (at + 1) & mask;
      slots[at] = Slot{id + 1, tag(h)};
    }
    key_to_id.swap(slots);
  }
};

namespace detail {

template <class T>
using TNPotentials = TNPointTable<T>;

// The points' list heads read as a map from id to head, without the
// points that have none; a view of the network's table.
template <class T>
class TNOutEdges {
 public:
  using Head = TNListHead<T>;
  struct Entry {
    unsigned first;
    Head const& second;
    Entry const* operator->() const noexcept { return this; }
  };
  class iterator {
   public:
    iterator(TNPoint<T> const* at, TNPoint<T> const* end) noexcept : at_(at), end_(end) { skip(); }
    Entry operator*() const noexcept { return Entry{at_->first, at_->head}; }
    Entry operator->() const noexcept { return **this; }
    iterator& operator++() noexcept {
      ++at_;
      skip();
      return *this;
    }
    bool operator==(iterator const& other) const noexcept { return at_ == other.at_; }
    bool operator!=(iterator const& other) const noexcept { return at_ != other.at_; }

   private:
    void skip() noexcept {
      while (at_ != end_ && !at_->head) ++at_;
    }
    TNPoint<T> const* at_;
    TNPoint<T> const* end_;
  };

  explicit TNOutEdges(TNPointTable<T> const& table) noexcept : table_(&table) {}

  iterator begin() const noexcept { return iterator(table_->begin(), table_->end()); }
  iterator end() const noexcept { return iterator(table_->end(), table_->end()); }
  bool empty() const noexcept { return begin() == end(); }
  iterator find(unsigned id) const noexcept {
    TNPoint<T> const* found = table_->find(id);
    if (found == table_->end() || !found->head) return end();
    return iterator(found, table_->end());
  }
  std::size_t count(unsigned id) const noexcept { return find(id) != end() ? 1 : 0; }
  // InternalError for a point without a list.
  Head const& at(unsigned id) const {
    iterator found = find(id);
    if (found == end()) throw InternalError("no out-edge list for this id");
    return found->second;
  }

 private:
  TNPointTable<T> const* table_;
};

template <class T>
T tn_number(rational const& value);

// Whether x's list lacks an edge to y at least as tight as the bound; `born`
// is y's TNPoint::born (0 when y is not a point of the network: the whole
// list is searched). Inline: every constraint given asks it, and for a new
// point the walk ends at the first node.
template <class T>
bool tn_tightens(TNNeighbors<T> const* node, unsigned y, std::uint32_t born,
                 Bound<T> const& bound) {
  for (; node != nullptr && node->serial >= born; node = node->next.get()) {
    if (node->target != y) continue;
    if (node->value < bound.value) return false;
    // At equal values only a strict bound tightens a non-strict one.
    return !(node->value == bound.value && (node->strict || !bound.strict));
  }
  return true;
}

// A change of a point, written down so that it can be put back: (id, old
// potential, whether the point existed, where it was in the table). Undone
// newest first, every change meets the table as it left it, so the place
// is found without a search; it is checked all the same.
template <class T>
using TNChange = std::tuple<unsigned, T, bool, std::size_t>;

// Where the point with this id is, trying `hint` first.
template <class T>
TNPoint<T>* tn_point_at(TNPointTable<T>& points, unsigned id, std::size_t hint) noexcept {
  if (hint < points.size() && points.begin()[hint].first == id) return points.begin() + hint;
  return points.find(id);
}

// A trial edge: the propagation reads x's list as this node followed by the
// list itself (a null node: the list alone), and the potentials it changes
// are written down so that they can be put back.
template <class T>
struct TNTrial {
  TNNeighbors<T> const* head;
  std::vector<TNChange<T>>* undo;
};

template <class T>
bool tn_incremental_check(TNPointTable<T>& points, T const& tolerance, unsigned x, unsigned y,
                          Bound<T> const& bound, TNTrial<T> const* trial = nullptr);

// The propagation of incremental_check beyond its first step: y has just
// been raised by the edge x -> y, and every point its raise reaches is
// raised in turn.
template <class T>
bool tn_propagate(TNPointTable<T>& points, T const& tolerance, unsigned x, unsigned y,
                  Bound<T> const& bound, TNTrial<T> const* trial);

// Puts back the potentials a trial changed, newest change first.
template <class T>
void tn_undo(TNPointTable<T>& points, std::vector<TNChange<T>>& undo);

#define RIDAZ_TN_DECLARE(T, EXTERN)                                                          \
  EXTERN template T tn_number<T>(rational const&);                                           \
  EXTERN template bool tn_incremental_check<T>(TNPointTable<T>&, T const&, unsigned, unsigned, \
                                               Bound<T> const&, TNTrial<T> const*);           \
  EXTERN template bool tn_propagate<T>(TNPointTable<T>&, T const&, unsigned, unsigned,      \
                                       Bound<T> const&, TNTrial<T> const*);                   \
  EXTERN template void tn_undo<T>(TNPointTable<T>&, std::vector<TNChange<T>>&)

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
        consistent(true),
        out_edges(potentials) {}

  // Member by member, sharing every list node.
  TemporalNetwork(TemporalNetwork const& other)
      : epsilon(other.epsilon),
        tolerance(other.tolerance),
        consistent(other.consistent),
        potentials(other.potentials),
        out_edges(potentials),
        nodes_made_(other.nodes_made_) {}
  TemporalNetwork(TemporalNetwork&& other) noexcept
      : epsilon(std::move(other.epsilon)),
        tolerance(std::move(other.tolerance)),
        consistent(other.consistent),
        potentials(std::move(other.potentials)),
        out_edges(potentials),
        nodes_made_(other.nodes_made_) {}
  TemporalNetwork& operator=(TemporalNetwork const& other) {
    if (this != &other) {
      epsilon = other.epsilon;
      tolerance = other.tolerance;
      consistent = other.consistent;
      potentials = other.potentials;
      nodes_made_ = other.nodes_made_;
    }
    return *this;
  }
  TemporalNetwork& operator=(TemporalNetwork&& other) noexcept {
    epsilon = std::move(other.epsilon);
    tolerance = std::move(other.tolerance);
    consistent = other.consistent;
    potentials = std::move(other.potentials);
    nodes_made_ = other.nodes_made_;
    return *this;
  }
  ~TemporalNetwork() = default;
  // `base` with `changes` in place of its points of the same ids (see
  // TNPointTable::changes_from), with the node count and the consistency
  // given: a network kept as its changes from another, made whole again.
  TemporalNetwork(TemporalNetwork const& base, detail::TNPointTable<T> const& changes,
                  std::uint32_t nodes_made, bool consistent)
      : epsilon(base.epsilon),
        tolerance(base.tolerance),
        consistent(consistent),
        potentials(detail::TNPointTable<T>::merged(base.potentials, changes)),
        out_edges(potentials),
        nodes_made_(nodes_made) {}

  // What a network was before the changes made while it was recorded.
  struct Journal {
    std::vector<detail::TNChange<T>> potentials;
    // (id, where the point was) per node linked: the node's successor is
    // the head it replaced, so the old head need not be held here (which
    // would cost a count up and down per node).
    std::vector<std::pair<unsigned, std::size_t>> heads;
    bool consistent = true;
    std::uint32_t nodes_made = 0;
  };

  // From now on every change is written down in `journal` (which must
  // outlive the recording), until undo() puts the network back as it was:
  // a state made only to be valued can change its parent's network instead
  // of a copy. Copies made meanwhile are not recorded.
  void record(Journal& journal) {
    journal.potentials.clear();
    journal.heads.clear();
    journal.consistent = consistent;
    journal.nodes_made = nodes_made_;
    journal_ = &journal;
  }
  void undo() {
    Journal& journal = *journal_;
    journal_ = nullptr;
    // Newest first, each head is the node its change linked.
    for (auto change = journal.heads.rbegin(); change != journal.heads.rend(); ++change) {
      TNListHead<T>& head = detail::tn_point_at<T>(potentials, change->first, change->second)->head;
      if (head.use_count() == 1) {
        // Only this network holds the node: its link to the rest moves.
        TNNodeRef<T> const node = head.take();
        head.put(std::move(node->next));
      } else {
        // A copy made meanwhile shares the node and keeps it.
        TNNodeRef<T> next = head->next;
        head.drop();
        head.put(std::move(next));
      }
    }
    journal.heads.clear();
    detail::tn_undo<T>(potentials, journal.potentials);
    consistent = journal.consistent;
    nodes_made_ = journal.nodes_made;
  }

  // Read by the users: the forward planner separates events by epsilon.
  T epsilon;
  // A time is never raised by this much or less.
  T tolerance;
  // Cleared for good by the first constraint that contradicts the others.
  bool consistent;
  // The points: the earliest time found so far for each (the const check
  // updates it) and the head of its out-edge list.
  mutable detail::TNPotentials<T> potentials;
  // The list heads alone, as a map from id to head.
  detail::TNOutEdges<T> out_edges;

  // Nodes made by this network and those it was copied from.
  std::uint32_t nodes_made() const noexcept { return nodes_made_; }

  // True when the point is new to this network.
  bool add_time_point(unsigned id) {
    auto at = potentials.lower_bound(id);
    if (at != potentials.end() && at->first == id) return false;
    insert(at, id);
    return true;
  }

  // Links the bound in front of x's list unless an edge x -> y at least as
  // tight is there already; true when something was linked. A source that
  // is not yet a point of the network becomes one, with time 0.
  bool add_constraint(unsigned x, unsigned y, Bound<T> const& bound) {
    auto const target = potentials.find(y);
    std::uint32_t const born = target != potentials.end() ? target->born : 0;
    TNPoint<T>& source = point(x);
    if (!detail::tn_tightens<T>(source.head.get(), y, born, bound)) return false;
    prepend(source, y, bound);
    return true;
  }

  // Links the bound in front of x's list unconditionally.
  bool link(unsigned x, unsigned y, Bound<T> const& bound) {
    prepend(point(x), y, bound);
    return true;
  }

  // Propagates the edge x -> y from y only; false when it closes a cycle
  // that no times can satisfy.
  bool incremental_check(unsigned x, unsigned y, Bound<T> const& bound) const {
    detail::TNTrial<T> const recorded{nullptr, journal_ ? &journal_->potentials : nullptr};
    return detail::tn_incremental_check<T>(potentials, tolerance, x, y, bound,
                                           journal_ ? &recorded : nullptr);
  }

  // Whether the network would stay consistent if time(x) - time(y) <= value
  // were added by add_le, as a copy would tell; the network itself is left
  // as it was (numbering an unseen key aside).
  bool admits_le(TNInterpreter<K>& interpreter, K const& x, K const& y, T const& value) const {
    if (!consistent) return false;
    unsigned const ix = interpreter.get_id(x);
    unsigned const iy = interpreter.get_id(y);
    auto const source = potentials.find(ix);
    auto const target = potentials.find(iy);
    if (source == potentials.end() || target == potentials.end()) {
      TemporalNetwork copy(*this);
      copy.add_le(interpreter, x, y, value);
      return copy.consistent;
    }
    Bound<T> const bound{value, false};
    if (!detail::tn_tightens<T>(source->head.get(), iy, target->born, bound)) return true;
    TNNeighbors<T> const head{iy, nodes_made_, bound.value, source->head, bound.strict};
    thread_local std::vector<detail::TNChange<T>> undo;
    undo.clear();
    detail::TNTrial<T> const trial{&head, &undo};
    bool const admitted =
        detail::tn_incremental_check<T>(potentials, tolerance, ix, iy, bound, &trial);
    detail::tn_undo<T>(potentials, undo);
    return admitted;
  }

  // time(x) - time(y) <= value.
  void add_le(TNInterpreter<K>& interpreter, K const& x, K const& y, T const& value) {
    unsigned const ix = interpreter.get_id(x);
    add_le(ix, interpreter.get_id(y), value);
  }

  // The same by ids: add_time_point for both, then add_constraint and,
  // when that linked the bound, incremental_check, with each point looked
  // up once.
  void add_le(unsigned ix, unsigned iy, T const& value) {
    std::size_t at_x = index_of(ix, x_hint_);
    std::size_t const at_y = index_of(iy, y_hint_);
    if (at_y <= at_x && potentials.begin()[at_x].first != ix) x_hint_ = ++at_x;
    if (!consistent) return;
    TNPoint<T>& source = potentials.begin()[at_x];
    TNPoint<T>& target = potentials.begin()[at_y];
    Bound<T> const bound{value, false};
    if (!detail::tn_tightens<T>(source.head.get(), iy, target.born, bound)) return;
    prepend(source, iy, bound, at_y);
    // The check's first step, here where both points are at hand; the
    // propagation beyond it is the rare case.
    T const raised = source.second - value;
    if (!(raised - target.second > tolerance)) return;
    if (journal_ != nullptr) journal_->potentials.emplace_back(iy, target.second, true, at_y);
    target.second = raised;
    // A target without out-edges raises nothing further: the propagation
    // would only queue it and find its list empty. Most raises are of this
    // kind (an opened action's new instances, placed against its start).
    if (!target.head) return;
    detail::TNTrial<T> const recorded{nullptr, journal_ ? &journal_->potentials : nullptr};
    consistent = detail::tn_propagate<T>(potentials, tolerance, ix, iy, bound,
                                         journal_ ? &recorded : nullptr);
  }

  Solution get_min_makespan_solution(TNInterpreter<K>& interpreter) const {
    if (!consistent) refuse_inconsistent_network();
    Solution result;
    result.reserve(potentials.size());
    for (auto const& entry : potentials) result[interpreter.get_key(entry.first)] = entry.second;
    return result;
  }

 private:
  // Where the point is in the table, made first when new. The planner adds
  // runs of constraints that share a source or a target (an applied
  // instance against every pending one, the path against an opened start),
  // so each side first tries where it found its point last time: a hint
  // that a new point has made stale only fails to match.
  // The hint's check and the place index's guess stay inline in add_le;
  // the search (and the making of a new point) is a call of its own, so
  // that the common cases pay for no call and no saved registers.
  std::size_t index_of(unsigned id, std::size_t& hint) {
    if (hint < potentials.size() && potentials.begin()[hint].first == id) return hint;
    if (TNPoint<T> const* const guessed = potentials.guessed(id)) {
      hint = static_cast<std::size_t>(guessed - potentials.begin());
      return hint;
    }
    return find_or_insert(id, hint);
  }
  [[gnu::noinline]] std::size_t find_or_insert(unsigned id, std::size_t& hint) {
    auto at = potentials.lower_bound(id);
    if (at == potentials.end() || at->first != id) at = insert(at, id);
    hint = static_cast<std::size_t>(at - potentials.begin());
    return hint;
  }

  TNPoint<T>& point(unsigned id) {
    auto at = potentials.lower_bound(id);
    if (at == potentials.end() || at->first != id) at = insert(at, id);
    return *at;
  }

  TNPoint<T>* insert(TNPoint<T>* at, unsigned id) {
    if (journal_ != nullptr) {
      journal_->potentials.emplace_back(id, T(0), false,
                                        static_cast<std::size_t>(at - potentials.begin()));
    }
    return potentials.insert(at, id, nodes_made_);
  }

  // The older head stays behind the new one: other networks may share it.
  // `place`: where y is in the table, when known. Inline in add_le, which
  // makes a node for most constraints: as a call of its own, its saved
  // registers and arguments cost more than the lookup of the pool saves.
  [[gnu::always_inline]] void prepend(TNPoint<T>& source, unsigned y, Bound<T> const& bound,
                                      std::size_t place = TNNeighbors<T>::kNoPlace) {
    if (journal_ != nullptr) {
      journal_->heads.emplace_back(source.first,
                                   static_cast<std::size_t>(&source - potentials.begin()));
    }
    source.head.put(detail::tn_make_node<T>(potentials.node_pool(), y, nodes_made_, bound,
                                            source.head.take(), place));
    // Saturates rather than wraps: a wrapped count would cut searches short,
    // a saturated one only stops cutting them.
    if (nodes_made_ != UINT32_MAX) ++nodes_made_;
  }

  // Where add_le found its last source and target; never trusted unchecked.
  std::size_t x_hint_ = 0;
  std::size_t y_hint_ = 0;
  // Nodes made by this network and those it was copied from.
  std::uint32_t nodes_made_ = 0;
  // Where changes are written down while recorded; never copied.
  Journal* journal_ = nullptr;
};

}  // namespace ridaz

#endif
