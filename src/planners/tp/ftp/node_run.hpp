#pragma once

// A few expressions to make in a given order, their node table look-ups
// overlapped. Laying out a ground problem's actions makes several new
// conjunctions and timed expressions per action, and on a table of millions
// of nodes nearly every look-up misses the cache; made one by one, the
// misses come one after another. A run is first described, then the slots
// of its nodes over stored nodes are asked for at once, then its nodes are
// made in the order described: the nodes and their ids are those that
// making them one by one gives. A node over a node the run has just made
// new is new as well: it skips the look-up, and its slot is written later
// together with those of many others (NodeManager::make_unindexed).

#include <cstdint>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
}  // namespace model

namespace tp {
namespace ftp {

class NodeRun {
 public:
  // A node of the run, by its place in it.
  using Ref = std::uint32_t;
  static constexpr Ref kNone = UINT32_MAX;

  // The conjunction of stored nodes.
  Ref conjunction(std::vector<Node*> const& parts);
  // The conjunction of nodes of the run described before.
  Ref conjunction(std::vector<Ref> const& parts);
  // The temporal expression of a stored interval over a node of the run
  // described before.
  Ref timed(Node* interval, Ref body);

  // Asks for the table slots of the run's nodes over stored nodes, which
  // make() reads: a caller with other work to do before make() does it in
  // between, while the misses are on their way. Only a hint; make() asks
  // itself when the run was not asked for since the last clear().
  void ask(model::ExpressionFactory const& f);
  // Makes the nodes described, in order. Some may be left unindexed
  // (found by every look-up all the same) until the factory's
  // index_pending_nodes, which a run calls now and then.
  void make(model::ExpressionFactory& f);
  // A node made by the last make().
  Node* operator[](Ref r) const noexcept { return made_[r]; }
  std::size_t size() const noexcept { return requests_.size(); }
  // Forgets the run; the room stays for the next.
  void clear() noexcept;

 private:
  enum Head : std::uint8_t { CONJUNCTION = 0, TIMED = 1 };
  // A child is a stored node, or (node null) a node of the run.
  struct Child {
    Node* node;
    Ref ref;
  };
  struct Request {
    Head head;
    std::uint32_t first;  // in children_
    std::uint32_t count;
  };

  Ref add(Head head, std::uint32_t first);
  // Asks for the slots of the run's nodes over stored nodes only.
  void prefetch(model::ExpressionFactory const& f);
  // The children of the request, as nodes: those of the run from `nodes`.
  void children_of(Request const& r, std::vector<Node*> const& nodes);

  std::vector<Request> requests_;
  std::vector<Child> children_;
  // Per request, by the last make(): its node.
  std::vector<Node*> made_;
  // Per request, by the last make(): 1 when its node was made new by it.
  std::vector<std::uint8_t> fresh_;
  std::vector<Node*> scratch_;
  bool asked_ = false;
  // The payload of each head, as the first node made with it shows it:
  // until then, its nodes are neither asked for ahead nor left unindexed.
  Payload* payloads_[2] = {nullptr, nullptr};
  // The nodes left unindexed are indexed after the run that brings them to
  // this many: their own table stays small enough for the cache.
  static constexpr std::size_t kIndexEvery = 4096;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
