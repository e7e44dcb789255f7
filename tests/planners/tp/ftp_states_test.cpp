// The building blocks of the FTP search on small problems: the root state,
// the opening of an action, the orderings of an opening and the temporal
// pruning.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/problem_instance.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;
using State = tp::ftp::SearchState<double>;

// The planner with the parts of an expansion opened up: the expansion's
// view, and the ordering and the pruning of an opening, as the search
// reaches them.
struct Expanding : FtpPlanner {
  using FtpPlanner::FtpPlanner;
  using FtpPlanner::ExpansionView;
  using FtpPlanner::Opening;
  using FtpPlanner::add_action;
  using FtpPlanner::opening_of;
  using FtpPlanner::order_opening;
  using FtpPlanner::to_prune_opening;
};

class FtpStatesTest : public TpTest {
 protected:
  // Two writers of p (a and b) and one of r (c), each at its start + 1.
  static constexpr char const* kWriters =
      "fluent boolean p;\nfluent boolean r;\n[start] p := false;\n[start] r := false;\n"
      "action a() { duration := 3; [start + 1] p := true; };\n"
      "action b() { duration := 3; [start + 1] p := false; };\n"
      "action c() { duration := 3; [start + 1] r := true; };\n"
      "goal [end] p;\n";

  // The earliest time of an instance in the state's network.
  double time_of(FtpPlanner& planner, State const& s, EventInstance const& x) {
    return s.tn_->potentials.at(planner.tn_interpreter_.get_id(x));
  }

  // Opens the named action in the state; the span the network gives it.
  double span(FtpPlanner& planner, ProblemInstanceImpl const& problem, State& s,
              char const* name) {
    auto action = problem.actions.at(name);
    EventInstance const start = planner.add_action(&s, action);
    EventInstance const end(planner.start_end_events(action).second, start.second + 1);
    return time_of(planner, s, end) - time_of(planner, s, start);
  }

  // Gives the named fluent (without parameters) an integer value in the
  // state; false when the planner numbers no such fluent.
  bool set_value(FtpPlanner& planner, State& s, char const* name, long value) {
    auto& f = env.expression_factory;
    for (auto const& entry : planner.interpretation_) {
      if (f.get_fluent_from_reference(entry.first)->name() != name) continue;
      s.override_value(planner.interpretation_, entry.first, f.make_integer_constant(value));
      return true;
    }
    return false;
  }
};

TEST_F(FtpStatesTest, TheRootPlacesThePlanEventsAndOpeningsNumberTheirInstances) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean q;\n[start] p := false;\n[start] q := false;\n"
      "[10] q := true;\n[start] not p;\n"
      "action a() { duration := 4; [start + 1] p := true; [end] q := false; };\n"
      "goal [end] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  std::unique_ptr<State> root(planner.initial_state<double>());
  ASSERT_TRUE(root != nullptr);
  // The condition at time 0 was checked and left no instance; the timed
  // effect and the goal are pending, each in the list of its anchor.
  ASSERT_EQ(root->todo_.size(), 2u);
  // The plan's start list: the condition at 0, then the effect at 10.
  ASSERT_EQ(planner.global_start_events_.size(), 2u);
  EXPECT_EQ(root->todo_[0], (std::vector<EventInstance>{{planner.global_start_events_[1], 2}}));
  EXPECT_EQ(root->todo_[1], (std::vector<EventInstance>{{planner.global_end_events_[0], 3}}));
  EXPECT_EQ(root->next_instance_, 4u);
  EXPECT_EQ(time_of(planner, *root, root->todo_[0][0]), 10.0);

  auto a = problem->actions.at("a");
  EventInstance start = planner.add_action(root.get(), a);
  EXPECT_EQ(start, EventInstance(planner.start_end_events(a).first, 4));
  EXPECT_EQ(root->next_instance_, 8u);
  ASSERT_EQ(root->todo_.size(), 3u);
  std::vector<Event*> const events = planner.action_events(a).to_vector();
  EXPECT_EQ(root->todo_[2], (std::vector<EventInstance>{{events[0], 6}, {events[1], 7}}));
  EventInstance end(planner.start_end_events(a).second, 5);
  EXPECT_EQ(time_of(planner, *root, end) - time_of(planner, *root, start), 4.0);
  EXPECT_EQ(time_of(planner, *root, root->todo_[2][0]), 1.0);
  // The plan ends at least 1 + epsilon after the action, and as long after
  // the timed effect at 10.
  EXPECT_DOUBLE_EQ(time_of(planner, *root, {planner.end_plan_, 0}), 11.01);
}

TEST_F(FtpStatesTest, AFalseConditionAtTimeZeroGivesNoRoot) {
  auto problem = parse("fluent boolean p;\n[start] p := false;\n[start] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  EXPECT_EQ(planner.initial_state<double>(), nullptr);
  EXPECT_EQ(planner.initial_state<rational>(), nullptr);
}

TEST_F(FtpStatesTest, AnActionWithNothingPendingLeavesNoTodoList) {
  auto problem = parse(
      "fluent boolean p;\n[start] p := true;\n"
      "action look() { duration := 2; [start] p; };\ngoal [end] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  std::unique_ptr<State> root(planner.initial_state<double>());
  ASSERT_TRUE(root != nullptr);
  std::size_t const before = root->todo_.size();
  planner.add_action(root.get(), problem->actions.at("look"));
  EXPECT_EQ(root->todo_.size(), before);
}

// A duration is worked out at the action's first opening when it reads no
// fluent, or only fluents that no event assigns (they keep their initial
// values in every state); one that reads a fluent some event assigns, a
// plan-level timed effect included, follows the fluent's value at every
// opening. No search gives an unassigned fluent another value; a state made
// to hold one shows that the first opening's bounds are kept.
TEST_F(FtpStatesTest, DurationsFollowOnlyTheFluentsThatEventsMayAssign) {
  struct Span {
    char const* action;
    double before;  // in the root
    double after;   // once the fluents below have their new values
  };
  struct Case {
    char const* problem;
    std::vector<std::pair<char const*, long>> new_values;
    std::vector<Span> spans;
  };
  Case const cases[] = {
      // Durations that cannot be 0, so that each action stays whole.
      {"fluent integer [1, 20] d;\n[start] d := 4;\n"
       "action a() { duration := d; [end] d := 7; };\n"
       "action b() { duration := 2 + 3; [end] d := 1; };\n"
       "goal [end] d == 7;\n",
       {{"d", 9}},
       {{"a", 4.0, 9.0}, {"b", 5.0, 5.0}}},
      {"fluent integer [0, 20] k;\nfluent integer [1, 20] t;\nfluent boolean g;\n"
       "[start] k := 3;\n[start] t := 2;\n[start] g := false;\n[10] t := 6;\n"
       "action fixed() { duration := k + 1; [end] g := true; };\n"
       "action timed() { duration := t; [end] g := true; };\n"
       "goal [end] g;\n",
       {{"k", 9}, {"t", 6}},
       {{"fixed", 4.0, 4.0}, {"timed", 2.0, 6.0}}},
  };
  for (Case const& c : cases) {
    auto problem = parse(c.problem);
    FtpPlanner planner(env, problem, nullptr);
    std::unique_ptr<State> s(planner.initial_state<double>());
    ASSERT_TRUE(s != nullptr);
    for (Span const& x : c.spans) {
      EXPECT_EQ(span(planner, *problem, *s, x.action), x.before) << x.action;
    }
    for (auto const& v : c.new_values) ASSERT_TRUE(set_value(planner, *s, v.first, v.second));
    for (Span const& x : c.spans) {
      EXPECT_EQ(span(planner, *problem, *s, x.action), x.after) << x.action;
    }
  }
}

// Applied instances form a chain, so an opening orders its start after the
// newest applied effect and the instances since, and leaves the older ones
// to that chain: their times and the start's are the same as if each were
// ordered directly.
TEST_F(FtpStatesTest, AnOpeningIsOrderedAfterTheNewestAppliedEffectOnly) {
  auto problem = parse(
      "fluent boolean p0;\nfluent boolean p1;\nfluent boolean p2;\n[start] p0 := true;\n"
      "[start] p1 := false;\n[start] p2 := false;\n"
      "action s0() { duration := 2; [start] p0; [end] p1 := true; };\n"
      "action s1() { duration := 3; [start] p1; [end] p2 := true; };\n"
      "goal [end] p2;\n");
  FtpPlanner planner(env, problem, nullptr);
  model::ExpressionFreeVars free_vars(env);
  std::unique_ptr<State> s(planner.initial_state<double>());
  ASSERT_TRUE(s != nullptr);
  auto step = [&](State* next) {
    ASSERT_TRUE(next != nullptr);
    s.reset(next);
  };
  step(planner.get_new_state(s.get(), problem->actions.at("s0"), free_vars, false));
  // s0's pending instances, one after another.
  for (bool applied = true; applied;) {
    applied = false;
    for (auto const& list : s->todo_) {
      if (list.empty() || list.front().first->action_ptr() == nullptr) continue;
      step(planner.get_new_state(s.get(), list.front(), free_vars, false));
      applied = true;
      break;
    }
  }
  std::vector<unsigned> applied_ids;
  EventInstance newest_effect{nullptr, 0};
  for (auto const* q = s->path_.get(); q != nullptr; q = q->parent_ptr()) {
    applied_ids.push_back(planner.tn_interpreter_.get_id(q->event_instance()));
    if (newest_effect.first == nullptr && q->event_instance().first->is_effect_like()) {
      newest_effect = q->event_instance();
    }
  }
  ASSERT_GE(applied_ids.size(), 2u);
  ASSERT_TRUE(newest_effect.first != nullptr);

  step(planner.get_new_state(s.get(), problem->actions.at("s1"), free_vars, false));
  EventInstance const start = s->path_->event_instance();
  unsigned const start_id = planner.tn_interpreter_.get_id(start);
  // s0's start, the oldest applied instance, has no edge of its own to it.
  auto const& lists = s->tn_->out_edges;
  ASSERT_EQ(lists.count(applied_ids.back()), 1u);
  for (auto const* node = lists.at(applied_ids.back()).get(); node != nullptr;
       node = node->next.get()) {
    EXPECT_NE(node->target, start_id);
  }
  // It still starts epsilon after s0's effect, at 2.01.
  EXPECT_DOUBLE_EQ(time_of(planner, *s, start), time_of(planner, *s, newest_effect) + 0.01);
  EXPECT_DOUBLE_EQ(time_of(planner, *s, start), 2.01);
}

TEST_F(FtpStatesTest, PruningNeedsTwoInterferingEffectsForcedOntoOneInstant) {
  auto problem = parse(kWriters);
  FtpPlanner planner(env, problem, nullptr);
  model::ExpressionFreeVars free_vars(env);
  auto opened = [&](std::vector<std::string> const& names, bool together) {
    std::unique_ptr<State> s(planner.initial_state<double>());
    std::vector<EventInstance> starts;
    for (auto const& name : names) starts.push_back(planner.add_action(s.get(), problem->actions.at(name)));
    if (together) {
      s->tn_->add_le(planner.tn_interpreter_, starts[0], starts[1], 0.0);
      s->tn_->add_le(planner.tn_interpreter_, starts[1], starts[0], 0.0);
    }
    return s;
  };
  // Forced together, two writers of p cannot be told apart.
  auto forced = opened({"a", "b"}, true);
  auto potentials = forced->tn_->potentials;
  EXPECT_TRUE(planner.to_prune_for_temporal_reason(forced.get(), free_vars));
  EXPECT_EQ(forced->tn_->potentials, potentials);
  // Free to move apart, or on different fluents: kept.
  EXPECT_FALSE(planner.to_prune_for_temporal_reason(opened({"a", "b"}, false).get(), free_vars));
  EXPECT_FALSE(planner.to_prune_for_temporal_reason(opened({"a", "c"}, true).get(), free_vars));
}

// An opening made on the expanded state's network, while that network
// records: its pruning looks at the points the opening added or moved and
// at the expanded state's groups, and answers as the walk over every point.
TEST_F(FtpStatesTest, PruningAnOpeningOnTheRecordingNetworkAgreesWithTheFullWalk) {
  auto problem = parse(kWriters);
  Expanding planner(env, problem, nullptr);
  model::ExpressionFreeVars free_vars(env);
  struct Case {
    char const* what;
    std::vector<std::string> before;  // opened in the expanded state
    std::vector<std::string> opened;  // opened on its network
    bool together;                    // the starts forced onto the first
    bool later;                       // instead, the opened ones 2 after it
    bool pruned;
  };
  Case const cases[] = {
      {"two writers of p forced together by the opening", {}, {"a", "b"}, true, false, true},
      {"two writers of p free to move apart", {}, {"a", "b"}, false, false, false},
      {"a writer of p joining one at its instant", {"a"}, {"b"}, true, false, true},
      {"a writer of r joining one of p", {"a"}, {"c"}, true, false, false},
      {"a writer of p opened later", {"a"}, {"b"}, false, true, false},
      {"the expanded state's own pair", {"a", "b"}, {"c"}, true, true, true},
  };
  for (Case const& c : cases) {
    std::unique_ptr<State> s(planner.initial_state<double>());
    std::vector<EventInstance> starts;
    auto open = [&](std::string const& name, bool forced) {
      starts.push_back(planner.add_action(s.get(), problem->actions.at(name)));
      if (forced && starts.size() > 1) {
        s->tn_->add_le(planner.tn_interpreter_, starts.front(), starts.back(), 0.0);
        s->tn_->add_le(planner.tn_interpreter_, starts.back(), starts.front(), 0.0);
      }
    };
    for (auto const& name : c.before) open(name, c.together);
    auto const potentials = s->tn_->potentials;
    Expanding::ExpansionView const view(planner, s.get());
    State::Network::Journal journal;
    s->tn_->record(journal);
    for (auto const& name : c.opened) {
      open(name, c.together && !c.later);
      if (c.later) s->tn_->add_le(planner.tn_interpreter_, starts.front(), starts.back(), -2.0);
    }
    EXPECT_EQ(planner.to_prune_for_temporal_reason(s.get(), free_vars), c.pruned) << c.what;
    EXPECT_EQ(planner.to_prune_opening(s.get(), view, journal, free_vars), c.pruned) << c.what;
    s->tn_->undo();
    EXPECT_EQ(s->tn_->potentials, potentials) << c.what;
  }
}

// A successor made only to be valued changes the expanded state's network
// and puts it back: its values, g, f and lists are those of a copy's, and
// the expanded state's points and lists are as they were, whatever the
// instance applied (an effect ordered after a pending one, a condition, a
// closing end, one the state cannot take). Each successor let go becomes
// the spare the next one is made in, without the network it borrowed.
TEST_F(FtpStatesTest, ValuedSuccessorsAgreeWithCopiesAndLeaveTheParentAsItWas) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean r;\n[start] p := false;\n[start] r := true;\n"
      "action a() { duration := 3; [start + 1] p := true; [end] r := true; };\n"
      "action b() { duration := 2; [start + 1] p := false; };\n"
      "action c() { duration := 4; [start, end] r; };\n"
      "goal [end] p;\n");
  // The search's own way to make an expanded state's successors.
  struct Expanding : FtpPlanner {
    using FtpPlanner::FtpPlanner;
    using FtpPlanner::valued_successor;
    using FtpPlanner::recycle;
    using FtpPlanner::spare_state_;
  };
  Expanding planner(env, problem, nullptr);
  model::ExpressionFreeVars free_vars(env);
  std::unique_ptr<State> s(planner.initial_state<double>());
  ASSERT_TRUE(s != nullptr);
  for (char const* name : {"a", "b", "c"}) planner.add_action(s.get(), problem->actions.at(name));
  s->set_g(5);
  auto const potentials = s->tn_->potentials;
  std::vector<TNNodeRef<double>> heads;
  for (auto const& point : s->tn_->potentials) heads.push_back(point.head);
  std::size_t made = 0;
  for (std::size_t n = 0; n < 2 * s->todo_.size(); ++n) {
    std::size_t const k = n % s->todo_.size();
    EventInstance const first = s->todo_[k].front();
    std::unique_ptr<State> copy(planner.get_new_state(s.get(), first, free_vars, true));
    std::unique_ptr<State> valued(planner.valued_successor(s.get(), first, free_vars));
    ASSERT_EQ(copy == nullptr, valued == nullptr) << k;
    EXPECT_EQ(s->tn_->potentials, potentials) << k;
    std::vector<TNNodeRef<double>> heads_after;
    for (auto const& point : s->tn_->potentials) heads_after.push_back(point.head);
    EXPECT_EQ(heads_after, heads) << k;
    if (copy == nullptr) continue;
    ++made;
    EXPECT_EQ(valued->row(), copy->row()) << k;
    EXPECT_EQ(valued->g(), copy->g()) << k;
    EXPECT_EQ(valued->f(0), copy->f(0)) << k;
    EXPECT_EQ(valued->todo_, copy->todo_) << k;
    EXPECT_EQ(valued->active_conditions_, copy->active_conditions_) << k;
    EXPECT_EQ(valued->path_->event_instance(), first) << k;
    EXPECT_EQ(valued->path_->tn_id(), copy->path_->tn_id()) << k;
    planner.recycle(valued);
    ASSERT_NE(planner.spare_state_, nullptr) << k;
    EXPECT_EQ(planner.spare_state_->tn_, nullptr) << k;
    EXPECT_EQ(planner.spare_state_->path_, nullptr) << k;
  }
  EXPECT_GE(made, 4u);
}

// An opening from the expanded state ordered with the expansion's view
// (the pending instances' ids at hand, the separations that fluent
// summaries rule out skipped) gives the network the full ordering gives,
// whatever the action opened and the state it opens in: a start reading a
// fluent that a pending effect writes, an own effect at the start writing
// what an applied start read, and neither.
TEST_F(FtpStatesTest, OrderingAnOpeningWithTheViewGivesTheFullOrdering) {
  auto parsed = parse(
      "fluent boolean p;\nfluent boolean q;\nfluent boolean r;\nfluent integer len;\n"
      "[start] p := false;\n[start] q := false;\n[start] r := false;\n[start] len := 1;\n"
      "action wp() { duration := 3; [start + 1] p := true; };\n"
      "action wr() { duration := 3; [start + 1] r := true; };\n"
      "action rp() { duration := 2; [start] not p; [start + 1] r := false; };\n"
      "action rq() { duration := 2; [start] not q; [end] r := true; };\n"
      "action wq() { duration := 2; [start] q := true; };\n"
      "action hq() { duration := 3; [start, end] not q; [end - 1] r := false; };\n"
      "action ve() { duration := len; [end - 2] q := false; };\n"
      "goal [end] p;\n");
  for (model::InterferenceRule rule :
       {model::InterferenceRule::kConditionsFirst, model::InterferenceRule::kEpsilonApart}) {
    bool const apart = rule == model::InterferenceRule::kEpsilonApart;
    SCOPED_TRACE(apart ? "reads apart from writes" : "conditions first");
    auto problem = under_rule(*parsed, rule);
    Expanding planner(env, problem, nullptr);
    model::ExpressionFreeVars free_vars(env);
    std::vector<std::vector<std::string>> const opened_before = {
        {}, {"wp"}, {"wp", "wr"}, {"rq"}, {"rq", "wp"}, {"wr", "rq"}};
    for (auto const& names : opened_before) {
      std::unique_ptr<State> s(planner.initial_state<double>());
      for (auto const& name : names) {
        s.reset(planner.get_new_state(s.get(), problem->actions.at(name), free_vars, false));
        ASSERT_TRUE(s != nullptr) << name;
      }
      for (char const* name : {"wp", "wr", "rp", "rq", "wq", "hq", "ve"}) {
        std::string const what = std::to_string(names.size()) + " opened, then " + name;
        auto const action = problem->actions.at(name);
        std::unique_ptr<State> full(new State(*s));
        EventInstance const start = planner.add_action(full.get(), action);
        planner.add_temporal_constraints_in_action_opening(full.get(), start, free_vars);
        std::unique_ptr<State> viewed(new State(*s));
        {
          Expanding::ExpansionView view(planner, s.get());
          ASSERT_EQ(planner.add_action(viewed.get(), action), start) << what;
          planner.order_opening(viewed.get(), start, free_vars, &view);
        }
        // As the search opens it: from the action's opening, twice over (the
        // second time with the fluent summaries the first one kept).
        std::vector<std::unique_ptr<State>> opened;
        for (int round = 0; round < 2; ++round) {
          opened.emplace_back(new State(*s));
          Expanding::Opening const& opening = planner.opening_of(action, *s);
          Expanding::ExpansionView view(planner, s.get());
          ASSERT_EQ(planner.add_action(opened.back().get(), opening), start) << what;
          planner.order_opening(opened.back().get(), start, free_vars, &view, &opening);
        }
        ASSERT_EQ(full->todo_, opened.back()->todo_) << what;
        ASSERT_EQ(full->active_conditions_, opened.back()->active_conditions_) << what;
        // hq's condition over its whole span is in force from its opening on.
        std::size_t const in_force = name == std::string("hq") ? 1 : 0;
        EXPECT_EQ(full->active_conditions_.size(), s->active_conditions_.size() + in_force) << what;
        // ve's effect falls before its start, which no opening can have
        // (the layout refuses it where the duration is a number).
        EXPECT_EQ(full->tn_->consistent, name != std::string("ve")) << what;
        ASSERT_EQ(viewed->tn_->consistent, full->tn_->consistent) << what;
        for (auto const& o : opened) ASSERT_EQ(o->tn_->consistent, full->tn_->consistent) << what;
        if (!full->tn_->consistent) continue;
        // Each pending instance of the action at its offset from its anchor.
        EventInstance const end(planner.start_end_events(action).second, start.second + 1);
        for (EventInstance const& x : full->todo_.back()) {
          tp::EventTime const& t = x.first->time();
          double const anchor = time_of(planner, *full, t.from_start ? start : end);
          double const offset = t.from_start ? t.offset_double : -t.offset_double;
          EXPECT_EQ(time_of(planner, *full, x), anchor + offset) << what;
        }
        if (s->path_ != nullptr && name == std::string("wq")) {
          // The own effect writes q at the start; after rq's start, which
          // read q, it comes epsilon later when reads are kept apart from
          // writes, and may come at that instant otherwise.
          EventInstance const applied = s->path_->event_instance();
          bool const read_q = applied.first->action_ptr() == problem->actions.at("rq").get();
          EventInstance const own = full->todo_.back().front();
          EXPECT_EQ(full->tn_->admits_le(planner.tn_interpreter_, own, applied, 0.0),
                    !read_q || !apart)
              << what;
        }
        EXPECT_EQ(viewed->tn_->potentials, full->tn_->potentials) << what;
        for (auto const& o : opened) EXPECT_EQ(o->tn_->potentials, full->tn_->potentials) << what;
        // Every point against every other, at the same instant and epsilon
        // before: the orderings that separate events show here.
        double const minus_epsilon = -full->tn_->epsilon;
        for (auto const& x : full->tn_->potentials) {
          for (auto const& y : full->tn_->potentials) {
            if (x.first == y.first) continue;
            EventInstance const kx = planner.tn_interpreter_.get_key(x.first);
            EventInstance const ky = planner.tn_interpreter_.get_key(y.first);
            for (double value : {0.0, minus_epsilon}) {
              bool const answer = full->tn_->admits_le(planner.tn_interpreter_, kx, ky, value);
              EXPECT_EQ(viewed->tn_->admits_le(planner.tn_interpreter_, kx, ky, value), answer)
                  << what;
              for (auto const& o : opened) {
                EXPECT_EQ(o->tn_->admits_le(planner.tn_interpreter_, kx, ky, value), answer)
                    << what;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
