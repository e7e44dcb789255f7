// The trial that decides whether a kind of lookup goes on: by the share of
// hits among its first lookups, once and for good.

#include "planners/classical/lookup_trial.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

struct TrialCase {
  std::string name;
  // Hits among the 64 lookups of the trial, the first ones.
  unsigned long hits;
  bool pays;
};

// Trials of 64 lookups, off below one hit in 8: the line is at 8 hits.
TEST(LookupTrialTest, DecidesByTheShareOfHitsInTheTrial) {
  std::vector<TrialCase> const cases{
      {"no hit", 0, false},
      {"one hit short of the share", 7, false},
      {"the share exactly", 8, true},
      {"every lookup a hit", 64, true},
  };
  for (TrialCase const& c : cases) {
    LookupTrial trial(64, 8);
    for (unsigned long i = 0; i < 63; ++i) {
      trial.count(i < c.hits);
      EXPECT_TRUE(trial.pays()) << c.name << ": decided before the trial's end";
    }
    trial.count(63 < c.hits);
    EXPECT_EQ(trial.pays(), c.pays) << c.name;
  }
}

TEST(LookupTrialTest, LaterLookupsDoNotChangeTheDecision) {
  LookupTrial off(4, 2);
  for (int i = 0; i < 4; ++i) off.count(false);
  for (int i = 0; i < 100; ++i) off.count(true);
  EXPECT_FALSE(off.pays());

  LookupTrial on(4, 2);
  for (int i = 0; i < 4; ++i) on.count(true);
  for (int i = 0; i < 100; ++i) on.count(false);
  EXPECT_TRUE(on.pays());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
