#include "compilers/grounding/combination_walk.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "compilers/grounding/bound_expression_cache.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"

namespace ridaz {
namespace model {
namespace {

// Integer parameters a, b and c from 0 to `upper`, kept in `parameters`;
// their references.
std::vector<Node*> three_parameters(Environment& env, long upper,
                                    std::vector<std::shared_ptr<ParameterImpl>>& parameters) {
  auto type = env.model_factory->make_integer_type(integer(0), integer(upper));
  std::vector<Node*> references;
  for (const char* name : {"a", "b", "c"}) {
    parameters.push_back(std::make_shared<ParameterImpl>(name, type));
    references.push_back(env.expression_factory.make_parameter_reference(parameters.back()));
  }
  return references;
}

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

// A selection told which blocks are wanted meets exactly the kept
// combinations outside the blocks it declines, in order; asked about each
// block once, with the digits from its level up fixed. Without a drop no
// digit is read by a dropper; with the last combination dropped, all are.
TEST(CombinationWalkTest, ASelectionPassesOverTheBlocksDeclined) {
  for (const bool drop_last : {false, true}) {
    Environment env;
    ExpressionFactory& f = env.expression_factory;
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    const std::vector<Node*> references = three_parameters(env, 5, parameters);
    const std::vector<unsigned long> sizes = {2, 3, 2};
    // One condition that reads every digit, never true nor false but
    // (when it drops one) at the last combination.
    Node* condition = f.make_and({f.make_lt(references[0], references[1]),
                                  f.make_lt(references[1], references[2])});
    std::vector<BoundExpressionCache> caches;
    caches.emplace_back(condition, references, sizes, std::vector<Node*>());
    CombinationWalk walk(f, caches, 1, sizes);
    walk.replay(
        {false, false, false}, [](std::size_t, unsigned long) {},
        [&](std::size_t i, const CombinationWalk::Digits& digits) {
          BoundOutcome& out = caches[i].entry(digits);
          out.state = BoundOutcome::VALUE;
          out.truth = drop_last && walk.code(digits) == 11 ? FALSE : AND;
          out.result = condition;
        });
    // Declined: the block of c = 1 and b = 1 (level 1), and that of c = 0
    // (level 2).
    std::vector<std::pair<std::size_t, std::uint64_t>> asked;
    std::vector<std::uint64_t> met;
    walk.select(
        [&](const CombinationWalk::Digits& digits, std::uint64_t) {
          met.push_back(walk.code(digits));
        },
        [&](std::size_t level, const CombinationWalk::Digits& digits) {
          std::uint64_t above = 0;
          for (std::size_t p = sizes.size(); p-- > level;) above = above * sizes[p] + digits[p];
          asked.emplace_back(level, above);
          return !(level == 2 && digits[2] == 0) && !(level == 1 && digits[2] == 1 && digits[1] == 1);
        });
    const std::vector<std::uint64_t> expected =
        drop_last ? std::vector<std::uint64_t>{6, 7, 10} : std::vector<std::uint64_t>{6, 7, 10, 11};
    EXPECT_EQ(met, expected) << drop_last;
    const std::vector<std::pair<std::size_t, std::uint64_t>> blocks = {
        {2, 0}, {2, 1}, {1, 3}, {1, 4}, {1, 5}};
    EXPECT_EQ(asked, blocks) << drop_last;
    // Without the question every kept combination is met again.
    met.clear();
    walk.select([&](const CombinationWalk::Digits& digits, std::uint64_t rank) {
      EXPECT_EQ(rank, met.size());
      met.push_back(walk.code(digits));
    });
    EXPECT_EQ(met.size(), drop_last ? 11u : 12u) << drop_last;
  }
}

// Denied forms keep out exactly the combinations that have one, whether
// the forms read several digits (their keys weigh each digit by the sizes
// below it) or one, and whether they are tabled or hashed (a value space
// too large for a table).
TEST(CombinationWalkTest, DeniedFormsKeepOutTheirCombinationsAlone) {
  struct Case {
    std::vector<unsigned long> sizes;
  };
  for (const Case& c : {Case{{2, 3, 4}}, Case{{3, 1, 5}}, Case{{300, 2, 300}}}) {
    Environment env;
    ExpressionFactory& f = env.expression_factory;
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    const std::vector<Node*> references = three_parameters(env, 400, parameters);
    // One condition reads a and c, the other b alone.
    Node* both = f.make_lt(references[0], references[2]);
    Node* single = f.make_equals(references[1], f.make_integer_constant(integer(1)));
    std::vector<BoundExpressionCache> caches;
    caches.emplace_back(both, references, c.sizes, std::vector<Node*>());
    caches.emplace_back(single, references, c.sizes, std::vector<Node*>());
    CombinationWalk walk(f, caches, 2, c.sizes);
    walk.replay(
        {false, false, false}, [](std::size_t, unsigned long) {},
        [&](std::size_t i, const CombinationWalk::Digits& digits) {
          BoundOutcome& out = caches[i].entry(digits);
          out.state = BoundOutcome::VALUE;
          out.truth = AND;
          out.result = caches[i].lifted();
        });
    auto denied_both = [](const CombinationWalk::Digits& d) { return (d[0] + 2 * d[2]) % 3 == 0; };
    auto denied_single = [](const CombinationWalk::Digits& d) { return d[1] == 0; };
    CombinationWalk::Digits digits(3);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 0; k < c.sizes[0] * c.sizes[1] * c.sizes[2]; ++k) {
      walk.digits_of(k, digits);
      caches[0].find(digits)->denied = denied_both(digits);
      caches[1].find(digits)->denied = denied_single(digits);
      if (!denied_both(digits) && !denied_single(digits)) expected.push_back(k);
    }
    std::vector<std::uint64_t> met;
    walk.select([&](const CombinationWalk::Digits& kept, std::uint64_t) {
      met.push_back(walk.code(kept));
    });
    EXPECT_EQ(met, expected) << c.sizes[0] << " " << c.sizes[1] << " " << c.sizes[2];
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
