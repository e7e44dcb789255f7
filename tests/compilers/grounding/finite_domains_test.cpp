/*
 * Checks how many values a parameter's type has and how combinations of such values are walked.
 * domain_size counts one parameter's values, FiniteDomains hands out the value at an index, and
 * DomainCombinations steps through the product of several domains. The fixture's instance table
 * backs the user types, so both sizes and values depend on which instances it holds. Counts must
 * fit in 64 bits, and the tests probe both sides of that limit.
 */
#include "compilers/grounding/finite_domains.hpp"

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/grounding_errors.hpp"
#include "core/errors.hpp"
#include "model/types/set.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::DomainCombinations;
using model::FiniteDomains;
using model::domain_size;

// Robot is a subtype of machine, with three robots and one machine, so a count of machines shows
// whether subtype instances are mixed in.
class FiniteDomainsTest : public CompilerTest {
 protected:
  FiniteDomainsTest() {
    robot->add_base_type(machine);
    // Added out of name order, so the r1, r2, r3 order expected of the combinations cannot come
    // from the order of insertion.
    for (const char* name : {"r3", "r1", "r2"}) add(mf.make_instance(name, robot));
    add(mf.make_instance("m1", machine));
  }
  void add(const std::shared_ptr<InstanceImpl>& instance) {
    instances[instance->name()] = instance;
  }

  std::shared_ptr<UserTypeImpl> machine = mf.make_user_type("machine");
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("robot");
  model::InstanceTable instances;
};

TEST_F(FiniteDomainsTest, SizesByKind) {
  EXPECT_EQ(domain_size(instances, param("b", boolean())), 2u);
  EXPECT_EQ(domain_size(instances, param("i", integer_type(2, 5))), 4u);
  // A point type holds its one number, hence a single value.
  EXPECT_EQ(domain_size(instances, param("q", point_type(3))), 1u);
  EXPECT_EQ(domain_size(instances, param("r", robot)), 3u);
  // Instances of a subtype are not instances of the base type's domain.
  EXPECT_EQ(domain_size(instances, param("m", machine)), 1u);
  // Bounds the wrong way round give an empty domain, not a negative count that wraps to a huge
  // unsigned one.
  EXPECT_EQ(domain_size(instances, param("i", integer_type(5, 2))), 0u);
}

TEST_F(FiniteDomainsTest, OtherKindsAreRefused) {
  std::shared_ptr<TypeBase> robots = mf.make_set_type(robot);
  EXPECT_EQ(error_of<InternalError>([&] { domain_size(instances, param("s", robots)); }),
            "InternalError: Found an undefined finite-domain type");
}

TEST_F(FiniteDomainsTest, RangesBeyondSixtyFourBitsAreRefused) {
  // From 0 to 2^64 - 1 there are 2^64 values, one more than an unsigned 64-bit count can hold.
  // Starting at 1 below leaves 2^64 - 1, the largest count that fits.
  auto wide = mf.make_integer_type(integer(0), integer("18446744073709551615"));
  EXPECT_EQ(error_of<GroundingFailedError>([&] { domain_size(instances, param("n", wide)); }),
            "GroundingFailedError: The domain of parameter n has more values than fit in 64 "
            "bits");
  auto widest = mf.make_integer_type(integer(1), integer("18446744073709551615"));
  EXPECT_EQ(domain_size(instances, param("n", widest)), 18446744073709551615ul);
}

TEST_F(FiniteDomainsTest, CombinationsTurnTheFirstParameterFastest) {
  FiniteDomains domains(env, instances);
  DomainCombinations combinations(domains, {param("b", boolean()), param("r", robot)}, "f");
  ASSERT_EQ(combinations.count(), 6u);
  std::vector<std::string> seen;
  for (unsigned long k = 0; k < combinations.count(); ++k) {
    // A new DomainCombinations already stands on its first combination, so next() is called only
    // between two of them.
    if (k != 0) combinations.next();
    seen.push_back(text(combinations.values()[0]) + " " + text(combinations.values()[1]));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"true r1", "false r1", "true r2", "false r2",
                                            "true r3", "false r3"}));
}

// Passing over the rest of a block lands where a walk through every
// combination would land, with the same values afterwards.
TEST_F(FiniteDomainsTest, SkippingABlockMatchesWalkingThroughIt) {
  // Example: 7 steps lead to digits b = 1, i = 0, r = 1. Level 2 keeps r, whose block covers
  // combinations 6 to 11, so 4 remain to be skipped after number 7. At level 0 the block is the
  // current combination alone, and at level 3 it is all 18.
  struct Case {
    unsigned long start;   // combinations walked before the skip
    std::size_t level;     // parameters from here on stay as they are
    unsigned long skipped;
  };
  // b (2) fastest, then i (3 values), then r (3 robots): 18 combinations.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{1, 1, 0}, Case{2, 2, 3},
                        Case{7, 2, 4}, Case{0, 3, 17}, Case{13, 3, 4}, Case{17, 3, 0}}) {
    FiniteDomains domains(env, instances);
    const std::vector<std::shared_ptr<ParameterImpl>> parameters = {
        param("b", boolean()), param("i", integer_type(4, 6)), param("r", robot)};
    DomainCombinations skipping(domains, parameters, "f");
    DomainCombinations walking(domains, parameters, "f");
    for (unsigned long k = 0; k < c.start; ++k) {
      skipping.next();
      walking.next();
    }
    // The skip stops on the last combination of the block, not on the first of the next one, so a
    // single next() afterwards enters the next block.
    EXPECT_EQ(skipping.skip_block(c.level), c.skipped) << c.start << " " << c.level;
    for (unsigned long k = 0; k < c.skipped; ++k) walking.next();
    EXPECT_EQ(skipping.digits(), walking.digits()) << c.start << " " << c.level;
    // Once the walk stands on the last of the 18 combinations there is nothing to step to, so
    // next() is left out.
    if (c.start + c.skipped + 1 < 18) {
      skipping.next();
      walking.next();
      EXPECT_EQ(skipping.values(), walking.values()) << c.start << " " << c.level;
    }
  }
}

TEST_F(FiniteDomainsTest, ValuesFollowTheDomainItems) {
  FiniteDomains domains(env, instances);
  for (unsigned long i = 0; i < 3; ++i) {
    EXPECT_EQ(domains.value(robot, i), model::domain_item(env, instances, robot, i));
    EXPECT_EQ(domains.value(integer_type(2, 5), i),
              model::domain_item(env, instances, integer_type(2, 5), i));
  }
  EXPECT_EQ(domains.value(point_type(3), 0), f.make_rational_constant(rational(3)));
  // Three robots have indices 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(error_of<InternalError>([&] { domains.value(robot, 3); }),
            "InternalError: Required element is out-of-bounds!");
}

TEST_F(FiniteDomainsTest, AnEmptyDomainLeavesNoCombination) {
  FiniteDomains domains(env, instances);
  auto wide = mf.make_integer_type(integer(1), integer("18446744073709551615"));
  // The first two sizes alone overflow 64 bits when multiplied. The empty third domain must still
  // make the count 0 instead of raising the overflow error.
  DomainCombinations combinations(
      domains, {param("n", wide), param("m", wide), param("e", integer_type(1, 0))}, "f");
  EXPECT_EQ(combinations.count(), 0u);
}

TEST_F(FiniteDomainsTest, ProductsBeyondSixtyFourBitsAreRefused) {
  FiniteDomains domains(env, instances);
  auto wide = mf.make_integer_type(integer(1), integer("18446744073709551615"));
  EXPECT_EQ(error_of<GroundingFailedError>([&] {
              // Twice 2^64 - 1 no longer fits. The last argument only names the owner of the
              // parameters in the message.
              DomainCombinations(domains, {param("n", wide), param("b", boolean())}, "move");
            }),
            "GroundingFailedError: The parameters of move have more value combinations than "
            "fit in 64 bits");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
