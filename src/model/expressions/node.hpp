#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

namespace ridaz {

// Base of everything a node can carry. The node manager compares payloads by
// address only, so whoever owns payloads must intern them (one object per
// distinct value).
class Payload {
 public:
  virtual ~Payload();
};

class Node;

// Read-only view of a node's children, which live inline after the node header.
class NodeChildren {
 public:
  NodeChildren(Node* const* first, std::size_t count) noexcept
      : first_(first), count_(count) {}
  Node* const* begin() const noexcept { return first_; }
  Node* const* end() const noexcept { return first_ + count_; }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  Node* operator[](std::size_t i) const noexcept { return first_[i]; }
  std::vector<Node*> to_vector() const { return std::vector<Node*>(begin(), end()); }

 private:
  Node* const* first_;
  std::size_t count_;
};

// An immutable, hash-consed expression node: one block holding this header
// followed by `num_children` child pointers. Blocks come only from the
// manager's arena (NodeManager::alloc); the children are written through
// `mutable_children` before the block is offered to NodeManager::cache_node
// and never after.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Children beyond this many are refused (std::bad_alloc).
  static constexpr std::uint64_t kMaxChildren = (std::uint64_t(1) << 28) - 1;

  NodeChildren children() const noexcept {
    return NodeChildren(child_array(), static_cast<std::size_t>(num_children));
  }
  Node* child(std::size_t i) const noexcept { return child_array()[i]; }
  Node** mutable_children() noexcept {
    return std::launder(reinterpret_cast<Node**>(reinterpret_cast<char*>(this) + sizeof(Node)));
  }

  Payload* const payload;
  // Ground problems hold tens of millions of nodes: the id and the child
  // count share one word, a 16-byte header. A manager stores fewer than
  // 2^32 nodes, so 36 bits hold every id.
  std::uint64_t id : 36;  // set by the manager when the node is stored
  const std::uint64_t num_children : 28;

 private:
  friend class NodeManager;
  // Only NodeManager::alloc builds nodes: a node without the block that
  // holds its children would read past its own end.
  Node(Payload* payload, std::uint32_t num_children) noexcept
      : payload(payload), id(0), num_children(num_children) {}

  Node* const* child_array() const noexcept {
    return std::launder(
        reinterpret_cast<Node* const*>(reinterpret_cast<const char*>(this) + sizeof(Node)));
  }
};

// The child array starts right after the header; that is only sound when the
// header size keeps pointer alignment.
static_assert(sizeof(Node) % alignof(Node*) == 0, "node header must keep child alignment");
static_assert(alignof(Node) >= alignof(Node*), "node alignment must cover its children");
static_assert(sizeof(void*) != 8 || sizeof(Node) == 16, "a node header grew");

// Interns nodes: equal (payload, children) give one node. Ids are dense and
// follow creation order, so ordering by id is ordering by creation.
class NodeManager {
 public:
  struct NodeHash {
    std::uint64_t operator()(const Node* n) const noexcept;
  };
  struct NodeEquality {
    bool operator()(const Node* a, const Node* b) const noexcept;
  };

  NodeManager();
  virtual ~NodeManager();
  NodeManager(const NodeManager&) = delete;
  NodeManager& operator=(const NodeManager&) = delete;

  // A fresh, unstored block; its children are null until the caller fills them.
  Node* alloc(Payload* payload, unsigned long num_children);
  // Stores `node`, or gives its block back and returns the equal stored
  // node. The block passed in must not be used afterwards.
  Node* cache_node(Node* node);

  Node* make_node(Payload* p);
  Node* make_node(Payload* p, Node* a);
  Node* make_node(Payload* p, Node* a, Node* b);
  Node* make_node(Payload* p, Node* a, Node* b, Node* c);
  Node* make_node(Payload* p, Node* a, Node* b, Node* c, Node* d);
  // Any number of children, copied in order.
  Node* make_node(Payload* p, Node* const* children, std::size_t count);

  std::uint64_t size() const noexcept { return next_id_; }
  // Slots in the table: it moves when a node would fill more than three
  // quarters of them.
  std::size_t capacity() const noexcept { return capacity_; }
  // Makes room for `more` nodes beyond those stored, in one move of the
  // table: a caller about to make millions of nodes skips the tables that
  // doubling would make (and fault in) on the way. Ids and results do not
  // depend on the table's size.
  void reserve(std::uint64_t more);

  // The stored node equal to (payload, children), or null; stores nothing.
  Node* lookup(Payload* payload, Node* const* children, std::size_t count) const noexcept;
  // Asks the memory system for the table slot where a node of `payload`
  // over `children` is looked for. The children are not read: addresses
  // of nodes yet to be made (see next_block) may stand for them. On ground
  // problems nearly every look-up misses the cache: a caller about to make
  // several nodes can overlap those misses instead of waiting for each in
  // turn. Only a hint: nothing changes.
  void prefetch(Payload* payload, Node* const* children, std::size_t count) const noexcept;
  // A node the caller knows to be new: no node equal to it was made since
  // the manager began, except by this function since the last
  // index_pending (typically, a node over one the caller has just made new
  // and shown to nobody). It takes its id now, in creation order like any
  // other, and is found by every look-up from now on; but its slot in the
  // table is only written by index_pending, with those of the nodes made
  // this way before it. One at a time, each such slot is a cache miss the
  // maker waits for; together, the writes overlap. An equal node made this
  // way since the last index_pending is returned instead.
  Node* make_unindexed(Payload* payload, Node* const* children, std::size_t count);
  // Writes the table slots of the nodes made by make_unindexed. Ids and
  // results do not depend on when; a caller making millions of nodes so
  // does it every few thousand, while the pending nodes' own table stays in
  // the cache.
  void index_pending() noexcept;
  // The nodes made by make_unindexed since the last index_pending.
  std::size_t pending() const noexcept { return pending_.size(); }

  // Where the next new node goes when the current arena chunk has room for
  // it: each new node of `count` children moves it on by
  // block_bytes(count). A guess for prefetch, never to be read.
  std::uintptr_t next_block() const noexcept {
    return reinterpret_cast<std::uintptr_t>(arena_next_);
  }
  static constexpr std::size_t block_bytes(std::size_t count) noexcept {
    return sizeof(Node) + count * sizeof(Node*);
  }

 private:
  // A stored node's address with 16 more bits of its hash on top (0: an
  // empty slot). Half the room of an address beside a full hash: the table
  // is most of the memory touched at random on ground problems, and these
  // bits still filter nearly every probe before a node is read. Positions
  // hash the addresses of the payload and the children, not their ids, so
  // neither a look-up nor a move of the table reads any node but the one
  // compared or moved (ids and results do not depend on positions).
  using Slot = std::uint64_t;
  static constexpr unsigned kTagShift = 48;
  static constexpr std::uint64_t kAddressMask = (std::uint64_t(1) << kTagShift) - 1;

  // Arena blocks: nodes are never freed one by one, only all together with
  // the manager, so a bump pointer over large chunks replaces one malloc
  // (and its header) per node, and nodes made together sit together.
  struct Chunk {
    Chunk* previous;
    std::size_t bytes;  // header included, as allocated
  };

  void grow();
  // Moves the table to `new_capacity` slots (a power of two that holds
  // every stored node).
  void rehash(std::size_t new_capacity);
  std::size_t slot_index(std::uint64_t mixed) const noexcept;
  void* allocate(std::size_t bytes);
  void* allocate_slow(std::size_t bytes);
  // Gives the block of `node` back if it was the last one handed out; any
  // other stays in the arena until the manager goes.
  void release(Node* node, std::size_t bytes) noexcept;
  // The node equal to (payload, children) with the given mixed hash, or
  // the empty slot where it belongs.
  Slot* find(std::uint64_t mixed, Payload* payload, Node* const* children,
             std::size_t count) const noexcept;
  // The slot of `slots` (of mask + 1 slots) holding the node equal to
  // (payload, children), or the empty one where it belongs, probing from
  // slot `i`.
  static Slot* probe(Slot* slots, std::size_t mask, std::size_t i, std::uint64_t mixed,
                     Payload* payload, Node* const* children, std::size_t count) noexcept;
  // The node equal to (payload, children) among those made by
  // make_unindexed since the last index_pending, or the empty slot of the
  // pending nodes' own table where it belongs.
  Slot* find_pending(std::uint64_t mixed, Payload* payload, Node* const* children,
                     std::size_t count) const noexcept;
  // The node equal to (payload, children) among the pending ones, or null.
  Node* pending_node(std::uint64_t mixed, Payload* payload, Node* const* children,
                     std::size_t count) const noexcept;
  // Records `node` in the empty slot found for its mixed hash.
  void store(Slot* slot, Node* node, std::uint64_t mixed) noexcept;
  Node* intern(Payload* payload, Node* const* children, std::size_t count);
  // A new block holding (payload, children), not stored and without id.
  Node* build(Payload* payload, Node* const* children, std::size_t count);

  std::uint64_t next_id_ = 0;
  char* arena_next_ = nullptr;
  char* arena_end_ = nullptr;
  Chunk* chunks_ = nullptr;
  std::size_t chunk_bytes_ = 0;
  // Open addressing with linear probing: one flat array, no per-entry
  // allocation.
  Slot* slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0
  unsigned shift_ = 32;  // 32 less the table's log2 size
  // The nodes made by make_unindexed since the last index_pending, with
  // their mixed hashes, and a table of their own (at most half full, small
  // enough to stay in the cache) where look-ups find them meanwhile. The
  // table is allocated with the first such node.
  struct PendingNode {
    Node* node;
    std::uint64_t mixed;
  };
  // A power of two, at least kFirstPendingSlots, and more than twice as
  // many as the pending nodes.
  static constexpr std::size_t kFirstPendingSlots = 4096;
  std::size_t pending_index(std::uint64_t mixed) const noexcept {
    return static_cast<std::size_t>(mixed >> 32) & (pending_slots_.size() - 1);
  }
  // Room in the pending nodes' table for one more.
  void grow_pending();
  std::vector<PendingNode> pending_;
  std::vector<Slot> pending_slots_;
};

}  // namespace ridaz

namespace std {
// Node pointers hash to the node's id (0 for null): dense, stable and free of
// any walk over the node's structure.
template <>
struct hash<ridaz::Node*> {
  std::size_t operator()(const ridaz::Node* n) const noexcept {
    return n == nullptr ? 0 : static_cast<std::size_t>(n->id);
  }
};
}  // namespace std
