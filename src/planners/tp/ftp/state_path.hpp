#pragma once

// The event instances applied from the root to a search state, newest
// first, as a persistent list: every successor adds one node in front of
// its parent's, so states with a common history share it.

#include <climits>
#include <memory>
#include <utility>

#include "planners/tp/event_instance.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class StatePath {
 public:
  // An instance whose time-point id is not recorded.
  static constexpr unsigned kNoId = UINT_MAX;

  StatePath(EventInstance const& event_instance, std::shared_ptr<StatePath> parent,
            unsigned tn_id = kNoId)
      : event_instance_(event_instance), parent_(std::move(parent)), tn_id_(tn_id) {}
  StatePath(StatePath const&) = delete;
  StatePath& operator=(StatePath const&) = delete;

  // Paths are as long as the search is deep: the nodes only this path owns
  // are released one after another, not by recursion.
  ~StatePath() { drop_parent(); }

  // The node made again as a new one, for a node no one else holds: a
  // let-go successor's node serves the next successor instead of a fresh
  // allocation. `parent` must not lead back to this node.
  void remake(EventInstance const& event_instance, std::shared_ptr<StatePath> parent,
              unsigned tn_id) noexcept {
    event_instance_ = event_instance;
    parent_ = std::move(parent);
    tn_id_ = tn_id;
  }
  // Lets go of the parent, for a node kept to be remade.
  void drop_parent() noexcept {
    std::shared_ptr<StatePath> rest = std::move(parent_);
    while (rest && rest.use_count() == 1) rest = std::move(rest->parent_);
  }

  EventInstance event_instance() const noexcept { return event_instance_; }
  // The instance's time-point id in the numbering of the planner that made
  // the node, kNoId when it was not given: the orderings of every opening
  // walk the path, and looking each instance up costs a hash.
  unsigned tn_id() const noexcept { return tn_id_; }
  std::shared_ptr<StatePath> parent() const { return parent_; }
  // The parent without touching its reference count, for walks.
  StatePath const* parent_ptr() const noexcept { return parent_.get(); }

 private:
  EventInstance event_instance_;
  std::shared_ptr<StatePath> parent_;
  unsigned tn_id_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
