// The problem transformations: one compiler per call, a new problem back,
// the input left as it was.

#include <string>
#include <utility>

#include "api_fixture.hpp"

namespace ridaz_api_test {
namespace {

// Runs each problem compiler through the C interface and judges the outcome by the ANML text of
// the problems, before and after. Some compilers accept only what another one produced, so the
// tests chain them: flattening comes before cutting intermediate effects, and grounding before the
// removal of user-type fluents. Refused calls return an error handle and leave their reason in the
// slot.
class TransformationsTest : public ApiTest {
 protected:
  std::string anml(ridaz_problem problem) { return take(ridaz_problem_get_anml(problem)); }
  // The problem's fluent of that name has parameters.
  bool has_parameters(ridaz_problem problem, const std::string& name) {
    // A missing fluent is reported as a failure of its own, so the false returned then is not
    // mistaken for a fluent without parameters. The iterator ends with an error handle.
    ridaz_fluent_iter it = keep(ridaz_problem_get_fluents(problem));
    for (ridaz_fluent fl = ridaz_fluent_iter_next(it); !ridaz_fluent_is_error(fl);
         fl = ridaz_fluent_iter_next(it)) {
      if (name == ridaz_fluent_get_name(keep(fl))) return ridaz_fluent_get_arity(fl) > 0;
    }
    ADD_FAILURE() << "no fluent " << name;
    return false;
  }
};

TEST_F(TransformationsTest, EachTransformationGivesANewProblemAndKeepsItsInput) {
  ridaz_problem errands = parse("errands.anml");
  ridaz_problem stages = parse("stages.anml");
  ASSERT_FALSE(ridaz_problem_is_error(errands)) << slot();
  ASSERT_FALSE(ridaz_problem_is_error(stages)) << slot();
  // Both texts are taken before any compiler runs, so the comparison at the end shows whether one
  // of them altered its input.
  const std::string errands_text = anml(errands);
  const std::string stages_text = anml(stages);

  ridaz_problem flat = keep(ridaz_problem_flatten(stages));
  ASSERT_FALSE(ridaz_problem_is_error(flat)) << slot();
  ridaz_problem ground = keep(ridaz_problem_ground(errands, 0, 1));
  ASSERT_FALSE(ridaz_problem_is_error(ground)) << slot();
  ridaz_problem bound = keep(ridaz_problem_bound(errands, errands));
  ASSERT_FALSE(ridaz_problem_is_error(bound)) << slot();
  ridaz_problem certain = keep(ridaz_problem_temporal_uncertainty_compiler(errands));
  ASSERT_FALSE(ridaz_problem_is_error(certain)) << slot();
  // Works on the flattened problem, since the compiler refuses stages as parsed.
  ridaz_problem cut = keep(ridaz_problem_intermediate_effects_compiler(flat));
  ASSERT_FALSE(ridaz_problem_is_error(cut)) << slot();
  // Takes the grounded problem for the same reason: errands with its lifted actions would be
  // refused.
  ridaz_problem boolean_only = keep(ridaz_problem_usertype_fluents_compiler(ground));
  ASSERT_FALSE(ridaz_problem_is_error(boolean_only)) << slot();
  EXPECT_EQ(slot(), "<empty>");

  EXPECT_EQ(anml(errands), errands_text);
  EXPECT_EQ(anml(stages), stages_text);
  EXPECT_NE(anml(cut).find("action show_s()"), std::string::npos) << anml(cut);
  EXPECT_NE(anml(bound).find("_is_active_Room"), std::string::npos);
  // The fluent robot_at, whose value was a room, becomes a boolean one with the room as a
  // parameter.
  EXPECT_NE(anml(boolean_only).find("fluent boolean robot_at(Room ut);"), std::string::npos)
      << anml(boolean_only);
}

TEST_F(TransformationsTest, GroundingFlagsAreSetOnlyByOne) {
  ridaz_problem errands = parse("errands.anml");
  // The 2 counts as off, so the fluents stay lifted and visited keeps its parameters.
  ridaz_problem actions_only = keep(ridaz_problem_ground(errands, 2, 1));
  ASSERT_FALSE(ridaz_problem_is_error(actions_only)) << slot();
  EXPECT_TRUE(has_parameters(actions_only, "visited"));
  ridaz_problem everything = keep(ridaz_problem_ground(errands, 1, 1));
  ASSERT_FALSE(ridaz_problem_is_error(everything)) << slot();
  // Searching for the name with its bracket covers the declaration and every use, so no lifted
  // reference may remain in the text.
  EXPECT_EQ(anml(everything).find("visited("), std::string::npos) << anml(everything);
}

// The clip lasts twice the epsilon: 0.5 gives 1.0 and 3/4 gives 1.5, so the 0.02 without a setting
// corresponds to 0.01. Fractions and decimals are both accepted.
TEST_F(TransformationsTest, PlanEpsilonSeparatesThePieces) {
  ridaz_problem flat = keep(ridaz_problem_flatten(parse("stages.anml")));
  struct Case {
    const char* epsilon;
    const char* clip_duration;
  };
  // The case without a setting has to come first, because the option stays set in the environment
  // for the cases after it.
  for (const Case& c : {Case{nullptr, "(duration := 0.02);"}, Case{"0.5", "(duration := 1.0);"},
                        Case{"3/4", "(duration := 1.5);"}}) {
    if (c.epsilon != nullptr) {
      ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", c.epsilon), 0) << slot();
    }
    ridaz_problem cut = keep(ridaz_problem_intermediate_effects_compiler(flat));
    ASSERT_FALSE(ridaz_problem_is_error(cut)) << slot();
    const std::string text = anml(cut);
    const auto clip = text.find("action show_c()");
    ASSERT_NE(clip, std::string::npos) << text;
    // The search starts at the clip's own action, so a matching duration of an earlier action does
    // not count.
    EXPECT_NE(text.find(c.clip_duration, clip), std::string::npos) << text;
  }
  // Setting the option succeeds even with text that is no number; the refusal comes when the
  // compiler reads it.
  ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", "soon"), 0) << slot();
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_intermediate_effects_compiler(flat)));
  EXPECT_NE(slot(), "<empty>");
}

// A clip of a negative or no duration would not separate the pieces, nor
// one whose ends the validator's rounding could not keep apart.
TEST_F(TransformationsTest, PlanEpsilonThatSeparatesNothingIsRefused) {
  ridaz_problem flat = keep(ridaz_problem_flatten(parse("stages.anml")));
  // A negative value, zero, and a positive one below the limit of 0.00002: written with 5
  // decimals, 0.000001 would become 0.00000.
  for (const char* epsilon : {"-2", "0", "0.000001"}) {
    SCOPED_TRACE(epsilon);
    ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", epsilon), 0) << slot();
    EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_intermediate_effects_compiler(flat)));
    EXPECT_EQ(slot(),
              "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked "
              "with times to 5 decimals, where the happenings it separates could fall at one "
              "instant");
    // All three values leave the same text, so without the reset a later one that reported nothing
    // would still pass.
    ridaz_reset_error_message();
  }
}

// The slot is not reset between these calls. Each expected text differs from the one before it, so
// a match shows that the latest call replaced it.
TEST_F(TransformationsTest, RefusalsLeaveTheCompilersText) {
  ridaz_problem stages = parse("stages.anml");
  ridaz_problem errands = parse("errands.anml");
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_ground(stages, 0, 1)));
  EXPECT_EQ(slot(), "InternalError: The grounding phase can be only applied to flattened models!");
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_bound(stages, errands)));
  EXPECT_EQ(slot(), "InternalError: The bounding phase can be only applied to flattened models!");
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_intermediate_effects_compiler(stages)));
  EXPECT_EQ(slot(),
            "InternalError: The compile away intermediate effects phase can be only applied to "
            "flattened models!");
  // Here errands is refused for its lifted actions; its grounded form is accepted in the first
  // test.
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_usertype_fluents_compiler(errands)));
  EXPECT_EQ(slot(),
            "InternalError: UserTypeFluentsCompiler transformer only works with ground "
            "actions!");
}

TEST_F(TransformationsTest, ErrorHandlesAreRefused) {
  ridaz_problem errands = parse("errands.anml");
  const ridaz_problem none{nullptr};
  using Transformation = ridaz_problem (*)(ridaz_problem);
  // The compilers that take a single problem share one signature and can run in a loop; those with
  // more arguments are called one by one below.
  for (Transformation t : {Transformation(ridaz_problem_flatten),
                           Transformation(ridaz_problem_temporal_uncertainty_compiler),
                           Transformation(ridaz_problem_intermediate_effects_compiler),
                           Transformation(ridaz_problem_usertype_fluents_compiler)}) {
    // Each call is expected to leave the same text, so the slot is emptied first to prove that
    // this call wrote it.
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_problem_is_error(t(none)));
    EXPECT_EQ(slot(), kDeref);
  }
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_ground(none, 0, 1)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  // Bounding takes two problems, so the null handle is tried in each position.
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_bound(errands, none)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_bound(none, errands)));
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
