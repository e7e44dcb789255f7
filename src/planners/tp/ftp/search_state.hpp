#pragma once

// The state of the forward temporal planner. T is the number type of its
// temporal network: double while searching, ridaz::rational when a found
// path is replayed exactly for the plan. A successor is always a copy of
// its parent that is then changed; copies are cheap because the path and
// the network's edge lists are persistent and shared.

#include <cstddef>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "planners/tp/event_instance.hpp"
#include "planners/tp/ftp/condition_set.hpp"
#include "planners/tp/ftp/state_block_pool.hpp"
#include "planners/tp/ftp/state_path.hpp"
#include "planners/tp/ftp/todo_list.hpp"
#include "planners/tp/ftp/todo_lists.hpp"
#include "planners/tp/search_state.hpp"
#include "plans/temporal_network.hpp"
#include "plans/tn_dormant_network.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class SearchState : public tp::SearchState {
 public:
  using Network = TemporalNetwork<EventInstance, T>;
  using TodoList = ftp::TodoList;

  // A root: n_values unset values, n_f slots at 0, g = 0, the instance
  // counter at 2 (0 is the plan's start and end, 1 is never handed out), a
  // consistent network with no time points, nothing pending or in force.
  SearchState(unsigned long n_values, unsigned long n_f, rational const& epsilon);
  // Plain copy: every list kept, empty ones included.
  SearchState(SearchState& other);
  // The same, but holding `other`'s network itself rather than a copy: for
  // a successor made only to be valued while that network records its
  // changes (see TemporalNetwork::record).
  struct SharingNetwork {};
  SearchState(SearchState& other, SharingNetwork);
  // Copy for the step that applies `applied`: its entries leave every todo
  // list, whatever their instance numbers, and lists left empty (or empty
  // already) are dropped.
  SearchState(SearchState& other, Event* applied);
  // The same, holding `other`'s network itself (see SharingNetwork).
  SearchState(SearchState& other, Event* applied, SharingNetwork);
  ~SearchState() override;

  // A search keeps a state for every expansion whose successors wait: the
  // states come from the state block pool, as their parts do, when there
  // is one (see StateBlockPool::allocate_named).
  static void* operator new(std::size_t bytes) { return StateBlockPool::allocate_named(bytes); }
  static void operator delete(void* state, std::size_t bytes) noexcept {
    StateBlockPool::deallocate_named(state, bytes);
  }

  // What the two sharing copies above make, made in this state: its lists
  // and rows are copied into the room they already have. The search values
  // its successors one after another and lets each go, so one spent
  // successor takes the next one's place instead of a fresh allocation for
  // its lists, per value row and per condition. `other` must not be this
  // state.
  void assign(SearchState& other, SharingNetwork);
  void assign(SearchState& other, Event* applied, SharingNetwork);
  // Lets go of the network and the path, which belong to relatives; the
  // storage stays for the next assign().
  void let_go_shared() noexcept;
  // An empty list for a new todo list.
  TodoList take_list() { return TodoList(); }

  unsigned long open_actions() const override { return todo_.size(); }
  void todo_sizes(OpenActions& out) const override;

  // The path grows by a node holding the instance (and its time-point id,
  // when known).
  void add_to_path(EventInstance const& event_instance, unsigned tn_id = StatePath::kNoId);
  // The same in `spare`'s node, when there is one (see StatePath::remake).
  void add_to_path(EventInstance const& event_instance, unsigned tn_id,
                   std::shared_ptr<StatePath>& spare);

  // Keeps the network as its changes from `base`, an ancestor's network
  // that is never changed again, and lets go of it, when at most `most`
  // points differ (see TNDormantNetwork); true when done. The state is then
  // only copied: tn_ is null, and a copy gets a network of its own, equal
  // to the one let go. For an expanded state whose successors wait.
  bool make_dormant(std::shared_ptr<Network const> base, std::size_t most);
  // The network that the copies of this state are best kept against (see
  // make_dormant): the state's own, or the base it is kept against.
  std::shared_ptr<Network const> base_for_copies() const {
    if (tn_) return tn_;
    return dormant_.base();
  }

  // The number the next event instance of this state takes.
  unsigned long next_instance_;
  // This state's own network; its edge lists are shared with its relatives.
  std::shared_ptr<Network> tn_;
  // The pending instances of each open action and of the plan, each list in
  // the order its instances must happen.
  TodoLists todo_;
  // The opening events of the interval conditions in force.
  ConditionSet active_conditions_;
  // The newest applied instance; null in a root.
  std::shared_ptr<StatePath> path_;

 private:
  // The network while the state is dormant (see make_dormant).
  TNDormantNetwork<EventInstance, T> dormant_;
  // A network of its own, equal to this state's.
  std::shared_ptr<Network> network_copy() const;

  // What assign() copies besides the todo lists.
  void assign_all_but_lists(SearchState& other);

  // The copies above, given the network the copy holds.
  SearchState(SearchState& other, std::shared_ptr<Network> tn);
  SearchState(SearchState& other, Event* applied, std::shared_ptr<Network> tn);
};

extern template class SearchState<double>;
extern template class SearchState<rational>;

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
