/*
 * Grows the lists: store_ owns the ids and each head in lists_ points into them, so a change to a
 * list's memory must refresh its head.
 */
#include "planners/classical/cost_buckets.hpp"

namespace ridaz {

namespace {

// The room a new list starts with.
constexpr std::uint32_t kFirstRoom = 16;

}  // namespace

void CostBuckets::add_lists(std::size_t cost) {
  std::size_t const first = lists_.size();
  // Growing the outer vector moves the inner ones with their buffers, so existing heads stay
  // valid.
  store_.resize(cost + 1);
  lists_.resize(cost + 1);
  for (std::size_t c = first; c <= cost; ++c) {
    store_[c].resize(kFirstRoom);
    lists_[c] = {store_[c].data(), 0, kFirstRoom};
  }
}

void CostBuckets::widen(List& list) {
  std::vector<std::uint32_t>& ids = store_[static_cast<std::size_t>(&list - lists_.data())];
  ids.resize(ids.size() * 2);
  list.ids = ids.data();
  list.room = static_cast<std::uint32_t>(ids.size());
}

}  // namespace ridaz
