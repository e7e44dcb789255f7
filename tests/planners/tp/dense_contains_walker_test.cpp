#include "planners/tp/ftp/dense_contains_walker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "model/contains.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::DenseContainsWalker;

class DenseContainsWalkerTest : public TpTest {
 protected:
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", integer_type(0, 10), {}, {});
};

// One walker asked about a run of expressions, which share parts and are
// made between the questions (so that their ids lie past the memo's end),
// answers as the walker with a hash-map memo does, also when asked again.
TEST_F(DenseContainsWalkerTest, AnswersAsTheMapMemoDoes) {
  DenseContainsWalker dense(env, model::DURATION_ANCHOR);
  model::CheckContainsWalker reference(env, model::DURATION_ANCHOR);
  std::vector<Node*> asked;
  auto ask = [&](Node* e, bool expected) {
    asked.push_back(e);
    // Walked on the first question, read from the memo on the second.
    EXPECT_EQ(dense.contains(e), expected) << print_expression{e};
    EXPECT_EQ(dense.contains(e), expected) << print_expression{e};
    EXPECT_EQ(dense(e), expected) << print_expression{e};
    EXPECT_EQ(reference(e), expected) << print_expression{e};
  };
  Node* d = f.make_duration_anchor();
  ask(app(p), false);
  ask(f.make_ge(d, num(3)), true);
  ask(f.make_and(std::vector<Node*>{app(p), f.make_ge(d, num(3))}), true);
  // Many new nodes between questions: the memo grows past its first size.
  Node* chain = app(level);
  for (long i = 0; i < 300; ++i) chain = f.make_plus(chain, num(i));
  ask(f.make_le(chain, num(5)), false);
  ask(f.make_le(chain, d), true);
  ask(f.make_not(f.make_and(std::vector<Node*>{app(p), f.make_le(chain, num(5))})), false);
  for (Node* e : asked) {
    EXPECT_EQ(dense(e), reference(e)) << print_expression{e};
    EXPECT_EQ(dense.contains(e), reference(e)) << print_expression{e};
  }
  // Cleared, it works the answers out again.
  dense.clear_memoization();
  EXPECT_FALSE(dense.is_memoized(app(p)));
  for (Node* e : asked) EXPECT_EQ(dense(e), reference(e)) << print_expression{e};
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
