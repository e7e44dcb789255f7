#include "model/expressions/node.hpp"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/hash_combine.hpp"
#include "core/huge_page_block.hpp"

namespace ridaz {

Payload::~Payload() = default;

namespace {

// The table grows when it would become more than three quarters full. With
// hash bits stored in each slot a probe rarely reads a node, and 8-byte
// slots put eight in a cache line, so the longer runs of a fuller table cost
// little; on ground problems the table is most of the memory touched at
// random, and a table at most half full took twice the room and twice the
// page faults.
constexpr std::size_t kInitialCapacity = 16;
// Positions come from 32 hash bits, so the table stops there (64 GiB).
constexpr std::size_t kMaxCapacity = std::size_t(1) << 32;
// The hash spread by Fibonacci hashing: the node hash of a leaf is a payload
// address, whose low bits are mostly alignment zeros, so positions take the
// high bits of a product and the slot's filter bits the middle ones.
constexpr std::uint64_t kMix = 0x9e3779b97f4a7c15ULL;

std::uint64_t tag_of(std::uint64_t mixed) noexcept { return (mixed >> 16) & 0xffff; }

// A slot's word for `node`: its address under the tag of its mixed hash.
std::uint64_t tagged(const Node* node, std::uint64_t mixed, unsigned tag_shift) noexcept {
  return (tag_of(mixed) << tag_shift) |
         static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
}

bool needs_room(std::uint64_t stored, std::size_t capacity) noexcept {
  return (stored + 1) * 4 > static_cast<std::uint64_t>(capacity) * 3;
}

// Arena chunks (their header included) start small, since many managers
// hold few nodes, and double up to one huge page. A block larger than
// kLargeBlock gets a chunk of its own so that it wastes no chunk tail.
constexpr std::size_t kFirstChunkBytes = 4096;
constexpr std::size_t kMaxChunkBytes = kHugePage;
constexpr std::size_t kLargeBlock = 1024;

static_assert(std::is_trivially_destructible<Node>::value,
              "arena nodes are released without running destructors");

std::uint64_t hash_of(const Payload* payload, Node* const* children, std::size_t count) noexcept {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(payload);
  for (std::size_t i = 0; i < count; ++i) {
    hash_combine(h, children[i] == nullptr ? 0 : children[i]->id);
  }
  return h;
}

// The table's hash: the addresses alone, spread. Unlike an id, an address
// is known without reading the child (on ground problems, a cache miss per
// child), and a node's own block holds all it needs when the table moves.
std::uint64_t mixed_of(const Payload* payload, Node* const* children, std::size_t count) noexcept {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(payload);
  for (std::size_t i = 0; i < count; ++i) {
    hash_combine(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(children[i])));
  }
  return h * kMix;
}

constexpr std::size_t block_bytes(std::size_t count) { return NodeManager::block_bytes(count); }

}  // namespace

std::uint64_t NodeManager::NodeHash::operator()(const Node* n) const noexcept {
  return hash_of(n->payload, n->child_array(), static_cast<std::size_t>(n->num_children));
}

bool NodeManager::NodeEquality::operator()(const Node* a, const Node* b) const noexcept {
  if (a == b) return true;
  if (a->payload != b->payload || a->num_children != b->num_children) return false;
  const NodeChildren ca = a->children();
  const NodeChildren cb = b->children();
  for (std::size_t i = 0; i < ca.size(); ++i) {
    if (ca[i] != cb[i]) return false;
  }
  return true;
}

// The helpers of the hot paths below are defined inline: used only in this
// file, they are then called directly, not through the shared library's
// symbol table, and may be inlined.
NodeManager::NodeManager() = default;

NodeManager::~NodeManager() {
  while (chunks_ != nullptr) {
    Chunk* previous = chunks_->previous;
    release_huge_page_block(chunks_, chunks_->bytes);
    chunks_ = previous;
  }
  release_huge_page_block(slots_, capacity_ * sizeof(Slot));
}

inline void* NodeManager::allocate(std::size_t bytes) {
  if (static_cast<std::size_t>(arena_end_ - arena_next_) >= bytes) {
    void* block = arena_next_;
    arena_next_ += bytes;
    return block;
  }
  return allocate_slow(bytes);
}

void* NodeManager::allocate_slow(std::size_t bytes) {
  const bool own_chunk = bytes > kLargeBlock;
  std::size_t chunk_bytes = 0;  // header included
  if (own_chunk) {
    if (bytes > SIZE_MAX - sizeof(Chunk)) throw std::bad_alloc();
    chunk_bytes = sizeof(Chunk) + bytes;
  } else {
    chunk_bytes = chunk_bytes_ == 0 ? kFirstChunkBytes : std::min(chunk_bytes_ * 2, kMaxChunkBytes);
  }
  auto* chunk = static_cast<Chunk*>(allocate_huge_page_block(chunk_bytes, false));
  if (chunk == nullptr) throw std::bad_alloc();
  // Table slots keep node addresses in 48 bits, which every user-space
  // address of the platforms served has; memory beyond is refused.
  if ((reinterpret_cast<std::uintptr_t>(chunk) + chunk_bytes) >> kTagShift != 0) {
    release_huge_page_block(chunk, chunk_bytes);
    throw std::bad_alloc();
  }
  chunk->previous = chunks_;
  chunk->bytes = chunk_bytes;
  chunks_ = chunk;
  char* start = reinterpret_cast<char*>(chunk + 1);
  if (own_chunk) return start;
  chunk_bytes_ = chunk_bytes;
  arena_next_ = start + bytes;
  arena_end_ = reinterpret_cast<char*>(chunk) + chunk_bytes;
  return start;
}

void NodeManager::release(Node* node, std::size_t bytes) noexcept {
  node->~Node();
  char* block = reinterpret_cast<char*>(node);
  if (block + bytes == arena_next_) arena_next_ = block;
}

Node* NodeManager::alloc(Payload* payload, unsigned long num_children) {
  if (num_children > Node::kMaxChildren) throw std::bad_alloc();
  const std::size_t count = static_cast<std::size_t>(num_children);
  void* block = allocate(block_bytes(count));
  Node* node = new (block) Node(payload, static_cast<std::uint32_t>(count));
  // Begin the lifetime of every child pointer (null until the caller fills it).
  char* children = static_cast<char*>(block) + sizeof(Node);
  for (std::size_t i = 0; i < count; ++i) new (children + i * sizeof(Node*)) Node*(nullptr);
  return node;
}

// The position takes the hash's high 32 bits.
inline std::size_t NodeManager::slot_index(std::uint64_t mixed) const noexcept {
  return static_cast<std::size_t>(static_cast<std::uint32_t>(mixed >> 32) >> shift_);
}

void NodeManager::grow() { rehash(capacity_ == 0 ? kInitialCapacity : capacity_ * 2); }

void NodeManager::reserve(std::uint64_t more) {
  if (more == 0) return;
  if (more > kMaxCapacity) throw std::bad_alloc();
  // intern checks for room with the nodes stored before its own: the last
  // of the `more` nodes finds `more - 1` new ones stored.
  const std::uint64_t wanted = next_id_ + more - 1;
  std::size_t new_capacity = capacity_ == 0 ? kInitialCapacity : capacity_;
  while (needs_room(wanted, new_capacity)) {
    if (new_capacity >= kMaxCapacity) throw std::bad_alloc();
    new_capacity *= 2;
  }
  if (new_capacity != capacity_) rehash(new_capacity);
}

void NodeManager::rehash(std::size_t new_capacity) {
  if (new_capacity > kMaxCapacity || new_capacity > SIZE_MAX / sizeof(Slot)) {
    throw std::bad_alloc();
  }
  Slot* new_slots = static_cast<Slot*>(allocate_huge_page_block(new_capacity * sizeof(Slot), true));
  if (new_slots == nullptr) throw std::bad_alloc();
  unsigned new_shift = 32;
  for (std::size_t c = new_capacity; c > 1; c >>= 1) --new_shift;
  Slot* old_slots = slots_;
  const std::size_t old_capacity = capacity_;
  slots_ = new_slots;
  capacity_ = new_capacity;
  shift_ = new_shift;
  const std::size_t mask = capacity_ - 1;
  // Each node is read for its hash; asking for the nodes some slots ahead
  // overlaps those reads.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (i + kAhead < old_capacity && old_slots[i + kAhead] != 0) {
      __builtin_prefetch(reinterpret_cast<const void*>(old_slots[i + kAhead] & kAddressMask));
    }
    const Slot slot = old_slots[i];
    if (slot == 0) continue;
    const Node* node = reinterpret_cast<const Node*>(slot & kAddressMask);
    std::size_t j = slot_index(
        mixed_of(node->payload, node->child_array(), static_cast<std::size_t>(node->num_children)));
    while (slots_[j] != 0) j = (j + 1) & mask;
    slots_[j] = slot;
  }
  release_huge_page_block(old_slots, old_capacity * sizeof(Slot));
}

inline NodeManager::Slot* NodeManager::probe(Slot* slots, std::size_t mask, std::size_t i,
                                             std::uint64_t mixed, Payload* payload,
                                             Node* const* children, std::size_t count) noexcept {
  const std::uint64_t tag = tag_of(mixed);
  for (;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot == 0) return &slot;
    if ((slot >> kTagShift) != tag) continue;
    const Node* n = reinterpret_cast<const Node*>(slot & kAddressMask);
    if (n->payload != payload || n->num_children != count) continue;
    Node* const* stored = n->child_array();
    std::size_t k = 0;
    while (k < count && stored[k] == children[k]) ++k;
    if (k == count) return &slot;
  }
}

inline NodeManager::Slot* NodeManager::find(std::uint64_t mixed, Payload* payload,
                                            Node* const* children,
                                            std::size_t count) const noexcept {
  return probe(slots_, capacity_ - 1, slot_index(mixed), mixed, payload, children, count);
}

inline NodeManager::Slot* NodeManager::find_pending(std::uint64_t mixed, Payload* payload,
                                                    Node* const* children,
                                                    std::size_t count) const noexcept {
  Slot* slots = const_cast<Slot*>(pending_slots_.data());
  return probe(slots, pending_slots_.size() - 1, pending_index(mixed), mixed, payload, children,
               count);
}

inline Node* NodeManager::pending_node(std::uint64_t mixed, Payload* payload,
                                       Node* const* children, std::size_t count) const noexcept {
  if (pending_.empty()) return nullptr;
  return reinterpret_cast<Node*>(*find_pending(mixed, payload, children, count) & kAddressMask);
}

Node* NodeManager::lookup(Payload* payload, Node* const* children,
                          std::size_t count) const noexcept {
  if (capacity_ == 0) return nullptr;
  const std::uint64_t mixed = mixed_of(payload, children, count);
  if (Node* found = pending_node(mixed, payload, children, count)) return found;
  const Slot slot = *find(mixed, payload, children, count);
  return reinterpret_cast<Node*>(slot & kAddressMask);
}

void NodeManager::prefetch(Payload* payload, Node* const* children,
                           std::size_t count) const noexcept {
  if (capacity_ == 0) return;
  __builtin_prefetch(&slots_[slot_index(mixed_of(payload, children, count))]);
}

inline void NodeManager::store(Slot* slot, Node* node, std::uint64_t mixed) noexcept {
  *slot = tagged(node, mixed, kTagShift);
  node->id = next_id_++;
}

inline Node* NodeManager::build(Payload* payload, Node* const* children, std::size_t count) {
  if (count > Node::kMaxChildren) throw std::bad_alloc();
  void* block = allocate(block_bytes(count));
  Node* node = new (block) Node(payload, static_cast<std::uint32_t>(count));
  char* child_block = static_cast<char*>(block) + sizeof(Node);
  for (std::size_t i = 0; i < count; ++i) {
    new (child_block + i * sizeof(Node*)) Node*(children[i]);
  }
  return node;
}

// Looks the node up before making it: most requests in the front ends and
// the grounder are for nodes that exist already, and those then cost no
// allocation at all.
inline Node* NodeManager::intern(Payload* payload, Node* const* children, std::size_t count) {
  if (needs_room(next_id_, capacity_)) grow();
  const std::uint64_t mixed = mixed_of(payload, children, count);
  if (Node* found = pending_node(mixed, payload, children, count)) return found;
  Slot* slot = find(mixed, payload, children, count);
  if (*slot != 0) return reinterpret_cast<Node*>(*slot & kAddressMask);
  Node* node = build(payload, children, count);
  store(slot, node, mixed);
  return node;
}

Node* NodeManager::cache_node(Node* node) {
  const std::size_t count = static_cast<std::size_t>(node->num_children);
  if (needs_room(next_id_, capacity_)) {
    try {
      grow();
    } catch (...) {
      // The block was handed over to the manager; give it back.
      release(node, block_bytes(count));
      throw;
    }
  }
  const std::uint64_t mixed = mixed_of(node->payload, node->child_array(), count);
  Node* stored = pending_node(mixed, node->payload, node->child_array(), count);
  Slot* slot = find(mixed, node->payload, node->child_array(), count);
  if (stored == nullptr && *slot != 0) stored = reinterpret_cast<Node*>(*slot & kAddressMask);
  if (stored != nullptr) {
    release(node, block_bytes(count));
    return stored;
  }
  store(slot, node, mixed);
  return node;
}

Node* NodeManager::make_unindexed(Payload* payload, Node* const* children, std::size_t count) {
  if (needs_room(next_id_, capacity_)) grow();
  if ((pending_.size() + 1) * 2 > pending_slots_.size()) grow_pending();
  if (pending_.size() == pending_.capacity()) {
    pending_.reserve(std::max<std::size_t>(kFirstPendingSlots, pending_.capacity() * 2));
  }
  const std::uint64_t mixed = mixed_of(payload, children, count);
  Slot* slot = find_pending(mixed, payload, children, count);
  if (*slot != 0) return reinterpret_cast<Node*>(*slot & kAddressMask);
  Node* node = build(payload, children, count);
  *slot = tagged(node, mixed, kTagShift);
  pending_.push_back(PendingNode{node, mixed});
  node->id = next_id_++;
  return node;
}

void NodeManager::grow_pending() {
  std::vector<Slot> slots(std::max(kFirstPendingSlots, pending_slots_.size() * 2), 0);
  pending_slots_.swap(slots);
  const std::size_t mask = pending_slots_.size() - 1;
  for (PendingNode const& p : pending_) {
    std::size_t j = pending_index(p.mixed);
    while (pending_slots_[j] != 0) j = (j + 1) & mask;
    pending_slots_[j] = tagged(p.node, p.mixed, kTagShift);
  }
}

void NodeManager::index_pending() noexcept {
  const std::size_t mask = capacity_ - 1;
  const std::size_t n = pending_.size();
  // The nodes are known new and their hashes kept: no slot depends on
  // another's, so the misses of the next ones are asked for while one is
  // written, as far ahead as the memory system keeps misses in flight.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&slots_[slot_index(pending_[i + kAhead].mixed)], 1);
    PendingNode const& p = pending_[i];
    std::size_t j = slot_index(p.mixed);
    while (slots_[j] != 0) j = (j + 1) & mask;
    slots_[j] = tagged(p.node, p.mixed, kTagShift);
  }
  pending_.clear();
  std::fill(pending_slots_.begin(), pending_slots_.end(), 0);
}

Node* NodeManager::make_node(Payload* p) { return intern(p, nullptr, 0); }

Node* NodeManager::make_node(Payload* p, Node* a) { return intern(p, &a, 1); }

Node* NodeManager::make_node(Payload* p, Node* a, Node* b) {
  Node* const children[2] = {a, b};
  return intern(p, children, 2);
}

Node* NodeManager::make_node(Payload* p, Node* a, Node* b, Node* c) {
  Node* const children[3] = {a, b, c};
  return intern(p, children, 3);
}

Node* NodeManager::make_node(Payload* p, Node* a, Node* b, Node* c, Node* d) {
  Node* const children[4] = {a, b, c, d};
  return intern(p, children, 4);
}

Node* NodeManager::make_node(Payload* p, Node* const* children, std::size_t count) {
  return intern(p, children, count);
}

}  // namespace ridaz
