/*
 * Records expressions to build as requests over one flat child array, then builds them in a single
 * forward pass. Describing calls append children and a request and return its index, by which
 * later requests can refer to it. Asking ahead for table slots is optional before making, and
 * results are read by index afterwards. Clearing starts a new run but keeps the head payloads
 * learnt so far, which later runs need for asking ahead and for skipping look-ups.
 */
#include "planners/tp/ftp/node_run.hpp"

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// Refs may only point backwards, so when make() reaches a request, each run node it refers to is
// already in made_.
void check_ref(NodeRun::Ref ref, std::size_t size) {
  if (ref >= size) throw InternalError("A node run refers to a node not described before");
}

}  // namespace

// Takes every child from first to the end of children_, so the caller must have just appended
// exactly this request's: with 5 children before and 3 appended, first is 5 and count 3.
NodeRun::Ref NodeRun::add(Head head, std::uint32_t first) {
  requests_.push_back(
      Request{head, first, static_cast<std::uint32_t>(children_.size() - first)});
  return static_cast<Ref>(requests_.size() - 1);
}

NodeRun::Ref NodeRun::conjunction(std::vector<Node*> const& parts) {
  for (Node* part : parts) {
    if (part == nullptr) throw InternalError("A node run's conjunction with a null part");
  }
  auto const first = static_cast<std::uint32_t>(children_.size());
  // Sized once, then written in place: a run's children number a few
  // dozen, described for every action of a ground problem.
  children_.resize(first + parts.size());
  Child* out = children_.data() + first;
  for (Node* part : parts) *out++ = Child{part, kNone};
  return add(CONJUNCTION, first);
}

NodeRun::Ref NodeRun::conjunction(std::vector<Ref> const& parts) {
  for (Ref part : parts) check_ref(part, requests_.size());
  auto const first = static_cast<std::uint32_t>(children_.size());
  children_.resize(first + parts.size());
  Child* out = children_.data() + first;
  for (Ref part : parts) *out++ = Child{nullptr, part};
  return add(CONJUNCTION, first);
}

NodeRun::Ref NodeRun::timed(Node* interval, Ref body) {
  if (interval == nullptr) throw InternalError("A node run's timed expression without interval");
  check_ref(body, requests_.size());
  auto const first = static_cast<std::uint32_t>(children_.size());
  children_.push_back(Child{interval, kNone});
  children_.push_back(Child{nullptr, body});
  return add(TIMED, first);
}

void NodeRun::clear() noexcept {
  requests_.clear();
  children_.clear();
  asked_ = false;
}

void NodeRun::ask(model::ExpressionFactory const& f) {
  prefetch(f);
  asked_ = true;
}

void NodeRun::children_of(Request const& r, std::vector<Node*> const& nodes) {
  scratch_.clear();
  for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
    Child const& c = children_[i];
    scratch_.push_back(c.node != nullptr ? c.node : nodes[c.ref]);
  }
}

// A request with a child from the run stops the inner loop early, leaving scratch_ shorter than
// its count, and is skipped: that child has no address yet.
void NodeRun::prefetch(model::ExpressionFactory const& f) {
  NodeManager const& table = f.nodes();
  for (Request const& r : requests_) {
    Payload* const payload = payloads_[r.head];
    if (payload == nullptr) continue;
    scratch_.clear();
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
      if (children_[i].node == nullptr) break;
      scratch_.push_back(children_[i].node);
    }
    if (scratch_.size() == r.count) table.prefetch(payload, scratch_.data(), r.count);
  }
}

void NodeRun::make(model::ExpressionFactory& f) {
  if (!asked_) prefetch(f);
  std::size_t const n = requests_.size();
  made_.assign(n, nullptr);
  // Copied before the loop, so a payload learnt during this run takes effect only from the next
  // one.
  fresh_.assign(n, 0);
  // Nodes of one head are all made alike within a run: those over fresh
  // nodes are then found among each other.
  Payload* const known[2] = {payloads_[0], payloads_[1]};
  for (std::size_t k = 0; k < n; ++k) {
    Request const& r = requests_[k];
    children_of(r, made_);
    bool over_fresh = false;
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
      if (children_[i].node == nullptr && fresh_[children_[i].ref] != 0) over_fresh = true;
    }
    Node* node = nullptr;
    if (over_fresh && known[r.head] != nullptr) {
      // Nothing outside the run has seen its fresh child, so no node over it
      // was made but by the run.
      node = f.make_unindexed(known[r.head], scratch_.data(), scratch_.size());
      fresh_[k] = 1;
    } else {
      // A node count that grew across the call means the node is new; unchanged, an existing one
      // was returned, and nodes over it must still be looked up.
      std::uint64_t const before = f.nodes().size();
      node = r.head == CONJUNCTION ? f.make_and(scratch_)
                                   : f.make_temporal_expression(scratch_[0], scratch_[1]);
      fresh_[k] = f.nodes().size() != before ? 1 : 0;
    }
    made_[k] = node;
    if (payloads_[r.head] == nullptr) payloads_[r.head] = node->payload;
  }
  if (f.nodes().pending() >= kIndexEvery) f.index_pending_nodes();
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
