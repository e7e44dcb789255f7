#include "planners/tp/ftp/search_state.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/errors.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/ftp/state_block_allocator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
SearchState<T>::SearchState(unsigned long n_values, unsigned long n_f, rational const& epsilon)
    : tp::SearchState(n_values, n_f), next_instance_(2), tn_(std::make_shared<Network>(epsilon)) {}

template <class T>
SearchState<T>::SearchState(SearchState& other) : SearchState(other, other.network_copy()) {}

// A dormant `other` has a null tn_, so a sharing copy of it would hold no network; the duplicating
// constructors go through network_copy() and can start from a dormant state.
template <class T>
SearchState<T>::SearchState(SearchState& other, SharingNetwork) : SearchState(other, other.tn_) {}

template <class T>
SearchState<T>::SearchState(SearchState& other, std::shared_ptr<Network> tn)
    : tp::SearchState(other),
      next_instance_(other.next_instance_),
      tn_(std::move(tn)),
      todo_(other.todo_),
      active_conditions_(other.active_conditions_),
      path_(other.path_) {}

template <class T>
SearchState<T>::SearchState(SearchState& other, Event* applied)
    : SearchState(other, applied, other.network_copy()) {}

template <class T>
SearchState<T>::SearchState(SearchState& other, Event* applied, SharingNetwork)
    : SearchState(other, applied, other.tn_) {}

template <class T>
SearchState<T>::SearchState(SearchState& other, Event* applied, std::shared_ptr<Network> tn)
    : tp::SearchState(other),
      next_instance_(other.next_instance_),
      tn_(std::move(tn)),
      active_conditions_(other.active_conditions_),
      path_(other.path_) {
  todo_.assign_without(other.todo_, applied);
}

template <class T>
void SearchState<T>::assign(SearchState& other, SharingNetwork) {
  assign_all_but_lists(other);
  todo_ = other.todo_;
}

template <class T>
void SearchState<T>::assign(SearchState& other, Event* applied, SharingNetwork) {
  assign_all_but_lists(other);
  todo_.assign_without(other.todo_, applied);
}

template <class T>
inline void SearchState<T>::assign_all_but_lists(SearchState& other) {
  ridaz::SearchState::operator=(other);
  next_instance_ = other.next_instance_;
  tn_ = other.tn_;
  active_conditions_ = other.active_conditions_;
  path_ = other.path_;
}

template <class T>
std::shared_ptr<typename SearchState<T>::Network> SearchState<T>::network_copy() const {
  // Kept as long as the state: from the pool, as the state.
  if (tn_) return std::allocate_shared<Network>(StateBlockAllocator<Network>(), *tn_);
  // Reached, for example, after let_go_shared() on a state that was never made dormant: there is
  // neither a network nor a record to rebuild it from.
  if (!dormant_.kept()) throw InternalError("A search state without a network is copied");
  return dormant_.copy();
}

template <class T>
bool SearchState<T>::make_dormant(std::shared_ptr<Network const> base, std::size_t most) {
  // keep() reads the network, so tn_ is let go only after it succeeds; when it refuses, the state
  // goes on holding its network.
  if (!tn_ || !dormant_.keep(*tn_, std::move(base), most)) return false;
  tn_.reset();
  return true;
}

template <class T>
void SearchState<T>::let_go_shared() noexcept {
  tn_.reset();
  path_.reset();
}

template <class T>
SearchState<T>::~SearchState() {
  path_.reset();
  active_conditions_.clear();
  todo_.clear();
  tn_.reset();
}

template <class T>
void SearchState<T>::todo_sizes(OpenActions& out) const {
  out.clear();
  for (TodoList const& list : todo_) {
    if (list.empty()) continue;
    // The event of the last entry tells which action the list belongs to; a list whose event has
    // no action is left out of the result.
    std::shared_ptr<model::ActionImpl> const* const action = list.back().first->action_holder();
    if (action == nullptr || *action == nullptr) continue;
    // Few actions are open at once: a scan finds a repeated one (an action
    // has one owner's pointer, the problem's).
    auto found = std::find_if(out.begin(), out.end(),
                              [&](auto const& open) { return open.first->get() == action->get(); });
    if (found != out.end()) {
      // The size is replaced, not summed: lists of 3 and then 1 entries for the same action report
      // 1.
      found->second = list.size();
    } else {
      out.emplace_back(action, list.size());
    }
  }
}

template <class T>
void SearchState<T>::add_to_path(EventInstance const& event_instance, unsigned tn_id) {
  // The old path is handed to the new node, so relatives that hold the older nodes keep their own
  // paths unchanged.
  path_ = std::allocate_shared<StatePath>(StateBlockAllocator<StatePath>(), event_instance,
                                         std::move(path_), tn_id);
}

template <class T>
void SearchState<T>::add_to_path(EventInstance const& event_instance, unsigned tn_id,
                                 std::shared_ptr<StatePath>& spare) {
  if (!spare) {
    add_to_path(event_instance, tn_id);
    return;
  }
  // The node is rewritten in place, so no other state may still hold it. The move below leaves
  // `spare` null, and a second call with it allocates a new node.
  spare->remake(event_instance, std::move(path_), tn_id);
  path_ = std::move(spare);
}

// States come with a word in front of them (see operator new).
static_assert(alignof(SearchState<double>) <= sizeof(void*), "a state follows its pool's name");
static_assert(alignof(SearchState<rational>) <= sizeof(void*), "a state follows its pool's name");

// The header declares these two extern, so the member bodies above are instantiated here; another
// number type needs a line in both places.
template class SearchState<double>;
template class SearchState<rational>;

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
