#include <gtest/gtest.h>

#include "planners/tp/event.hpp"
#include "planners/tp/ftp/search_state.hpp"
#include "planners/tp/ftp/state_block_pool.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

template <class T>
class FtpSearchStateTest : public TpTest {
 protected:
  using State = tp::ftp::SearchState<T>;

  FtpSearchStateTest() {
    for (auto const& name : {"a", "b"}) actions.push_back(mf.make_action(name, {}, false, {}, {}, {}));
    for (int i = 0; i < 6; ++i) {
      events.push_back(std::make_unique<Event>(tp::EFFECT, nullptr, &actions[i % 2], nullptr,
                                               i + 1, false, nullptr));
    }
    global = std::make_unique<Event>(tp::CONDITION, nullptr, nullptr, nullptr, 0, false, nullptr);
  }

  Event* e(int i) { return events[i].get(); }

  // Lists: the plan's [global], a's [e0, e2, e4], an empty one, b's [e1].
  std::unique_ptr<State> root() {
    auto state = std::make_unique<State>(2, 1, rational("1/100"));
    state->todo_ = {{{global.get(), 2}}, {{e(0), 3}, {e(2), 4}, {e(4), 5}}, {}, {{e(1), 6}}};
    state->next_instance_ = 7;
    state->active_conditions_ = {e(5)};
    state->set_g(4);
    state->set_f(2.5, 0);
    return state;
  }

  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::vector<std::unique_ptr<Event>> events;
  std::unique_ptr<Event> global;
};

using TimeTypes = ::testing::Types<double, rational>;
TYPED_TEST_SUITE(FtpSearchStateTest, TimeTypes);

TYPED_TEST(FtpSearchStateTest, ARootHasNothingButItsValuesAndSlots) {
  typename TestFixture::State state(3, 2, rational("1/100"));
  EXPECT_EQ(state.assignments(), ridaz::SearchState::Values(3, nullptr));
  EXPECT_EQ(state.g(), 0.0);
  EXPECT_EQ(state.f(1), 0.0);
  EXPECT_EQ(state.next_instance_, 2u);
  EXPECT_TRUE(state.tn_->consistent);
  EXPECT_TRUE(state.tn_->potentials.empty());
  EXPECT_EQ(state.tn_->epsilon, TypeParam(rational("1/100")));
  EXPECT_EQ(state.tn_->tolerance, TypeParam(rational("1/10000")));
  EXPECT_EQ(state.open_actions(), 0u);
  tp::SearchState::OpenActions open{{nullptr, 1}};
  state.todo_sizes(open);
  EXPECT_TRUE(open.empty());
  EXPECT_EQ(state.path_, nullptr);
}

TYPED_TEST(FtpSearchStateTest, APlainCopyKeepsEveryListAndSharesThePath) {
  auto parent = this->root();
  parent->add_to_path({this->e(3), 1});
  typename TestFixture::State copy(*parent);
  EXPECT_EQ(copy.todo_, parent->todo_);
  EXPECT_EQ(copy.open_actions(), 4u);
  EXPECT_EQ(copy.active_conditions_, parent->active_conditions_);
  EXPECT_EQ(copy.next_instance_, 7u);
  EXPECT_EQ(copy.g(), 4.0);
  EXPECT_EQ(copy.f(0), 2.5);
  EXPECT_EQ(copy.path_, parent->path_);
  EXPECT_NE(copy.tn_, parent->tn_);
}

TYPED_TEST(FtpSearchStateTest, TheCopyForAnAppliedEventDropsItAndTheListsLeftEmpty) {
  auto parent = this->root();
  typename TestFixture::State after_first(*parent, this->e(0));
  EXPECT_EQ(after_first.todo_, (std::vector<std::vector<EventInstance>>{
                                   {{this->global.get(), 2}},
                                   {{this->e(2), 4}, {this->e(4), 5}},
                                   {{this->e(1), 6}}}));
  EXPECT_EQ(after_first.open_actions(), 3u);

  typename TestFixture::State after_last(after_first, this->e(1));
  EXPECT_EQ(after_last.open_actions(), 2u);
  tp::SearchState::OpenActions open;
  after_last.todo_sizes(open);
  EXPECT_EQ(open, (tp::SearchState::OpenActions{{&this->actions[0], 2}}));
  // The parent is untouched.
  EXPECT_EQ(parent->open_actions(), 4u);
  EXPECT_EQ(parent->todo_[1].size(), 3u);
}

TYPED_TEST(FtpSearchStateTest, AnEventLeavesEveryListItStandsInWhateverItsInstance) {
  auto parent = this->root();
  parent->todo_.push_back({{this->e(0), 9}, {this->e(3), 10}});
  typename TestFixture::State child(*parent, this->e(0));
  EXPECT_EQ(child.todo_.size(), 4u);
  EXPECT_EQ(child.todo_[1].front(), EventInstance(this->e(2), 4));
  EXPECT_EQ(child.todo_[3], (std::vector<EventInstance>{{this->e(3), 10}}));
}

TYPED_TEST(FtpSearchStateTest, TodoSizesCountTheListsOfActionsOnly) {
  auto state = this->root();
  tp::SearchState::OpenActions open;
  state->todo_sizes(open);
  EXPECT_EQ(open, (tp::SearchState::OpenActions{{&this->actions[0], 3}, {&this->actions[1], 1}}));
  // A second list of a: a is named once, with its last list's size.
  state->todo_.push_back({{this->e(2), 7}, {this->e(4), 8}});
  state->todo_sizes(open);
  EXPECT_EQ(open, (tp::SearchState::OpenActions{{&this->actions[0], 2}, {&this->actions[1], 1}}));
}

// While a state block pool is current, a new path node comes from it, with
// its instance, its id and the path it extends.
TYPED_TEST(FtpSearchStateTest, PathNodesComeFromTheCurrentStatePool) {
  auto state = this->root();
  state->add_to_path({this->e(3), 1});
  tp::ftp::StateBlockPool::Scope const scope;
  TNNodePool* const pool = tp::ftp::StateBlockPool::current();
  std::size_t const before = pool->live();
  state->add_to_path({this->e(5), 8}, 4);
  ASSERT_EQ(pool->live(), before + 1);
  EXPECT_EQ(TNNodePool::owner_of(state->path_.get()), pool);
  EXPECT_EQ(state->path_->event_instance(), EventInstance(this->e(5), 8));
  EXPECT_EQ(state->path_->tn_id(), 4u);
  EXPECT_EQ(state->path_->parent_ptr()->event_instance(), EventInstance(this->e(3), 1));
  state->path_.reset();
  EXPECT_EQ(pool->live(), before);
}

// While a state block pool is current, a state, its conditions and the
// network of a plain copy come from it, and go back when the copy goes;
// outside every scope they come from the heap.
TYPED_TEST(FtpSearchStateTest, StatesAndTheirNetworksComeFromTheCurrentStatePool) {
  auto const state = this->root();
  using State = typename TestFixture::State;
  std::unique_ptr<State> plain(new State(*state));
  EXPECT_EQ(plain->todo_, state->todo_);
  tp::ftp::StateBlockPool::Scope const scope;
  TNNodePool* const pool = tp::ftp::StateBlockPool::current();
  std::size_t const before = pool->live();
  std::unique_ptr<State> copy(new State(*state));
  // The state, its todo block, its conditions and its network.
  ASSERT_EQ(pool->live(), before + 4);
  EXPECT_EQ(TNNodePool::owner_of(copy.get()), pool);
  EXPECT_EQ(copy->todo_, state->todo_);
  EXPECT_EQ(copy->active_conditions_, state->active_conditions_);
  EXPECT_EQ(copy->f(0), 2.5);
  EXPECT_NE(copy->tn_, state->tn_);
  EXPECT_EQ(copy->tn_->epsilon, state->tn_->epsilon);
  std::unique_ptr<State> sharing(new State(*state, typename State::SharingNetwork{}));
  EXPECT_EQ(pool->live(), before + 7);
  EXPECT_EQ(sharing->tn_, state->tn_);
  copy.reset();
  sharing.reset();
  EXPECT_EQ(pool->live(), before);
  plain.reset();
}

TYPED_TEST(FtpSearchStateTest, SiblingNetworksDoNotSeeEachOthersConstraints) {
  auto parent = this->root();
  EventInstance const s{this->e(0), 0};
  EventInstance const t{this->e(1), 0};
  TNInterpreter<EventInstance> numbering;
  parent->tn_->add_le(numbering, s, t, TypeParam(0));
  auto const potentials = parent->tn_->potentials;

  typename TestFixture::State left(*parent);
  typename TestFixture::State right(*parent, this->e(4));
  left.tn_->add_le(numbering, s, t, TypeParam(-5));  // t at least 5 after s
  right.tn_->add_le(numbering, t, s, TypeParam(-2));  // against s <= t: inconsistent

  EXPECT_TRUE(left.tn_->consistent);
  EXPECT_FALSE(right.tn_->consistent);
  EXPECT_TRUE(parent->tn_->consistent);
  EXPECT_EQ(parent->tn_->potentials, potentials);
  EXPECT_EQ(left.tn_->potentials.at(numbering.get_id(t)), TypeParam(5));
  // Each kept the other's edges out.
  EXPECT_EQ(right.tn_->out_edges.at(numbering.get_id(t))->value, TypeParam(-2));
  EXPECT_EQ(left.tn_->out_edges.count(numbering.get_id(t)), 0u);
}

// A state kept as its network's changes from an ancestor's network is
// copied, either way, as if it held the network itself; points that are
// not copied bit for bit (exact numbers) are kept whole.
TYPED_TEST(FtpSearchStateTest, ADormantStateIsCopiedAsIfItHeldItsNetwork) {
  using State = typename TestFixture::State;
  using T = TypeParam;
  auto ancestor = this->root();
  EventInstance const s{this->e(0), 0};
  EventInstance const t{this->e(1), 0};
  EventInstance const u{this->e(2), 0};
  TNInterpreter<EventInstance> numbering;
  ancestor->tn_->add_le(numbering, s, t, T(-1));
  State state(*ancestor);
  state.tn_->add_le(numbering, t, u, T(-3));  // a new point, raised, and t's first edge
  state.tn_->add_le(numbering, s, t, T(-2));  // t raised, s's list longer
  auto const network = state.tn_;
  bool const bitwise = std::is_same<T, double>::value;

  EXPECT_FALSE(state.make_dormant(ancestor->tn_, 2));  // three points changed
  EXPECT_EQ(state.tn_, network);
  EXPECT_EQ(state.make_dormant(ancestor->tn_, 3), bitwise);
  EXPECT_EQ(state.tn_ == nullptr, bitwise);
  std::shared_ptr<typename State::Network const> const base = bitwise ? ancestor->tn_ : network;
  EXPECT_EQ(state.base_for_copies(), base);

  State plain(state);
  State applied(state, this->e(4));
  for (State* copy : {&plain, &applied}) {
    auto const& made = *copy->tn_;
    EXPECT_NE(copy->tn_, network);
    EXPECT_EQ(made.potentials, network->potentials);
    for (auto const& point : network->potentials) {
      EXPECT_EQ(made.potentials.find(point.first)->head, point.head);
      EXPECT_EQ(made.potentials.find(point.first)->born, point.born);
    }
    EXPECT_EQ(made.nodes_made(), network->nodes_made());
    EXPECT_TRUE(made.consistent);
    EXPECT_EQ(made.epsilon, network->epsilon);
    // It goes on as the network would: u at least 4 after s closes no cycle,
    // and t before s does.
    typename State::Network same(*network);
    copy->tn_->add_le(numbering, s, u, T(-9));
    same.add_le(numbering, s, u, T(-9));
    EXPECT_EQ(copy->tn_->potentials, same.potentials);
    EXPECT_EQ(copy->tn_->potentials.at(numbering.get_id(u)), T(9));
    copy->tn_->add_le(numbering, t, s, T(-1));
    EXPECT_FALSE(copy->tn_->consistent);
  }
  // The network's points stay with the copies once the ancestor is gone.
  ancestor.reset();
  State late(state);
  EXPECT_EQ(late.tn_->potentials, network->potentials);

  // A state that let go of its network has none to copy.
  State spare(state);
  spare.let_go_shared();
  EXPECT_THROW(State{spare}, InternalError);
}

TYPED_TEST(FtpSearchStateTest, PathsGrowInFrontAndShareTheirHistory) {
  auto parent = this->root();
  parent->add_to_path({this->e(0), 3});
  typename TestFixture::State left(*parent, this->e(2));
  typename TestFixture::State right(*parent, this->e(1));
  left.add_to_path({this->e(2), 4});
  right.add_to_path({this->e(1), 6});
  EXPECT_EQ(left.path_->parent(), parent->path_);
  EXPECT_EQ(right.path_->parent(), parent->path_);
  EXPECT_EQ(left.path_->event_instance(), EventInstance(this->e(2), 4));
  EXPECT_EQ(parent->path_->event_instance(), EventInstance(this->e(0), 3));
  EXPECT_EQ(parent->path_->parent(), nullptr);
  parent.reset();
  EXPECT_EQ(left.path_->parent()->event_instance(), EventInstance(this->e(0), 3));
}

TYPED_TEST(FtpSearchStateTest, ALongPathIsReleasedWithoutRecursion) {
  auto state = this->root();
  for (unsigned long i = 0; i < 500000; ++i) state->add_to_path({this->e(0), i});
  typename TestFixture::State keeper(*state);
  state.reset();  // the shared history survives in the copy
  EXPECT_EQ(keeper.path_->event_instance().second, 499999u);
}

TYPED_TEST(FtpSearchStateTest, TheScheduleGivesEveryInstanceItsEarliestTime) {
  auto state = this->root();
  TNInterpreter<EventInstance> numbering;
  EXPECT_TRUE(state->tn_->get_min_makespan_solution(numbering).empty());

  EventInstance const s{this->e(0), 3};
  EventInstance const t{this->e(2), 4};
  state->tn_->add_le(numbering, s, t, TypeParam(-2));
  auto const schedule = state->tn_->get_min_makespan_solution(numbering);
  EXPECT_EQ(schedule.size(), 2u);
  EXPECT_EQ(schedule.at(s), TypeParam(0));
  EXPECT_EQ(schedule.at(t), TypeParam(2));

  state->tn_->add_le(numbering, t, s, TypeParam(0));  // t before s, but s is 2 before t
  EXPECT_FALSE(state->tn_->consistent);
  EXPECT_EQ(error_of<TemporalNetworkIsUnsat>(
                [&] { state->tn_->get_min_makespan_solution(numbering); }),
            "TemporalNetworkIsUnsat: The temporal constraints contradict each other: no times "
            "satisfy them");
}

// What a sharing copy holds, for comparing one made in place with one
// constructed.
template <class State>
void expect_same_state(State const& made, State const& expected) {
  EXPECT_EQ(made.todo_, expected.todo_);
  EXPECT_EQ(made.active_conditions_, expected.active_conditions_);
  EXPECT_EQ(made.next_instance_, expected.next_instance_);
  EXPECT_EQ(made.assignments(), expected.assignments());
  EXPECT_EQ(made.g(), expected.g());
  EXPECT_EQ(made.f(0), expected.f(0));
  EXPECT_EQ(made.path_, expected.path_);
  EXPECT_EQ(made.tn_, expected.tn_);
}

TYPED_TEST(FtpSearchStateTest, AStateMadeInPlaceEqualsTheSharingCopyWhateverItHeldBefore) {
  using State = typename TestFixture::State;
  using Lists = std::vector<std::vector<EventInstance>>;
  using Sharing = typename State::SharingNetwork;
  auto parent = this->root();
  parent->add_to_path({this->e(3), 1});
  parent->write(1, this->f.make_boolean_constant(true));
  Event* const x = this->e(3);
  // What the reused state held: more lists than the parent, fewer, none,
  // lists longer than the parent's, and empty ones.
  std::vector<Lists> const before = {
      {{{x, 20}, {x, 21}, {x, 22}, {x, 23}}, {{x, 24}}, {{x, 25}}, {{x, 26}}, {{x, 27}}, {{x, 28}}},
      {{{x, 20}}},
      {},
      {{}, {{x, 20}, {x, 21}, {x, 22}, {x, 23}, {x, 24}}, {}},
  };
  for (Event* applied : {static_cast<Event*>(nullptr), this->e(0), this->e(1), this->global.get()}) {
    std::unique_ptr<State> const expected =
        applied == nullptr ? std::make_unique<State>(*parent, Sharing{})
                           : std::make_unique<State>(*parent, applied, Sharing{});
    for (std::size_t k = 0; k < before.size(); ++k) {
      SCOPED_TRACE(k);
      State reused(2, 1, rational("1/100"));
      reused.todo_ = before[k];
      reused.active_conditions_ = {x, this->e(4)};
      reused.next_instance_ = 99;
      reused.set_g(17);
      reused.set_f(-3, 0);
      reused.add_to_path({x, 30});
      reused.let_go_shared();
      EXPECT_EQ(reused.tn_, nullptr);
      EXPECT_EQ(reused.path_, nullptr);
      if (applied == nullptr) {
        reused.assign(*parent, Sharing{});
      } else {
        reused.assign(*parent, applied, Sharing{});
      }
      expect_same_state(reused, *expected);
      // Made again from another parent: nothing of the first one stays.
      State other(*parent, this->e(2));
      other.todo_.push_back({{x, 40}});
      State const expected_again(other, Sharing{});
      reused.assign(other, Sharing{});
      expect_same_state(reused, expected_again);
    }
  }
}

TYPED_TEST(FtpSearchStateTest, AReusedStateKeepsTheRoomOfItsLists) {
  using State = typename TestFixture::State;
  using Sharing = typename State::SharingNetwork;
  auto parent = this->root();  // four lists, three once e0 is applied
  Event* const x = this->e(3);
  for (Event* applied : {static_cast<Event*>(nullptr), this->e(0)}) {
    State reused(2, 1, rational("1/100"));
    EXPECT_TRUE(reused.take_list().empty());
    reused.todo_ = {{{x, 1}}, {{x, 2}}, {{x, 3}}, {{x, 4}}, {{x, 5}}, {{x, 6}, {x, 7}, {x, 8}}};
    tp::EventInstance const* const place = reused.todo_.front().data();
    if (applied == nullptr) {
      reused.assign(*parent, Sharing{});
    } else {
      reused.assign(*parent, applied, Sharing{});
    }
    ASSERT_EQ(reused.todo_.size(), applied == nullptr ? 4u : 3u);
    EXPECT_EQ(reused.todo_.front().data(), place);
    EXPECT_EQ(reused.todo_.list_room(), 6u);
    EXPECT_EQ(reused.todo_.entry_room(), 8u);
  }
}

TEST(EventInstanceHashTest, MixesTheAddressWithTheNumber) {
  Event event;
  std::uint64_t const p = reinterpret_cast<std::uint64_t>(&event);
  std::uint64_t const n = 42;
  EXPECT_EQ(tp::EventInstanceHash()(EventInstance(&event, n)),
            static_cast<std::size_t>(p ^ (n + 0x9e3779b9ULL + (p << 6) + (p >> 2))));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
