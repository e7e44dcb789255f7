// The variants' bookkeeping: the actions of the source stand for themselves
// until rewritten, and only rewritten actions have entries.

#include <gtest/gtest.h>

#include "compilers/features/action_variant_table.hpp"
#include "compilers/variant_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// The constructor body runs after the member initializers, so the actions exist by the time the
// problem is made from them. Just a, b and c go into it; b0 and b1 stay outside, as the results of
// a rewriting would.
class ActionVariantTableTest : public VariantTest {
 protected:
  ActionVariantTableTest() {
    parts.fluents = {p};
    parts.actions = {a, b, c};
    problem = parts.make(mf);
  }

  std::shared_ptr<ActionImpl> a = action("a", {at(start(), app(p))});
  std::shared_ptr<ActionImpl> b = action("b", {at(end(), app(p))});
  std::shared_ptr<ActionImpl> c = action("c", {at(start(), f.make_not(app(p)))});
  // b0 and b1 repeat the condition of b and add the duration guards that are later given to
  // add_variant.
  std::shared_ptr<ActionImpl> b0 = action("b0", {at(end(), app(p)), dur_lt(2)});
  std::shared_ptr<ActionImpl> b1 = action("b1", {at(end(), app(p)), dur_ge(2)});
  // Not in the source problem.
  std::shared_ptr<ActionImpl> stranger = action("d", {at(start(), app(p))});
  std::shared_ptr<ProblemInstanceImpl> problem;
  Node* always = truth(true);
};

// Without a problem, the lookups answer with null or an empty optional and do not throw.
TEST_F(ActionVariantTableTest, KnowsNothingBeforeAReset) {
  model::ActionVariantTable table;
  EXPECT_EQ(table.source_of(a), nullptr);
  EXPECT_FALSE(table.variants_of(a).has_value());
  EXPECT_EQ(table.size(), 0u);
}

// After a reset each source action is its own single variant, guarded by the very node passed to
// reset. An action outside the problem and a null pointer both count as unknown.
TEST_F(ActionVariantTableTest, SourceActionsStandForThemselves) {
  model::ActionVariantTable table;
  table.reset(problem.get(), always);
  for (const auto& x : {a, b, c}) {
    EXPECT_EQ(table.source_of(x), x) << x->name();
    const model::VariantList variants = table.variants_of(x).value();
    ASSERT_EQ(variants.size(), 1u) << x->name();
    EXPECT_EQ(variants[0].first, x);
    EXPECT_EQ(variants[0].second, always);
  }
  EXPECT_EQ(table.source_of(stranger), nullptr);
  EXPECT_FALSE(table.variants_of(stranger).has_value());
  EXPECT_EQ(table.source_of(nullptr), nullptr);
  EXPECT_EQ(table.size(), 3u);
}

TEST_F(ActionVariantTableTest, RewrittenActionsKeepOnlyTheirEntries) {
  model::ActionVariantTable table;
  table.reset(problem.get(), always);
  table.add_variant(b, b0, dur_lt(2));
  table.add_variant(b, b1, dur_ge(2));
  // Split with no variant at all: known, with none.
  table.split(c);
  // Split, then kept whole after all: itself among its variants.
  table.split(a);
  table.keep(a);

  EXPECT_EQ(table.source_of(b0), b);
  EXPECT_EQ(table.source_of(b1), b);
  // source_of is asked about resulting actions. Once b has been replaced by b0 and b1 it is no
  // longer one of them, and neither is c, which was split into nothing.
  EXPECT_EQ(table.source_of(b), nullptr);
  EXPECT_EQ(table.source_of(c), nullptr);
  EXPECT_EQ(table.source_of(a), a);
  EXPECT_EQ(guards(table.variants_of(b).value()),
            (std::vector<std::string>{text(dur_lt(2)), text(dur_ge(2))}));
  EXPECT_EQ(variant_names(table.variants_of(b).value()), (std::vector<std::string>{"b0", "b1"}));
  EXPECT_TRUE(table.variants_of(c).value().empty());
  EXPECT_EQ(variant_names(table.variants_of(a).value()), std::vector<std::string>{"a"});
  // variants_of goes the other way and knows source actions, so b0 has no list of its own, whereas
  // c has an empty one.
  EXPECT_FALSE(table.variants_of(b0).has_value());
  // b0, b1 and a.
  EXPECT_EQ(table.size(), 3u);

  // A reset forgets the rewriting.
  table.reset(problem.get(), always);
  EXPECT_EQ(table.source_of(b), b);
  EXPECT_EQ(table.source_of(b0), nullptr);
  // The same count as before the reset, but now for a, b and c.
  EXPECT_EQ(table.size(), 3u);
}

// Without an earlier split, b already stands for itself. An added entry would show as a second
// variant of b or a size of 4.
TEST_F(ActionVariantTableTest, KeepingAnUntouchedActionRecordsNothing) {
  model::ActionVariantTable table;
  table.reset(problem.get(), always);
  table.keep(b);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.variants_of(b).value().size(), 1u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
