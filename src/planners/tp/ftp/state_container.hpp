#pragma once

// The entries of the FTP search's queues and the weak equality of its
// closed set.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/hash_combine.hpp"
#include "model/expressions/node.hpp"
#include "plans/evaluation_slots.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

// The f values of a queue entry, in the entry itself for one or two queues.
using FValues = EvaluationSlots;

// One entry per generated state, shared by every queue. Taking the state
// through one queue clears `state_`, so the other queues skip the entry.
struct StateContainer {
  StateContainer(SearchState<double>* state, unsigned long n)
      : state_(state), f_(n), open_actions_(state->open_actions()) {
    for (unsigned long i = 0; i < n; ++i) f_[i] = state->f(i);
  }

  SearchState<double>* state_;  // not owned
  FValues f_;
  unsigned long open_actions_;
};

// The order of queue `index_`: true when `a` must come out after `b`. Values
// within a small tolerance are taken as equal, and then the state with fewer
// todo lists comes first.
struct SearchStateContainerLt {
  explicit SearchStateContainerLt(unsigned long index) : index_(index) {}

  // 1e-7 as a single-precision number, widened back.
  static constexpr double tolerance = static_cast<double>(1e-7f);

  // The order on the values themselves: f value, then todo-list count.
  static bool later(double fa, unsigned long open_a, double fb, unsigned long open_b) {
    double const d = fa - fb;
    if (d >= tolerance) return true;
    if (std::fabs(d) < tolerance) return open_a > open_b;
    return false;
  }

  bool operator()(StateContainer const& a, StateContainer const& b) const {
    return later(a.f_[index_], a.open_actions_, b.f_[index_], b.open_actions_);
  }
  bool operator()(std::shared_ptr<StateContainer> a, std::shared_ptr<StateContainer> b) const {
    return (*this)(*a, *b);
  }

  unsigned long index_;
};

// The hash of a row of stored values, word by word: the states of one
// search share their layout, so equal rows are equal values.
inline std::uint64_t hash_row(ridaz::SearchState::Row const& row) {
  std::uint64_t h = row.size();
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= row.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, row.data() + i, sizeof word);
    hash_combine(h, word);
  }
  for (; i < row.size(); ++i) hash_combine(h, row[i]);
  return h;
}

struct RowHash {
  std::size_t operator()(ridaz::SearchState::Row const& row) const {
    return static_cast<std::size_t>(hash_row(row));
  }
};

struct SearchStateHasher {
  std::size_t operator()(SearchState<double> const* state) const {
    return static_cast<std::size_t>(hash_row(state->row()));
  }
};

// Weak equality: the same values (of states of one search, so the same
// stored rows), the same number of todo lists and first lists of the same
// length. The networks, the other lists and the conditions in force are
// not compared.
struct SearchStateEquality {
  bool operator()(SearchState<double> const* a, SearchState<double> const* b) const {
    if (a->row() != b->row()) return false;
    if (a->todo_.size() != b->todo_.size()) return false;
    return a->todo_.empty() || a->todo_.front().size() == b->todo_.front().size();
  }
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
