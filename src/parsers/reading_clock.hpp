#ifndef RIDAZ_PARSERS_READING_CLOCK_HPP
#define RIDAZ_PARSERS_READING_CLOCK_HPP

// Where each node of one reading would stand in creation order had the
// reading been the first in a new environment.
//
// Nodes are ordered by creation, and a scope prints its statements in that
// order; a reading makes them in the order its text wrote them (see
// written_order.hpp). A node an earlier reading in the same environment
// made already keeps its earlier place: a body whose statements partly
// existed (those not naming the body's own parameters) would print those
// first. Such a node would have been made when this reading first met it,
// so it is placed there: after the nodes made before that meeting, before
// those made after it. The reader records the order where it differs from
// creation order (ExpressionScope::print_order).
//
// A node is met where the reading makes it or a node over it: each
// statement the text writes and each statement name resolution makes are
// met, with every node under them; an older node under a statement is
// placed before the nodes made for that statement, as it would have been
// made first.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/expressions/expression_set.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

class ReadingClock {
 public:
  // A reading begins in an environment whose nodes are `nodes`: those it
  // holds now are older than the reading.
  void start(const NodeManager& nodes);
  // The reading has made `root` (again, if it existed): the older nodes
  // under it not met before are met now.
  void meet(Node* root);
  // The nodes of `statements` in the order the reading would have made
  // them in a new environment.
  std::vector<Node*> in_new_order(const model::ExpressionSet& statements) const;
  // Whether the reading met an older node; if not, creation order is the
  // order of a new environment.
  bool met_older() const noexcept { return !places_.empty(); }
  void clear();

 private:
  struct Place {
    std::uint64_t before;  // the first node made after the meeting
    std::uint64_t rank;    // among the nodes met before that one
  };

  const NodeManager* nodes_ = nullptr;
  std::uint64_t first_new_ = 0;
  // The node count at the last meeting: older nodes met now go before the
  // nodes made since then.
  std::uint64_t since_ = 0;
  std::uint64_t rank_ = 0;
  std::unordered_map<const Node*, Place> places_;
  std::unordered_set<const Node*> walked_;
};

}  // namespace ridaz

#endif
