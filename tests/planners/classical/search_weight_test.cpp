// The option "weight" as the heuristics hand it to the searches.

#include "planners/classical/search_weight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/errors.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/rl/rl_fixture.hpp"
#include "planners/rl/rl_heuristic.hpp"
#include "planners/rl/rl_model_file.hpp"

namespace ridaz {
namespace testing {
namespace {

// The weight read, or the refusal's text.
std::string read(Environment& env, double weight) {
  // The option stays set in the test's environment after the call, so each case overwrites the one
  // before. It is set outside the try: only a refusal by the reader, not one by the setting, would
  // come back as text.
  env.configuration.set_value("weight", weight);
  try {
    return std::to_string(search_weight(env.configuration));
  } catch (InvalidParameterError const& e) {
    return e.what();
  }
}

class SearchWeightTest : public RLTest {};

TEST_F(SearchWeightTest, ANumberFromZeroToOne) {
  double const inf = std::numeric_limits<double>::infinity();
  std::string const refused = "InvalidParameterError: weight must be a number from 0 to 1, not ";
  struct Case {
    double weight;
    std::string read;
  } const cases[] = {
      {0.0, std::to_string(0.0)},
      {0.25, std::to_string(0.25)},
      {1.0, std::to_string(1.0)},
      {std::nan(""), refused + "nan"},
      {inf, refused + "inf"},
      {-inf, refused + "-inf"},
      {-1.0, refused + "-1"},
      {-0.25, refused + "-0.25"},
      {1.0000000000000002, refused + "1.0000000000000002"},
  };
  // Accepted weights are compared as std::to_string prints them, with six decimals: 0.25 reads as
  // 0.250000. The refused 1.0000000000000002 is the double just above 1 and would print as
  // 1.000000 that way, so the refusal has to write enough digits to show that it is out of range.
  for (Case const& c : cases) EXPECT_EQ(read(env, c.weight), c.read) << c.weight;
}

// Every heuristic hands the searches the weight through the one reader; the
// learned heuristic in value mode ranks by its value alone and reads none.
TEST_F(SearchWeightTest, TheHeuristicsReadItThroughTheReader) {
  Interpretation interpretation;
  HCustom custom(env, interpretation, nullptr);
  RLModelFile model;
  model.write({1.0f, 0.0f, 0.0f}, 0.0f);
  auto sim = errands({true, false, false, false, false, false, false, false, false, false});
  tp::RLHeuristic distance(env, *sim, model.path(), false);
  tp::RLHeuristic value(env, *sim, model.path(), true);

  // Set only after the heuristics are built, so weight() has to read the option when called; a
  // value kept from construction would fail here or at the nan below.
  env.configuration.set_value("weight", 0.25);
  EXPECT_EQ(custom.weight(), 0.25);
  EXPECT_EQ(distance.weight(), 0.25);
  EXPECT_EQ(value.weight(), 1.0);

  env.configuration.set_value("weight", std::nan(""));
  std::string const refused = "InvalidParameterError: weight must be a number from 0 to 1, not nan";
  for (Heuristic const* h : {static_cast<Heuristic const*>(&custom),
                             static_cast<Heuristic const*>(&distance)}) {
    try {
      h->weight();
      ADD_FAILURE() << "accepted";
    } catch (InvalidParameterError const& e) {
      EXPECT_EQ(e.what(), refused);
    }
  }
  // The option is still nan here, so a plain 1 without a throw shows that value mode does not
  // consult it.
  EXPECT_EQ(value.weight(), 1.0);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
