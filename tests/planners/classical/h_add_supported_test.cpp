// The FF relaxation settling predicates in order of cost gives what its
// passes give: on random small problems full of ties, the same costs,
// chosen goal disjunct, supporters (action and disjunct) of every predicate
// and relaxed plan, in fresh relaxations and in one valuing many states.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "planners/classical/h_add.hpp"
#include "planners/classical/h_ff.hpp"
#include "relaxation_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// What a run leaves: its value, goal disjunct, relaxed plan and supporters.
struct Outcome {
  double additive = 0.0;
  std::size_t chosen = 0;
  double plan = 0.0;
  std::vector<std::string> supporters;
  bool operator==(Outcome const& o) const {
    return additive == o.additive && chosen == o.chosen && plan == o.plan &&
           supporters == o.supporters;
  }
};

std::string describe(Outcome const& o) {
  std::string text = std::to_string(o.additive) + " goal " + std::to_string(o.chosen) +
                     " plan " + std::to_string(o.plan) + ":";
  for (std::string const& s : o.supporters) text += " " + s;
  return text;
}

class OpenFF : public HFF {
 public:
  using HFF::HFF;
  // A collecting run always goes by passes; a plain one settles in order of
  // cost when it can (swept() tells whether it did).
  Outcome outcome(SearchState const& state, bool by_passes, std::vector<Node*> const& predicates) {
    Outcome o;
    o.additive = (*this)(state, by_passes);
    o.chosen = chosen_goal_disjunct_;
    o.plan = o.additive > 0.0 ? relaxed_plan_cost() : o.additive;
    for (Node* p : predicates) {
      auto const found = best_supporter(p);
      o.supporters.push_back(found.first == nullptr ? "-"
                                                    : found.first->action()->name() + "/" +
                                                          std::to_string(found.second));
    }
    return o;
  }
  bool swept() const { return sweeps_supporters(); }
};

// Extra seeds beyond the state's slots: predicates every state starts
// from, as phases do in a temporal relaxation, which a state may lack, and
// one it may add. `switched(state, i)`: whether the state lacks common seed
// i or, past them, adds the extra one.
template <class Relaxation>
class WithCommonSeeds : public Relaxation {
 public:
  WithCommonSeeds(Environment& env, Interpretation const& interpretation,
                  typename Relaxation::Dnf const& goals, std::vector<ClassicalAction> actions,
                  std::vector<Node*> common, Node* extra)
      : Relaxation(env, interpretation, goals, std::move(actions)),
        common_(std::move(common)),
        extra_(extra) {}

 protected:
  virtual bool switched(SearchState const& state, std::size_t i) const = 0;
  void common_initial_ids(std::vector<std::uint32_t>& out) override {
    for (Node* p : common_) out.push_back(this->predicate_id(p));
  }
  void initial_id_changes(SearchState const& state, std::vector<std::uint32_t>& lacking,
                          std::vector<std::uint32_t>& added) override {
    for (std::size_t i = 0; i < common_.size(); ++i) {
      if (switched(state, i)) lacking.push_back(this->predicate_id(common_[i]));
    }
    if (switched(state, common_.size())) added.push_back(this->predicate_id(extra_));
  }

 private:
  std::vector<Node*> common_;
  Node* extra_;
};

// The common seeds switched by the state's values: it lacks the first ones
// whose slot holds and adds the extra one when the slot past them holds.
class CommonFF : public WithCommonSeeds<OpenFF> {
 public:
  using WithCommonSeeds<OpenFF>::WithCommonSeeds;

 protected:
  bool switched(SearchState const& state, std::size_t i) const override {
    return state.value(i) == env.expression_factory.make_boolean_constant(true);
  }
};

// Extra seeds set from outside, as open actions are, which the state's
// values do not decide: states with the same values differ in them, and
// are costed from the last state's tables.
class SettableFF : public OpenFF {
 public:
  SettableFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
             std::vector<ClassicalAction> actions, std::vector<Node*> common)
      : OpenFF(env, interpretation, goals, std::move(actions)), common_(std::move(common)) {}
  void set_seeds(std::vector<Node*> lacking, std::vector<Node*> added) {
    lacking_ = std::move(lacking);
    added_ = std::move(added);
  }
  unsigned long from_reference() const { return runs_from_swept_reference(); }
  unsigned long restored() const { return swept_restores(); }

 protected:
  void common_initial_ids(std::vector<std::uint32_t>& out) override {
    for (Node* p : common_) out.push_back(predicate_id(p));
  }
  void initial_id_changes(SearchState const&, std::vector<std::uint32_t>& lacking,
                          std::vector<std::uint32_t>& added) override {
    for (Node* p : lacking_) lacking.push_back(predicate_id(p));
    for (Node* p : added_) added.push_back(predicate_id(p));
  }

 private:
  std::vector<Node*> common_;
  std::vector<Node*> lacking_;
  std::vector<Node*> added_;
};

class HAddSupportedTest : public RelaxationTest {
 protected:
  static constexpr std::size_t kFluents = 7;
  static constexpr std::size_t kPhases = 3;
  std::vector<std::shared_ptr<FluentImpl>> bits;
  // Fluents no slot holds: only extra seeds and actions give them.
  std::vector<std::shared_ptr<FluentImpl>> phases;
  std::vector<Node*> literals;

  HAddSupportedTest() {
    ProblemParts parts;
    for (std::size_t i = 0; i < kFluents; ++i) {
      bits.push_back(mf.make_fluent("b" + std::to_string(i), boolean(), {}, {}));
      parts.fluents.push_back(bits.back());
    }
    for (std::size_t i = 0; i < kPhases; ++i) {
      phases.push_back(mf.make_fluent("c" + std::to_string(i), boolean(), {}, {}));
      parts.fluents.push_back(phases.back());
    }
    problem = parts.make(mf);
    std::vector<Node*> references;
    for (auto const& bit : bits) references.push_back(app(bit));
    variables(references);
    for (auto const& bit : bits) {
      literals.push_back(app(bit));
      literals.push_back(no(bit));
    }
    for (auto const& phase : phases) literals.push_back(app(phase));
  }
  std::vector<Node*> common() {
    std::vector<Node*> result;
    for (std::size_t i = 0; i + 1 < kPhases; ++i) result.push_back(app(phases[i]));
    return result;
  }

  Node* literal(std::mt19937& random) {
    return literals[std::uniform_int_distribution<std::size_t>(0, literals.size() - 1)(random)];
  }
  // A conjunction of one to three literals.
  Node* conjunction(std::mt19937& random) {
    std::vector<Node*> parts;
    for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) {
      parts.push_back(literal(random));
    }
    return parts.size() == 1 ? parts[0] : f.make_and(parts);
  }
  // Mostly one conjunction, sometimes a disjunction of two or three.
  Node* condition(std::mt19937& random) {
    int const n = std::uniform_int_distribution<int>(0, 3)(random) == 0
                      ? std::uniform_int_distribution<int>(2, 3)(random)
                      : 1;
    std::vector<Node*> parts;
    for (int i = 0; i < n; ++i) parts.push_back(conjunction(random));
    return parts.size() == 1 ? parts[0] : f.make_or(parts);
  }
  void random_actions(std::mt19937& random) {
    actions.clear();
    int const count = std::uniform_int_distribution<int>(4, 14)(random);
    std::uniform_int_distribution<std::size_t> fluent(0, kFluents - 1);
    std::bernoulli_distribution coin;
    std::uniform_int_distribution<std::size_t> phase(0, kPhases - 1);
    for (int a = 0; a < count; ++a) {
      std::vector<Node*> body{when(condition(random))};
      // One or two effects, on distinct fluents.
      std::size_t const first = fluent(random);
      body.push_back(set(bits[first], truth(coin(random))));
      std::size_t const second = fluent(random);
      if (second != first && coin(random)) body.push_back(set(bits[second], truth(coin(random))));
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        body.push_back(set(phases[phase(random)], truth(true)));
      }
      add_action("a" + std::to_string(a), body);
    }
  }
  Dnf random_goals(std::mt19937& random) {
    Dnf goals;
    for (int d = std::uniform_int_distribution<int>(1, 3)(random); d > 0; --d) {
      Dnf::value_type disjunct;
      for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) {
        disjunct.insert(literal(random));
      }
      goals.push_back(disjunct);
    }
    return goals;
  }
  std::vector<zovezud::SearchState> random_states(std::mt19937& random) {
    std::bernoulli_distribution coin;
    std::vector<zovezud::SearchState> states;
    for (int n = 0; n < 6; ++n) {
      std::vector<Node*> values;
      for (std::size_t i = 0; i < kFluents; ++i) values.push_back(truth(coin(random)));
      states.push_back(state(values));
    }
    return states;
  }
  // What a fresh relaxation from `make` gives each state by passes.
  template <class Make>
  std::vector<Outcome> by_passes(std::vector<zovezud::SearchState> const& states, Make make) {
    std::vector<Outcome> outcomes;
    for (zovezud::SearchState const& s0 : states) {
      outcomes.push_back(make()->outcome(s0, true, literals));
    }
    return outcomes;
  }
  // b2 by a chain of three actions from c0 (x1 to x3), or by x5 joining b3
  // (x4, from c2) and b0; b4, the goal, from b2 (x6) or from b1 and b0 (x7).
  Dnf pass_chain() {
    auto b = [&](std::size_t i) { return app(bits[i]); };
    actions.clear();
    add_action("x1", {when(app(phases[0])), set(bits[0], truth(true))});
    add_action("x2", {when(b(0)), set(bits[1], truth(true))});
    add_action("x3", {when(b(1)), set(bits[2], truth(true))});
    add_action("x4", {when(app(phases[2])), set(bits[3], truth(true))});
    add_action("x5", {when(f.make_and({b(3), b(0)})), set(bits[2], truth(true))});
    add_action("x6", {when(b(2)), set(bits[4], truth(true))});
    add_action("x7", {when(f.make_and({b(1), b(0)})), set(bits[4], truth(true))});
    return Dnf{{b(4)}};
  }
  std::unique_ptr<SettableFF> settable(Dnf const& goals) {
    return std::make_unique<SettableFF>(env, interpretation, goals, actions, common());
  }
  struct Seeds {
    std::vector<Node*> lacking;
    std::vector<Node*> added;
  };
  // Costs the states of run r in turn on one relaxation without its memo,
  // all with the values of s0, each as a fresh relaxation costs it, and
  // gives that relaxation; the plans met join `plans`.
  std::unique_ptr<SettableFF> cost_in_turn(Dnf const& goals, std::vector<Seeds> const& run,
                                           std::size_t r, std::set<double>& plans) {
    zovezud::SearchState const s0 = state(std::vector<Node*>(kFluents, truth(false)));
    std::unique_ptr<SettableFF> along = settable(goals);
    along->set_memo_capacity(0);
    for (std::size_t i = 0; i < run.size(); ++i) {
      std::unique_ptr<SettableFF> fresh = settable(goals);
      fresh->set_seeds(run[i].lacking, run[i].added);
      Outcome const expected = fresh->outcome(s0, true, literals);
      along->set_seeds(run[i].lacking, run[i].added);
      Outcome const got = along->outcome(s0, false, literals);
      EXPECT_EQ(got, expected) << "run " << r << " state " << i << "\n"
                               << describe(got) << "\n" << describe(expected);
      plans.insert(expected.plan);
    }
    EXPECT_EQ(along->from_reference(), run.size() - 1) << "run " << r;
    return along;
  }
  static std::string mismatch(int problem_number, std::size_t state, Outcome const& got,
                              Outcome const& expected) {
    return "problem " + std::to_string(problem_number) + " state " + std::to_string(state) +
           "\n" + describe(got) + "\n" + describe(expected);
  }
};

TEST_F(HAddSupportedTest, SupportersAndRelaxedPlansAreThoseOfThePasses) {
  std::mt19937 random(59);
  std::size_t swept = 0;
  std::size_t planned = 0;
  for (int problem_number = 0; problem_number < 600; ++problem_number) {
    random_actions(random);
    Dnf const goals = random_goals(random);
    auto make = [&] { return std::make_unique<OpenFF>(env, interpretation, goals, actions); };
    std::vector<zovezud::SearchState> const states = random_states(random);
    std::vector<Outcome> const expected = by_passes(states, make);
    // Fresh, then one relaxation for every state in turn.
    std::unique_ptr<OpenFF> along = make();
    along->set_memo_capacity(0);
    for (std::size_t i = 0; i < states.size(); ++i) {
      std::unique_ptr<OpenFF> fresh = make();
      Outcome const got = fresh->outcome(states[i], false, literals);
      EXPECT_EQ(got, expected[i]) << mismatch(problem_number, i, got, expected[i]);
      Outcome const next = along->outcome(states[i], false, literals);
      EXPECT_EQ(next, expected[i]) << mismatch(problem_number, i, next, expected[i]);
      // The FF estimate is the relaxed plan's cost.
      std::unique_ptr<OpenFF> valued = make();
      valued->set_memo_capacity(0);
      EXPECT_EQ((*valued)(states[i]), expected[i].plan);
      swept += fresh->swept();
      planned += expected[i].plan > 0.0;
    }
  }
  // Most problems are swept, and many need a plan.
  EXPECT_GT(swept, 3000u);
  EXPECT_GT(planned, 700u);
}

// The same with extra seeds: common ones the states may lack, and one a
// state may add, whose adders read their whole add lists.
TEST_F(HAddSupportedTest, ExtraSeedsLackedOrAddedKeepThePassesSupporters) {
  std::mt19937 random(5959);
  std::size_t swept = 0;
  std::size_t planned = 0;
  Node* extra = app(phases[kPhases - 1]);
  for (int problem_number = 0; problem_number < 400; ++problem_number) {
    random_actions(random);
    Dnf const goals = random_goals(random);
    auto make = [&] {
      return std::make_unique<CommonFF>(env, interpretation, goals, actions, common(), extra);
    };
    std::vector<zovezud::SearchState> const states = random_states(random);
    std::vector<Outcome> const expected = by_passes(states, make);
    std::unique_ptr<CommonFF> along = make();
    along->set_memo_capacity(0);
    for (std::size_t i = 0; i < states.size(); ++i) {
      Outcome const got = along->outcome(states[i], false, literals);
      EXPECT_EQ(got, expected[i]) << mismatch(problem_number, i, got, expected[i]);
      swept += along->swept();
      planned += expected[i].plan > 0.0;
    }
  }
  EXPECT_GT(swept, 2000u);
  EXPECT_GT(planned, 500u);
}

// The additive relaxation with the common seeds of CommonFF, but lacked
// and added as the caller sets, whatever the state's values: states with
// the same values and other seeds are costed from a reference.
class SwitchedAdd : public WithCommonSeeds<HAdd> {
 public:
  using WithCommonSeeds<HAdd>::WithCommonSeeds;
  // Bit i lacks common seed i; the bit past them adds the extra seed.
  unsigned seeds = 0;

 protected:
  bool switched(SearchState const&, std::size_t i) const override { return (seeds >> i) & 1u; }
};

// One relaxation valuing each state under every way of lacking the common
// seeds and adding the extra one, in an order that goes back and forth:
// the runs from a reference, which skip what the adders give a common seed
// both the reference and the state have, give the estimates of fresh
// relaxations by passes.
TEST_F(HAddSupportedTest, RunsFromAReferenceWithCommonSeedsLackedGiveTheFreshEstimates) {
  std::mt19937 random(6060);
  Node* extra = app(phases[kPhases - 1]);
  unsigned const ways = 1u << kPhases;
  std::size_t differ = 0;
  for (int problem_number = 0; problem_number < 400; ++problem_number) {
    random_actions(random);
    Dnf const goals = random_goals(random);
    std::vector<zovezud::SearchState> const states = random_states(random);
    SwitchedAdd along(env, interpretation, goals, actions, common(), extra);
    along.set_memo_capacity(0);
    for (std::size_t i = 0; i < states.size(); ++i) {
      std::vector<double> values;
      for (unsigned round = 0; round < 2 * ways; ++round) {
        unsigned const way = round < ways ? round * 3 % ways : (ways - 1 - round % ways) * 5 % ways;
        SwitchedAdd fresh(env, interpretation, goals, actions, common(), extra);
        fresh.seeds = way;
        double const expected = fresh(states[i], true);
        along.seeds = way;
        EXPECT_EQ(along(states[i]), expected)
            << "problem " << problem_number << " state " << i << " seeds " << way;
        values.push_back(expected);
      }
      differ += std::set<double>(values.begin(), values.end()).size() > 1;
    }
  }
  // The seeds change many estimates.
  EXPECT_GT(differ, 500u);
}

// States sharing their values but not their extra seeds, costed one after
// the other by one relaxation: each from the last one's tables, seeds
// gained and lost, give what a fresh relaxation by passes gives, supporters
// of every literal included.
TEST_F(HAddSupportedTest, StatesCostedFromTheLastOnesTablesKeepThePassesSupporters) {
  std::mt19937 random(6060);
  std::size_t planned = 0;
  unsigned long reused = 0;
  std::bernoulli_distribution coin;
  std::uniform_int_distribution<int> few(0, 3);
  for (int problem_number = 0; problem_number < 300; ++problem_number) {
    random_actions(random);
    Dnf const goals = random_goals(random);
    auto make = [&] {
      return std::make_unique<SettableFF>(env, interpretation, goals, actions, common());
    };
    std::vector<zovezud::SearchState> const states = random_states(random);
    std::unique_ptr<SettableFF> along = make();
    along->set_memo_capacity(0);
    for (std::size_t i = 0; i < 24; ++i) {
      // Mostly the values of the last state, now and then others.
      zovezud::SearchState const& s0 = states[few(random) == 0 ? few(random) : 0];
      std::vector<Node*> lacking;
      for (Node* p : common()) {
        if (coin(random)) lacking.push_back(p);
      }
      std::vector<Node*> added;
      for (int n = few(random); n > 0; --n) added.push_back(literal(random));
      std::unique_ptr<SettableFF> fresh = make();
      fresh->set_seeds(lacking, added);
      Outcome const expected = fresh->outcome(s0, true, literals);
      along->set_seeds(lacking, added);
      if (coin(random)) {
        Outcome const got = along->outcome(s0, false, literals);
        EXPECT_EQ(got, expected) << mismatch(problem_number, i, got, expected);
      } else {
        // The estimate alone: the run stops at the goals, and the next one
        // starts from its tables.
        EXPECT_EQ((*along)(s0), expected.plan) << "problem " << problem_number << " state " << i;
      }
      planned += expected.plan > 0.0;
    }
    reused += along->from_reference();
  }
  EXPECT_GT(reused, 4000u);
  EXPECT_GT(planned, 1000u);
}

// A seed that only lowers a pass: b2 costs 3 either way, by a chain of
// three actions or, with c2, by one joining two literals at cost 1. Its
// pass decides b4's supporter among two at cost 4, and so the relaxed
// plan: 3 actions without c2, 4 with it. Costed in turn, c2 gained then
// lost, as fresh relaxations do.
TEST_F(HAddSupportedTest, APassAloneChangedByASeedMovesTheSupportersAfterIt) {
  Node* c2 = app(phases[2]);
  Dnf const goals = pass_chain();
  auto make = [&] { return settable(goals); };
  zovezud::SearchState const s0 = state(std::vector<Node*>(kFluents, truth(false)));
  std::unique_ptr<SettableFF> along = make();
  along->set_memo_capacity(0);
  struct Case {
    std::vector<Node*> added;
    double plan;
  };
  for (Case const& c : {Case{{}, 3.0}, Case{{c2}, 4.0}, Case{{}, 3.0}, Case{{c2}, 4.0}}) {
    std::unique_ptr<SettableFF> fresh = make();
    fresh->set_seeds({}, c.added);
    Outcome const expected = fresh->outcome(s0, true, literals);
    EXPECT_EQ(expected.plan, c.plan);
    along->set_seeds({}, c.added);
    Outcome const got = along->outcome(s0, false, literals);
    EXPECT_EQ(got, expected) << describe(got) << "\n" << describe(expected);
  }
  EXPECT_EQ(along->from_reference(), 3u);
}

// The problem above costed under runs of extra seeds that leave the common
// ones and come back to them: a state costed from the reference after one
// that lacked c0 or added c2 gives what a fresh relaxation gives, whether
// it keeps, drops or swaps those seeds.
TEST_F(HAddSupportedTest, StatesAfterOnesLeavingTheCommonSeedsGiveTheFreshRelaxations) {
  Node* c0 = app(phases[0]);
  Node* c2 = app(phases[2]);
  Dnf const goals = pass_chain();
  // c2 also gives b0 at once, without c0.
  add_action("x8", {when(c2), set(bits[0], truth(true))});
  Seeds const none{{}, {}};
  Seeds const gains{{}, {c2}};
  Seeds const lacks{{c0}, {}};
  Seeds const swaps{{c0}, {c2}};
  std::vector<std::vector<Seeds>> const runs{
      {none, gains, none, gains, gains},   {none, lacks, none, lacks},
      {none, gains, lacks, swaps, none},   {lacks, none, lacks, gains, lacks},
      {swaps, gains, lacks, swaps, swaps}, {gains, none, swaps, none, gains},
  };
  std::set<double> plans;
  for (std::size_t r = 0; r < runs.size(); ++r) cost_in_turn(goals, runs[r], r, plans);
  // The seeds matter: lacking c0 and adding c2 each change the plan.
  EXPECT_GE(plans.size(), 3u);
}

// States costed from the reference after one that moved seeds away from
// the common ones: a sibling of that state (which has them back) starts
// from the tables before its moves, a child of it (which keeps them) from
// its own tables; which of the two is fewer seeds away decides, a tie
// keeping the tables. Either way each gives what a fresh relaxation gives.
TEST_F(HAddSupportedTest, SiblingsStartFromTheirParentsTablesAndChildrenFromTheLastOnes) {
  Node* c0 = app(phases[0]);
  Node* c1 = app(phases[1]);
  Node* c2 = app(phases[2]);
  Dnf const goals = pass_chain();
  // c2 gives b0 and c1 gives b1 at once, without c0.
  add_action("x8", {when(c2), set(bits[0], truth(true))});
  add_action("x9", {when(c1), set(bits[1], truth(true))});
  Seeds const none{{}, {}};
  Seeds const lacks0{{c0}, {}};
  Seeds const lacks1{{c1}, {}};
  Seeds const lacks01{{c0, c1}, {}};
  Seeds const gains{{}, {c2}};
  Seeds const lacks0_gains{{c0}, {c2}};
  Seeds const lacks01_gains{{c0, c1}, {c2}};
  struct Run {
    std::vector<Seeds> states;
    unsigned long restored;
  };
  std::vector<Run> const runs{
      {{none, lacks0, lacks1, gains, lacks0}, 3},
      {{none, lacks0, lacks01, lacks01_gains}, 0},
      {{none, lacks0, lacks0_gains, lacks01, none}, 2},
      {{none, lacks01, lacks0, lacks1, gains}, 1},
      {{none, gains, lacks0_gains, lacks01, gains, lacks1}, 2},
  };
  std::set<double> plans;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::unique_ptr<SettableFF> const along = cost_in_turn(goals, runs[r].states, r, plans);
    EXPECT_EQ(along->restored(), runs[r].restored) << "run " << r;
  }
  EXPECT_GE(plans.size(), 3u);
}

// Common seeds the state lacks are costed like any predicate, and the
// relaxed plan takes their supporters: b4 needs c0, which needs c1, which
// needs b0, from the added seed c2: five actions with b5. The state lists c1 before
// c0, so c1 is only seen to be needed once c0's supporter is in the plan.
TEST_F(HAddSupportedTest, TheRelaxedPlanTakesTheSupportersOfLackedCommonSeeds) {
  Node* c0 = app(phases[0]);
  Node* c1 = app(phases[1]);
  Node* c2 = app(phases[2]);
  actions.clear();
  add_action("y1", {when(c2), set(bits[0], truth(true))});
  add_action("y2", {when(app(bits[0])), set(phases[1], truth(true))});
  add_action("y3", {when(c1), set(phases[0], truth(true))});
  add_action("y4", {when(f.make_and({c0, app(bits[5])})), set(bits[4], truth(true))});
  add_action("y5", {when(c2), set(bits[5], truth(true))});
  Dnf const goals{{app(bits[4])}};
  zovezud::SearchState const s0 = state(std::vector<Node*>(kFluents, truth(false)));
  struct Case {
    std::vector<Node*> lacking;
    double plan;
  };
  for (Case const& c : {Case{{c1, c0}, 5.0}, Case{{c0, c1}, 5.0}, Case{{c0}, 3.0},
                        Case{{c1}, 2.0}, Case{{}, 2.0}}) {
    std::unique_ptr<SettableFF> fresh = settable(goals);
    fresh->set_seeds(c.lacking, {c2});
    Outcome const expected = fresh->outcome(s0, true, literals);
    EXPECT_EQ(expected.plan, c.plan);
    std::unique_ptr<SettableFF> swept = settable(goals);
    swept->set_seeds(c.lacking, {c2});
    Outcome const got = swept->outcome(s0, false, literals);
    ASSERT_TRUE(swept->swept());
    EXPECT_EQ(got, expected) << describe(got) << "\n" << describe(expected);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
