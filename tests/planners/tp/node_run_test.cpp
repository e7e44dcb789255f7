#include "planners/tp/ftp/node_run.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::NodeRun;

// One node of a run: a conjunction of leaves, a conjunction of earlier
// steps, or (interval >= 0) a timed expression over an earlier step.
struct Step {
  std::vector<int> leaves;
  std::vector<NodeRun::Ref> refs;
  int interval = -1;
};

// The leaves and intervals the steps name, made alike in every environment.
struct Parts {
  explicit Parts(model::ExpressionFactory& f) {
    for (int i = 0; i < 10; ++i) leaves.push_back(f.make_integer_constant(integer(i)));
    intervals.push_back(f.make_point_interval(f.make_start_anchor()));
    intervals.push_back(f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()));
  }
  std::vector<Node*> leaves;
  std::vector<Node*> intervals;
};

std::vector<Node*> nodes_of(Parts const& parts, std::vector<int> const& leaves) {
  std::vector<Node*> nodes;
  for (int leaf : leaves) nodes.push_back(parts.leaves[leaf]);
  return nodes;
}

// `between`, when given, runs after the run is asked for ahead and before
// it is made.
std::vector<Node*> by_run(NodeRun& run, model::ExpressionFactory& f, Parts const& parts,
                          std::vector<Step> const& steps,
                          std::function<void()> const& between = nullptr) {
  run.clear();
  for (Step const& s : steps) {
    if (s.interval >= 0) {
      run.timed(parts.intervals[s.interval], s.refs[0]);
    } else if (!s.refs.empty()) {
      run.conjunction(s.refs);
    } else {
      run.conjunction(nodes_of(parts, s.leaves));
    }
  }
  EXPECT_EQ(run.size(), steps.size());
  if (between) {
    run.ask(f);
    between();
  }
  run.make(f);
  std::vector<Node*> made;
  for (std::size_t k = 0; k < steps.size(); ++k) made.push_back(run[static_cast<NodeRun::Ref>(k)]);
  return made;
}

std::vector<Node*> one_by_one(model::ExpressionFactory& f, Parts const& parts,
                              std::vector<Step> const& steps) {
  std::vector<Node*> made;
  for (Step const& s : steps) {
    if (s.interval >= 0) {
      made.push_back(f.make_temporal_expression(parts.intervals[s.interval], made[s.refs[0]]));
    } else if (!s.refs.empty()) {
      std::vector<Node*> children;
      for (NodeRun::Ref r : s.refs) children.push_back(made[r]);
      made.push_back(f.make_and(children));
    } else {
      made.push_back(f.make_and(nodes_of(parts, s.leaves)));
    }
  }
  return made;
}

// Nodes made by runs in one environment, and one by one in another.
class NodeRunTest : public ::testing::Test {
 protected:
  Environment by_run_env;
  Environment direct_env;
  model::ExpressionFactory& f = by_run_env.expression_factory;
  model::ExpressionFactory& g = direct_env.expression_factory;
  Parts const fp{f};
  Parts const gp{g};
};

// Runs make the nodes, with the ids, that making them one by one gives:
// the first run (which knows no payload yet), runs of new nodes, of nodes
// stored before (by an earlier run or not), of new nodes over stored ones,
// and of a node described twice.
TEST_F(NodeRunTest, MakesTheNodesAndIdsOfMakingThemOneByOne) {
  // Stored before any run.
  f.make_and(nodes_of(fp, {7}));
  g.make_and(nodes_of(gp, {7}));
  std::vector<std::vector<Step>> const runs = {
      {{{1, 2}, {}, -1}, {{}, {0}, -1}, {{}, {1}, 0}, {{7}, {}, -1}, {{}, {3}, 1}, {{}, {0}, 0}},
      {{{1, 4}, {}, -1}, {{}, {0}, -1}, {{}, {1}, 0}, {{3}, {}, -1}, {{}, {3}, 1}},
      {{{1, 2}, {}, -1}, {{5}, {}, -1}, {{}, {0}, 0}, {{}, {0, 1}, -1}, {{}, {3}, 1}},
      {{{6}, {}, -1}, {{6}, {}, -1}, {{}, {0, 1}, -1}, {{}, {2}, 0}, {{}, {1}, 0}},
      {{{7}, {}, -1}, {{}, {0}, 1}, {{1, 2}, {}, -1}, {{}, {2}, -1}, {{}, {3}, 0}},
  };
  NodeRun run;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<Node*> const made = by_run(run, f, fp, runs[i]);
    std::vector<Node*> const expected = one_by_one(g, gp, runs[i]);
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k]->id, expected[k]->id) << k;
      ASSERT_EQ(made[k]->num_children, expected[k]->num_children) << k;
      for (std::size_t c = 0; c < made[k]->num_children; ++c) {
        EXPECT_EQ(made[k]->child(c)->id, expected[k]->child(c)->id) << k;
      }
    }
    EXPECT_EQ(f.nodes().size(), g.nodes().size());
    // What the run made is what the factory gives for it.
    EXPECT_EQ(one_by_one(f, fp, runs[i]), made);
  }
  // The last run made again: every node is found, none is made.
  std::uint64_t const size = f.nodes().size();
  EXPECT_EQ(by_run(run, f, fp, runs.back()), one_by_one(f, fp, runs.back()));
  EXPECT_EQ(f.nodes().size(), size);
}

// A run asked for ahead makes what it makes otherwise, though nodes are
// made in between, enough of them to move the table: the asking changes
// nothing, and the slots asked for may be stale by then.
TEST_F(NodeRunTest, AskingAheadChangesNothingThoughNodesAreMadeInBetween) {
  std::vector<std::vector<Step>> const runs = {
      {{{1, 2}, {}, -1}, {{}, {0}, -1}, {{}, {1}, 0}, {{7}, {}, -1}, {{}, {3}, 1}},
      {{{1, 2}, {}, -1}, {{5}, {}, -1}, {{}, {0}, 0}, {{}, {0, 1}, -1}, {{}, {3}, 1}},
      {{{6}, {}, -1}, {{}, {0}, 0}, {{1, 4}, {}, -1}, {{}, {2}, 1}},
  };
  NodeRun run;
  // Fresh nodes, and one of those the next run makes.
  auto fill = [](model::ExpressionFactory& h, Parts const& parts, std::size_t i) {
    for (int k = 0; k < 40; ++k) {
      h.make_integer_constant(integer(1000 + 40 * static_cast<int>(i) + k));
    }
    h.make_and(nodes_of(parts, {1, 4}));
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    std::size_t const capacity = f.nodes().capacity();
    std::vector<Node*> const made = by_run(run, f, fp, runs[i], [&] { fill(f, fp, i); });
    fill(g, gp, i);
    std::vector<Node*> const expected = one_by_one(g, gp, runs[i]);
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t k = 0; k < made.size(); ++k) EXPECT_EQ(made[k]->id, expected[k]->id) << k;
    EXPECT_EQ(f.nodes().size(), g.nodes().size());
    EXPECT_EQ(one_by_one(f, fp, runs[i]), made);
    if (i == 0) {
      EXPECT_NE(f.nodes().capacity(), capacity);
    }
  }
}

// Many runs of fresh nodes, so that some are left unindexed and others
// indexed, each run also asking for nodes that earlier runs made over
// their fresh ones: the nodes and ids are those made one by one, and the
// factory finds every one of them afterwards.
TEST_F(NodeRunTest, NodesOverFreshOnesAreFoundByLaterRunsAndTheFactory) {
  NodeRun run;
  std::vector<std::vector<Step>> runs;
  std::vector<std::vector<Node*>> made;
  for (int i = 0; i < 3000; ++i) {
    int const a = i % 10;
    int const b = (i / 10) % 10;
    int const c = (i / 100) % 10;
    // The conjunction of a, b, c is new at first, found from i = 1000 on;
    // the nodes over it are then found too, having been made over a fresh
    // conjunction before.
    runs.push_back({{{a, b, c}, {}, -1},
                    {{}, {0}, 0},
                    {{}, {0}, -1},
                    {{}, {2}, 1},
                    {{}, {2, 0}, -1},
                    {{}, {4}, 0}});
    made.push_back(by_run(run, f, fp, runs.back()));
    std::vector<Node*> const expected = one_by_one(g, gp, runs.back());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(made.back()[k]->id, expected[k]->id) << i << " " << k;
    }
  }
  EXPECT_EQ(f.nodes().size(), g.nodes().size());
  std::uint64_t const size = f.nodes().size();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(one_by_one(f, fp, runs[i]), made[i]) << i;
  }
  f.index_pending_nodes();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(one_by_one(f, fp, runs[i]), made[i]) << i;
  }
  EXPECT_EQ(f.nodes().size(), size);
}

// A run refers only to nodes described before it, and never to a null node.
TEST(NodeRunRefusals, RefusesNodesNotDescribedBefore) {
  Environment env;
  model::ExpressionFactory& f = env.expression_factory;
  Node* leaf = f.make_integer_constant(integer(1));
  Node* interval = f.make_point_interval(f.make_start_anchor());
  NodeRun run;
  EXPECT_THROW(run.timed(interval, 0), InternalError);
  NodeRun::Ref const first = run.conjunction(std::vector<Node*>{leaf});
  EXPECT_THROW(run.timed(interval, first + 1), InternalError);
  EXPECT_THROW(run.timed(interval, NodeRun::kNone), InternalError);
  EXPECT_THROW(run.timed(nullptr, first), InternalError);
  EXPECT_THROW(run.conjunction(std::vector<NodeRun::Ref>{first, 1}), InternalError);
  EXPECT_THROW(run.conjunction(std::vector<Node*>{leaf, nullptr}), InternalError);
  // The refused descriptions left the run as it was.
  EXPECT_EQ(run.size(), 1u);
  run.make(f);
  EXPECT_EQ(run[first], f.make_and(std::vector<Node*>{leaf}));
  run.clear();
  EXPECT_EQ(run.size(), 0u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
