// The FTP search's deferred queues: the order they give their entries (the
// same as a queue of whole entries, ties and NaN values included), what a
// taken entry gives back, and entries shared by several queues, whose slots
// are handed out again once every queue has let them go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/ftp/deferred_queue_set.hpp"
#include "planners/tp/ftp/open_queue.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::DeferredEntry;
using tp::ftp::DeferredQueueSet;
using tp::ftp::SearchState;
using tp::ftp::SuccessorMove;
using State = SearchState<double>;

// A state with these f values and todo-list count.
std::shared_ptr<State> state_with(std::vector<double> const& f, std::size_t todo_lists) {
  auto state = std::make_shared<State>(0, f.size(), rational("1/100"));
  state->todo_.resize(todo_lists);
  for (std::size_t k = 0; k < f.size(); ++k) state->set_f(f[k], k);
  return state;
}

// Entries numbered by their OPEN index leave in the order of a queue of
// whole entries, whatever the values: close values, equal values with
// different todo-list counts, exact ties and NaN.
TEST(FtpDeferredQueueSet, EntriesLeaveInTheOrderOfAQueueOfWholeEntries) {
  double const tolerance = 1.0000000116860974e-07;
  struct Case {
    double f;
    std::size_t todo_lists;
  };
  std::vector<Case> const cases = {
      {3, 0},   {std::nan(""), 1}, {1, 2},          {1 + tolerance / 3, 1}, {std::nan(""), 0},
      {0, 4},   {2, 1},            {1, 2},          {1, 0},                 {5, 3},
      {1, 1},   {0.5, 0},          {1 + tolerance, 0}, {2, 1},              {-1, 6},
      {1, 2},   {7, 0},            {0.5, 2},        {3, 3},                 {1, 1}};
  auto const parent = state_with({0}, 0);
  DeferredQueueSet deferred(1);
  tp::ftp::OpenQueue whole(0);
  std::vector<std::shared_ptr<State>> states;
  std::vector<std::shared_ptr<tp::ftp::StateContainer>> containers;
  // Interleaved pushes and takes, as a search does them.
  std::vector<std::size_t> order_deferred;
  std::vector<std::size_t> order_whole;
  DeferredEntry taken;
  auto take_one = [&] {
    ASSERT_TRUE(deferred.take(0, taken));
    order_deferred.push_back(taken.move.index);
    order_whole.push_back(
        static_cast<std::size_t>(std::find(containers.begin(), containers.end(), whole.pop()) -
                                 containers.begin()));
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    states.push_back(state_with({cases[k].f}, cases[k].todo_lists));
    containers.push_back(std::make_shared<tp::ftp::StateContainer>(states.back().get(), 1));
    deferred.push(*states.back(), parent, SuccessorMove{SuccessorMove::OPEN, {}, k});
    whole.push(containers.back());
    if (k % 3 == 2) take_one();
  }
  while (!whole.empty()) take_one();
  EXPECT_EQ(order_deferred, order_whole);
  EXPECT_EQ(order_deferred.size(), cases.size());
}

TEST(FtpDeferredQueueSet, ATakenEntryGivesItsStateOrItsParentMoveAndValues) {
  tp::Event event;
  auto const root = state_with({4, 8}, 1);
  auto const parent = state_with({0, 0}, 0);
  // The applied instance is next in a list of the parent, after one that
  // has an instance with its number further on.
  parent->todo_ = {{{nullptr, 3}, {nullptr, 17}}, {{&event, 17}}};
  auto const applied = state_with({1, 2}, 1);
  auto const opened = state_with({3, 0.5}, 2);
  DeferredQueueSet queues(2);
  queues.push(root);
  queues.push(*applied, parent, SuccessorMove{SuccessorMove::APPLY, {&event, 17}, 0});
  queues.push(*opened, parent, SuccessorMove{SuccessorMove::OPEN_SET, {}, 9});

  DeferredEntry taken;
  // Queue 0 orders by f value 0: applied (1), opened (3), root (4).
  ASSERT_TRUE(queues.take(0, taken));
  EXPECT_EQ(taken.state, nullptr);
  EXPECT_EQ(taken.parent, parent);
  EXPECT_EQ(taken.move.kind, SuccessorMove::APPLY);
  EXPECT_EQ(taken.move.instance.first, &event);
  EXPECT_EQ(taken.move.instance.second, 17u);
  EXPECT_EQ(taken.f_, (std::vector<double>{1, 2}));

  // Queue 1 orders by f value 1: opened (0.5), applied (taken), root (8).
  ASSERT_TRUE(queues.take(1, taken));
  EXPECT_EQ(taken.parent, parent);
  EXPECT_EQ(taken.move.kind, SuccessorMove::OPEN_SET);
  EXPECT_EQ(taken.move.index, 9u);
  EXPECT_EQ(taken.f_, (std::vector<double>{3, 0.5}));
  EXPECT_FALSE(queues.take(1, taken));

  EXPECT_FALSE(queues.take(0, taken));
  ASSERT_TRUE(queues.take(0, taken));
  EXPECT_EQ(taken.state, root);
  EXPECT_EQ(taken.parent, nullptr);
  EXPECT_EQ(taken.f_, (std::vector<double>{4, 8}));
  // Queue 1 still held the root; finding it taken, it runs empty and goes.
  EXPECT_FALSE(queues.take(1, taken));
  ASSERT_EQ(queues.size(), 1u);
  queues.drop_empty_queues();
  EXPECT_TRUE(queues.empty());
  taken = DeferredEntry();
  EXPECT_EQ(parent.use_count(), 1);
  EXPECT_EQ(root.use_count(), 1);
}

// With one queue an entry keeps its f value only in the queue's key: a
// taken entry still gives its own value, also from a slot handed out again
// and for more entries than a chunk holds.
TEST(FtpDeferredQueueSet, ASingleQueueGivesEachTakenEntryItsOwnValue) {
  auto const parent = state_with({0}, 0);
  DeferredQueueSet queues(1);
  std::size_t const n = 9000;
  auto value_of = [](std::size_t k) { return static_cast<double>((k * 7919) % 10007) / 4; };
  auto made = state_with({0}, 1);
  DeferredEntry taken;
  std::vector<char> seen(n, 0);
  std::size_t taken_count = 0;
  auto take_one = [&] {
    ASSERT_TRUE(queues.take(0, taken));
    std::size_t const k = taken.move.index;
    ASSERT_LT(k, n);
    EXPECT_EQ(seen[k], 0) << k;
    seen[k] = 1;
    EXPECT_EQ(taken.f_, (std::vector<double>{value_of(k)})) << k;
    ++taken_count;
  };
  for (std::size_t k = 0; k < n; ++k) {
    made->set_f(value_of(k), 0);
    queues.push(*made, parent, SuccessorMove{SuccessorMove::OPEN, {}, k});
    if (k % 2 == 1) take_one();
  }
  while (!queues[0].empty()) take_one();
  EXPECT_EQ(taken_count, n);
}

// More entries than a chunk holds, taken through two queues in opposite
// orders while new ones come: every entry is taken once, with its own
// values, and a parent is held only while an entry of it waits.
TEST(FtpDeferredQueueSet, SharedEntriesAreTakenOnceAndTheirSlotsServeAgain) {
  auto const parent = state_with({0, 0}, 0);
  DeferredQueueSet queues(2);
  std::size_t const n = 10000;
  std::vector<int> times_taken(n, 0);
  std::size_t next = 0;
  DeferredEntry taken;
  auto push = [&] {
    auto const made = state_with({static_cast<double>(next), -static_cast<double>(next)}, 0);
    queues.push(*made, parent, SuccessorMove{SuccessorMove::OPEN, {}, next});
    ++next;
  };
  while (next < n) {
    for (int k = 0; k < 3 && next < n; ++k) push();
    for (std::size_t i = 0; i < 2; ++i) {
      queues.drop_empty_queues();
      if (queues.empty()) break;
      if (!queues.take(i % queues.size(), taken)) continue;
      std::size_t const index = taken.move.index;
      ASSERT_LT(index, n);
      ++times_taken[index];
      EXPECT_EQ(taken.f_, (std::vector<double>{static_cast<double>(index),
                                                -static_cast<double>(index)}));
    }
  }
  for (queues.drop_empty_queues(); !queues.empty(); queues.drop_empty_queues()) {
    if (!queues.take(queues.size() - 1, taken)) continue;
    ++times_taken[taken.move.index];
  }
  taken = DeferredEntry();
  for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(times_taken[k], 1) << k;
  EXPECT_EQ(parent.use_count(), 1);
}

// A slot keeps a move's number in 32 bits and its holders in 16: the
// largest of each comes back whole, one more is refused before any slot is
// taken, and the queues go on as before.
TEST(FtpDeferredQueueSet, NumbersAndQueueCountsBeyondASlotAreRefused) {
  tp::Event event;
  unsigned long const most = 4294967295UL;
  auto const parent = state_with({0}, 0);
  parent->todo_ = {{{&event, most}}};
  auto const made = state_with({1}, 0);
  struct Case {
    SuccessorMove move;
    bool refused;
  };
  Case const cases[] = {
      {SuccessorMove{SuccessorMove::APPLY, {&event, most}, 0}, false},
      {SuccessorMove{SuccessorMove::APPLY, {&event, most + 1}, 0}, true},
      {SuccessorMove{SuccessorMove::OPEN, {}, most}, false},
      {SuccessorMove{SuccessorMove::OPEN_SET, {}, most + 1}, true},
  };
  DeferredQueueSet queues(1);
  DeferredEntry taken;
  for (Case const& c : cases) {
    unsigned long const number =
        c.move.kind == SuccessorMove::APPLY ? c.move.instance.second : c.move.index;
    if (c.refused) {
      EXPECT_EQ(error_of<InternalError>([&] { queues.push(*made, parent, c.move); }),
                "InternalError: A queued move's number is more than the search's queues can "
                "keep: " +
                    std::to_string(number));
      EXPECT_TRUE(queues[0].empty());
      continue;
    }
    queues.push(*made, parent, c.move);
    ASSERT_TRUE(queues.take(0, taken));
    EXPECT_EQ(taken.move.kind, c.move.kind);
    if (c.move.kind == SuccessorMove::APPLY) {
      EXPECT_EQ(taken.move.instance, c.move.instance);
    } else {
      EXPECT_EQ(taken.move.index, c.move.index);
    }
  }
  EXPECT_NO_THROW(DeferredQueueSet(65535));
  EXPECT_EQ(error_of<InternalError>([] { DeferredQueueSet(65536); }),
            "InternalError: The search has more queues than its entries can count: 65536");
}

// An applied instance is kept by its number and found again in its parent:
// one that is not next in a list of the parent, or is there with another
// event, is refused before anything is queued.
TEST(FtpDeferredQueueSet, AnAppliedInstanceMustBeNextInItsParent) {
  tp::Event event;
  tp::Event other;
  auto const parent = state_with({0}, 0);
  parent->todo_ = {{{&event, 4}, {&event, 5}}, {{&other, 6}}};
  auto const made = state_with({1}, 0);
  struct Case {
    tp::EventInstance instance;
    bool refused;
  };
  Case const cases[] = {
      {{&event, 4}, false}, {{&other, 6}, false}, {{&event, 5}, true},
      {{&event, 6}, true},  {{&other, 4}, true},  {{&event, 9}, true},
  };
  DeferredQueueSet queues(1);
  DeferredEntry taken;
  for (Case const& c : cases) {
    SuccessorMove const move{SuccessorMove::APPLY, c.instance, 0};
    if (c.refused) {
      EXPECT_EQ(error_of<InternalError>([&] { queues.push(*made, parent, move); }),
                "InternalError: A queued move applies an instance its parent has not next: " +
                    std::to_string(c.instance.second));
      EXPECT_TRUE(queues[0].empty());
      continue;
    }
    queues.push(*made, parent, move);
    ASSERT_TRUE(queues.take(0, taken));
    EXPECT_EQ(taken.move.instance, c.instance);
  }
  taken = DeferredEntry();
  EXPECT_EQ(parent.use_count(), 1);
}

// Entries of several parents pushed in runs, a parent coming back after
// another: each entry gives back its own parent, and each parent is held
// exactly while one of its entries waits.
TEST(FtpDeferredQueueSet, EachEntryGivesBackItsOwnParent) {
  std::vector<std::shared_ptr<State>> parents;
  for (int k = 0; k < 3; ++k) parents.push_back(state_with({0}, 0));
  // Runs of pushes: (parent, count).
  std::vector<std::pair<std::size_t, std::size_t>> const runs = {
      {0, 3}, {1, 1}, {0, 2}, {2, 4}, {2, 1}, {1, 2}};
  DeferredQueueSet queues(1);
  std::vector<std::size_t> parent_of;
  for (auto const& run : runs) {
    for (std::size_t k = 0; k < run.second; ++k) {
      auto const made = state_with({static_cast<double>(parent_of.size())}, 0);
      queues.push(*made, parents[run.first],
                  SuccessorMove{SuccessorMove::OPEN, {}, parent_of.size()});
      parent_of.push_back(run.first);
    }
  }
  // A parent is held here and, while an entry of it waits, by the queues
  // too (once per run of pushes).
  std::vector<long> waiting(parents.size(), 0);
  for (std::size_t p : parent_of) ++waiting[p];
  DeferredEntry taken;
  while (!queues[0].empty()) {
    for (std::size_t p = 0; p < parents.size(); ++p) {
      if (waiting[p] > 0) {
        EXPECT_GT(parents[p].use_count(), 1) << p;
      } else {
        EXPECT_EQ(parents[p].use_count(), 1) << p;
      }
    }
    ASSERT_TRUE(queues.take(0, taken));
    std::size_t const index = taken.move.index;
    EXPECT_EQ(taken.parent, parents[parent_of[index]]) << index;
    --waiting[parent_of[index]];
    taken = DeferredEntry();
  }
  for (auto const& parent : parents) EXPECT_EQ(parent.use_count(), 1);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
