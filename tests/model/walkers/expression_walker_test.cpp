#include "model/walkers/expression_walker.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::text;
using testing_support::WalkerTest;

// Records the order of its walk operations; the value of a leaf is its text,
// the value of any other node its kind code over its children's values, so a
// parent shows exactly what it read from the memo.
class RecordingWalker : public ExpressionWalker<std::string> {
 public:
  explicit RecordingWalker(Environment& env) : ExpressionWalker<std::string>(env) {}

#define RIDAZ_RECORD(name) \
  std::string name(Node* n) const override { return record(n); }
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_RECORD)
#undef RIDAZ_RECORD

  virtual std::string record(Node* n) const {
    visits.push_back(n);
    if (!build_values) return std::string();
    if (n->num_children == 0) return text(n);
    std::string value = std::to_string(expression_kind(n)) + "(";
    for (std::size_t i = 0; i < n->num_children; ++i) {
      if (i > 0) value += ",";
      value += memoized_value(n->child(i));
    }
    return value + ")";
  }

  mutable std::vector<Node*> visits;
  // Off where sharing would make the texts grow exponentially.
  bool build_values = true;
};

// The order of the walk as a recursive post-order that completes the last
// child first and skips what is already valued.
void reference_order(Node* n, std::unordered_set<Node*>& seen, std::vector<Node*>& out) {
  if (seen.count(n) != 0) return;
  for (std::size_t i = n->num_children; i-- > 0;) reference_order(n->child(i), seen, out);
  seen.insert(n);
  out.push_back(n);
}

class ExpressionWalkerTest : public WalkerTest {
 protected:
  RecordingWalker walker{env};
};

TEST_F(ExpressionWalkerTest, LeafRootRunsOneOperation) {
  EXPECT_EQ(walker(x), "x");
  EXPECT_EQ(walker.visits, std::vector<Node*>{x});
}

TEST_F(ExpressionWalkerTest, LastChildIsCompletedFirstAndParentsLast) {
  Node* disjunction = ef.make_or(x, y);
  Node* root = ef.make_and(disjunction, z);
  EXPECT_EQ(walker(root), "0(1(x,y),z)");
  EXPECT_EQ(walker.visits, (std::vector<Node*>{z, y, x, disjunction, root}));

  RecordingWalker flat(env);
  Node* three = ef.make_and({x, y, z});
  flat(three);
  EXPECT_EQ(flat.visits, (std::vector<Node*>{z, y, x, three}));
}

TEST_F(ExpressionWalkerTest, RepeatedChildIsEvaluatedOnce) {
  Node* root = ef.make_and(x, x);
  EXPECT_EQ(walker(root), "0(x,x)");
  EXPECT_EQ(walker.visits, (std::vector<Node*>{x, root}));
}

TEST_F(ExpressionWalkerTest, SecondWalkRunsNothingAndReturnsTheSameReference) {
  Node* root = ef.make_not(x);
  const std::string& first = walker(root);
  const std::size_t visits = walker.visits.size();
  const std::string& second = walker(root);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(walker.visits.size(), visits);
}

TEST_F(ExpressionWalkerTest, WalksShareTheValuesOfCommonSubexpressions) {
  Node* shared = ef.make_not(z);
  walker(ef.make_and(shared, x));
  walker.visits.clear();
  Node* second = ef.make_or(shared, y);
  EXPECT_EQ(walker(second), "1(2(z),y)");
  EXPECT_EQ(walker.visits, (std::vector<Node*>{y, second}));
}

TEST_F(ExpressionWalkerTest, ParentsSeeTheValueThatWasStored) {
  class Overriding : public RecordingWalker {
   public:
    using RecordingWalker::RecordingWalker;
    void do_memoize_value(Node* n, std::string value) const override {
      RecordingWalker::do_memoize_value(n,
                                        expression_kind(n) == FLUENT_REFERENCE ? "stored" : value);
    }
  } overriding(env);
  EXPECT_EQ(overriding(ef.make_and(x, y)), "0(stored,stored)");
}

TEST_F(ExpressionWalkerTest, FirstStoredValueStays) {
  walker(x);
  walker.do_memoize_value(x, "other");
  EXPECT_EQ(walker.memoized_value(x), "x");
  EXPECT_TRUE(walker.is_memoized(x));
  EXPECT_FALSE(walker.is_memoized(y));
}

TEST_F(ExpressionWalkerTest, UnknownKindFailsAfterTheChildrenAreWalked) {
  for (int code : {45, -1, 1000}) {
    ExpressionPayload bogus(static_cast<ExpressionKind>(code));
    NodeManager manager;
    Node* bad = manager.make_node(&bogus, x, y);
    RecordingWalker fresh(env);
    EXPECT_EQ(error_text<InternalError>([&] { fresh(bad); }),
              "InternalError: Unknown node type encountered in walking (bug in "
              "expression_walker.template)")
        << code;
    EXPECT_TRUE(fresh.is_memoized(x));
    EXPECT_TRUE(fresh.is_memoized(y));
    EXPECT_FALSE(fresh.is_memoized(bad));
    // The walker stays usable.
    EXPECT_EQ(fresh(ef.make_not(x)), "2(x)");
  }
}

TEST_F(ExpressionWalkerTest, UnexploredNodeIsReportedWithItsText) {
  Node* root = ef.make_and(x, y);
  EXPECT_EQ(error_text<InternalError>([&] { walker.memoized_value(root); }),
            "InternalError: Unexplored expression queried to 'memoized_value': (x and y)");
}

TEST_F(ExpressionWalkerTest, NullExpressionIsRefused) {
  const std::string refused = "InvalidParameterError: A null expression cannot be walked";
  EXPECT_EQ(error_text<InvalidParameterError>([&] { walker(nullptr); }), refused);
  ExpressionPayload and_payload(AND);
  NodeManager manager;
  Node* with_null_child = manager.make_node(&and_payload, x, nullptr);
  EXPECT_EQ(error_text<InvalidParameterError>([&] { walker(with_null_child); }), refused);
}

TEST_F(ExpressionWalkerTest, ClearMemoizationMakesTheWalkerNew) {
  Node* root = ef.make_and(ef.make_not(x), x);
  walker(root);
  const std::vector<Node*> first = walker.visits;
  walker.visits.clear();
  walker.clear_memoization();
  EXPECT_FALSE(walker.is_memoized(x));
  walker(root);
  EXPECT_EQ(walker.visits, first);
}

TEST_F(ExpressionWalkerTest, FailingOperationKeepsWhatWasDone) {
  class Failing : public RecordingWalker {
   public:
    using RecordingWalker::RecordingWalker;
    std::string record(Node* n) const override {
      if (n == fail_on) throw InvalidParameterError("refused");
      return RecordingWalker::record(n);
    }
    Node* fail_on = nullptr;
  } failing(env);
  failing.fail_on = y;
  Node* root = ef.make_and(y, x);
  EXPECT_EQ(error_text<InvalidParameterError>([&] { failing(root); }),
            "InvalidParameterError: refused");
  EXPECT_TRUE(failing.is_memoized(x));
  EXPECT_FALSE(failing.is_memoized(y));
  EXPECT_FALSE(failing.is_memoized(root));
  failing.fail_on = nullptr;
  EXPECT_EQ(failing(root), "0(y,x)");
}

// A walk operation may walk another expression with the same walker: the
// inner walk shares the memo, and references handed out before stay valid
// while the memo grows (and rehashes) underneath.
TEST_F(ExpressionWalkerTest, ReentrantWalksShareTheMemoAndKeepReferences) {
  std::vector<Node*> terms;
  for (long k = 0; k < 2000; ++k) terms.push_back(integer_constant(k));
  Node* side = ef.make_plus(terms);

  class Reentrant : public RecordingWalker {
   public:
    using RecordingWalker::RecordingWalker;
    std::string record(Node* n) const override {
      if (expression_kind(n) == NOT) {
        visits.push_back(n);
        const std::string& child = memoized_value(n->child(0));
        const std::string& inner = (*this)(side);
        return "not " + child + " beside " + std::to_string(inner.size());
      }
      return RecordingWalker::record(n);
    }
    Node* side = nullptr;
  } reentrant(env);
  reentrant.side = side;

  const std::string& early = reentrant(x);
  const std::string* early_address = &early;
  // The not node is the last child, so it is valued first and its inner walk
  // values the whole side expression; the outer walk then finds it done.
  Node* root = ef.make_and(side, ef.make_not(x));
  reentrant(root);
  EXPECT_EQ(&reentrant.memoized_value(x), early_address);
  EXPECT_EQ(early, "x");

  std::unordered_map<Node*, int> counts;
  for (Node* v : reentrant.visits) ++counts[v];
  for (const auto& entry : counts) EXPECT_EQ(entry.second, 1) << text(entry.first);
  EXPECT_EQ(counts.size(), terms.size() + 4);
  ASSERT_EQ(reentrant.visits.size(), terms.size() + 4);
  // x from the first walk, then the not node, which walks the side
  // expression inside its own operation.
  EXPECT_EQ(reentrant.visits[1], root->child(1));
  EXPECT_EQ(reentrant.visits[terms.size() + 2], side);
  EXPECT_EQ(reentrant.visits.back(), root);
}

TEST_F(ExpressionWalkerTest, DepthIsLimitedByMemoryNotByTheCallStack) {
  Node* e = x;
  for (int k = 0; k < 300000; ++k) e = ef.make_not(e);
  RecordingWalker counting(env);
  counting.build_values = false;
  counting(e);
  EXPECT_EQ(counting.visits.size(), 300001u);
  EXPECT_EQ(counting.visits.front(), x);
  EXPECT_EQ(counting.visits.back(), e);
}

// Random DAGs with heavy sharing, wide nodes and chains: the stack crosses its
// segment boundaries in both directions many times.
TEST_F(ExpressionWalkerTest, WalkOrderMatchesPostOrderOnRandomDags) {
  std::mt19937 random(20240611);
  std::vector<Node*> pool{x, y, z, n, tru, fls};
  for (long k = 0; k < 50; ++k) pool.push_back(integer_constant(k));
  for (int round = 0; round < 400; ++round) {
    const std::size_t width = 1 + random() % (round % 10 == 0 ? 150 : 4);
    std::vector<Node*> operands;
    for (std::size_t k = 0; k < width; ++k) operands.push_back(pool[random() % pool.size()]);
    Node* made = (random() % 2 == 0) ? ef.make_and(operands) : ef.make_plus(operands);
    pool.push_back(round % 3 == 0 ? ef.make_not(made) : made);
  }
  RecordingWalker fresh(env);
  fresh.build_values = false;
  std::unordered_set<Node*> seen;
  std::vector<Node*> expected;
  for (std::size_t k = pool.size(); k-- > pool.size() - 20;) {
    fresh(pool[k]);
    reference_order(pool[k], seen, expected);
  }
  EXPECT_EQ(fresh.visits, expected);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
