#ifndef RIDAZ_PLANS_TN_DORMANT_NETWORK_HPP
#define RIDAZ_PLANS_TN_DORMANT_NETWORK_HPP

// A temporal network kept as the points where it differs from another
// network, its base, which it holds: to be copied again, never changed.
//
// The forward planner keeps the network of every state it has expanded
// while that state's successors wait in its queues, and makes a successor
// again by copying it. A network differs from its parent's in a few points
// (an opened action's new ones, the potentials a constraint raised), while
// its point table holds dozens: kept whole, the tables were half of a
// search's memory. The changes are taken from the nearest ancestor kept
// whole rather than from the parent, so a copy is one merge of two tables,
// and the networks that are read while the search works on them (the
// expanded state's, the successors') stay flat tables.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "plans/temporal_network.hpp"
#include "plans/tn_point_table.hpp"

namespace ridaz {

template <class K, class T>
class TNDormantNetwork {
 public:
  using Network = TemporalNetwork<K, T>;

  // Keeps `network` as its changes from `base` when there are at most
  // `most` of them (see TNPointTable::changes_from) and true; false, with
  // nothing kept, otherwise. The base must stay as it is: only networks
  // that are never changed again are used as bases.
  bool keep(Network const& network, std::shared_ptr<Network const> base, std::size_t most) {
    if (!base) return false;
    detail::TNPointTable<T> changes;
    if (!network.potentials.changes_from(base->potentials, most, changes)) return false;
    changes_.swap(changes);
    base_ = std::move(base);
    nodes_made_ = network.nodes_made();
    consistent_ = network.consistent;
    return true;
  }

  // Whether a network is kept.
  bool kept() const noexcept { return base_ != nullptr; }
  // The base of the kept network; null when none is kept.
  std::shared_ptr<Network const> const& base() const noexcept { return base_; }
  // Points kept.
  std::size_t size() const noexcept { return changes_.size(); }

  // A copy of the kept network, which must be there.
  std::shared_ptr<Network> copy() const {
    return std::make_shared<Network>(*base_, changes_, nodes_made_, consistent_);
  }

  // Keeps nothing.
  void clear() noexcept {
    detail::TNPointTable<T>().swap(changes_);
    base_.reset();
  }

 private:
  std::shared_ptr<Network const> base_;
  detail::TNPointTable<T> changes_;
  std::uint32_t nodes_made_ = 0;
  bool consistent_ = true;
};

}  // namespace ridaz

#endif
