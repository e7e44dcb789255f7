/*
 * Checks a filter that, given the current value of each slot, narrows a list of actions to those
 * worth testing in full. Each action is a conjunction of slot-value literals plus a flag saying it
 * can never pass. Fixed cases pin the exact indices kept, and random ones compare the filter with
 * a brute-force evaluation. The filter may keep an action that later fails, but must not lose one
 * that passes.
 */
#include "planners/tp/ftp/opening_candidates.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace {

using tp::ftp::OpeningCandidates;
using Literal = OpeningCandidates::Literal;

class OpeningCandidatesTest : public ::testing::Test {
 protected:
  OpeningCandidatesTest()
      : yes(env.expression_factory.make_boolean_constant(true)),
        no(env.expression_factory.make_boolean_constant(false)) {}

  // Builds a fresh filter for each call and returns the kept indices. The filter gets pointers
  // into the caller's tests, which outlive it here.
  std::vector<std::uint32_t> collect(std::vector<std::vector<Literal>> const& tests,
                                     std::vector<char> const& never,
                                     std::vector<Node*> const& values) {
    std::vector<std::vector<Literal> const*> literals;
    for (auto const& test : tests) literals.push_back(&test);
    OpeningCandidates const candidates(literals, never);
    // Flagged actions and those without literals count too, so an index in the output is a
    // position in tests.
    EXPECT_EQ(candidates.size(), tests.size());
    std::vector<std::uint32_t> out{99};  // cleared first
    // A null from the callback stands for an unset slot; at() throws if a slot beyond the given
    // values is asked for.
    candidates.collect([&](unsigned long slot) { return values.at(slot); }, out);
    return out;
  }

  // Whether every literal of the test holds on the values (all set).
  static bool passes(std::vector<Literal> const& test, std::vector<Node*> const& values) {
    for (Literal const& literal : test) {
      if (values[literal.first] != literal.second) return false;
    }
    return true;
  }

  // Declared before yes and no: members are initialized in declaration order, and both nodes are
  // made from env.
  Environment env;
  Node* yes;
  Node* no;
};

TEST_F(OpeningCandidatesTest, KeepsExactlyTheActionsTheirRarestLiteralAllows) {
  // Slot 0 is shared by actions 0-2; each of those also reads a slot of its
  // own, which decides. Action 3 has no literal, 4 can never pass, 5 reads
  // slot 0 alone.
  std::vector<std::vector<Literal>> const tests{{{0, yes}, {1, yes}},
                                                {{0, yes}, {2, no}},
                                                {{0, yes}, {3, yes}},
                                                {},
                                                {{1, yes}},
                                                {{0, yes}}};
  std::vector<char> const never{0, 0, 0, 0, 1, 0};
  struct Case {
    std::vector<Node*> values;
    std::vector<std::uint32_t> expected;
  };
  // In the second case slot 0 holds, but slots 1, 2 and 3 each contradict the own literal of
  // actions 0, 1 and 2. That leaves action 3, which has nothing to fail, and action 5.
  std::vector<Case> const cases{
      {{yes, yes, no, yes}, {0, 1, 2, 3, 5}},
      {{yes, no, yes, no}, {3, 5}},
      // The own slots hold, slot 0 does not: filed under their own slots,
      // actions 0-2 are kept and fail their tests later.
      {{no, yes, no, yes}, {0, 1, 2, 3}},
      {{yes, no, no, no}, {1, 3, 5}},
  };
  for (Case const& c : cases) EXPECT_EQ(collect(tests, never, c.values), c.expected);
}

TEST_F(OpeningCandidatesTest, AnUnsetSlotKeepsEveryActionThatCanPass) {
  std::vector<std::vector<Literal>> const tests{{{0, yes}}, {{1, yes}}, {{1, no}}, {}};
  std::vector<char> const never{0, 1, 0, 0};
  // Slot 0 is no, so action 0 cannot pass, yet it is kept: one unset slot turns the narrowing off
  // for all but the flagged action 1.
  EXPECT_EQ(collect(tests, never, {no, nullptr}), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(collect(tests, never, {nullptr, yes}), (std::vector<std::uint32_t>{0, 2, 3}));
  // With both slots set the narrowing is back, and only the action without literals remains.
  EXPECT_EQ(collect(tests, never, {no, yes}), (std::vector<std::uint32_t>{3}));
}

TEST_F(OpeningCandidatesTest, NeverLosesAnActionWhoseLiteralsHoldAcrossManyWords) {
  // More actions than one word of marks, on random tests and values.
  std::mt19937 random(53);
  std::vector<Node*> const objects{yes, no, env.expression_factory.make_integer_constant(7)};
  for (int round = 0; round < 20; ++round) {
    std::size_t const n = 1 + random() % 200;
    std::size_t const slots = 1 + random() % 6;
    std::vector<std::vector<Literal>> tests(n);
    std::vector<char> never(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
      never[k] = random() % 10 == 0;
      for (std::size_t i = random() % 4; i > 0; --i) {
        // Slots are drawn with replacement, so a test may repeat a literal or ask two values of
        // one slot. The latter cannot pass but may still be kept, since one of its literals can
        // hold.
        tests[k].emplace_back(random() % slots, objects[random() % objects.size()]);
      }
    }
    std::vector<Node*> values(slots);
    for (Node*& value : values) value = objects[random() % objects.size()];
    std::vector<std::uint32_t> const kept = collect(tests, never, values);
    std::vector<std::uint32_t> passing;
    for (std::size_t k = 0; k < n; ++k) {
      if (!never[k] && passes(tests[k], values)) passing.push_back(static_cast<std::uint32_t>(k));
    }
    // Strictly ascending means no duplicates either, and the binary search below needs the order.
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1], kept[i]);
    for (std::uint32_t k : kept) {
      EXPECT_FALSE(never[k]);
      // Kept actions need not pass, but some literal must hold, the one they are filed under; an
      // empty test is exempt.
      bool one_holds = tests[k].empty();
      for (Literal const& literal : tests[k]) one_holds = one_holds || values[literal.first] == literal.second;
      EXPECT_TRUE(one_holds) << "action " << k << " kept with no literal holding";
    }
    for (std::uint32_t k : passing) {
      EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), k)) << "action " << k << " lost";
    }
  }
}

}  // namespace
}  // namespace ridaz
