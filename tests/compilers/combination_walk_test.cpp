#include "compilers/combination_walk.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "compilers/bound_expression_cache.hpp"
#include "model/environment.hpp"

namespace ridaz {
namespace model {
namespace {

// A combination's number reads its digits with the first parameter the
// least significant one, and numbers and digits map back and forth for
// every combination, a domain of one value included.
TEST(CombinationWalkTest, NumbersAndDigitsMapBackAndForth) {
  Environment env;
  std::vector<BoundExpressionCache> caches;
  CombinationWalk walk(env.expression_factory, caches, 0, {3, 1, 4});
  const std::vector<std::pair<std::uint64_t, CombinationWalk::Digits>> known = {
      {0, {0, 0, 0}}, {1, {1, 0, 0}}, {3, {0, 0, 1}}, {5, {2, 0, 1}}, {11, {2, 0, 3}}};
  CombinationWalk::Digits digits;
  for (const auto& entry : known) {
    walk.digits_of(entry.first, digits);
    EXPECT_EQ(digits, entry.second) << entry.first;
    EXPECT_EQ(walk.code(entry.second), entry.first);
  }
  for (std::uint64_t k = 0; k < 12; ++k) {
    walk.digits_of(k, digits);
    EXPECT_EQ(walk.code(digits), k);
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
