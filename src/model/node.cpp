/*
 * Interns expression nodes, so that structurally equal nodes share one address. Each make_node
 * overload allocates a block for a Node and its child pointers, fills in the children and hands it
 * to cache_node, which stores it in an open-addressing table or frees it and returns the equal
 * node stored earlier. Children must be interned by the same manager first, since hashing reads
 * their ids and equality compares their pointers. Stored nodes live until the manager is
 * destroyed.
 */
#include "model/node.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/hash_combine.hpp"

namespace ridaz {

Payload::~Payload() = default;

namespace {

// The table grows when it would become more than half full: linear probing
// stays short at that load, and the slots are only 16 bytes each.
constexpr std::size_t kInitialCapacity = 16;

// Pairs with alloc: the block comes from malloc and placement new, so the destructor runs by hand
// and delete would not match.
void free_node(Node* node) noexcept {
  node->~Node();
  std::free(node);
}

}  // namespace

std::uint64_t NodeManager::NodeHash::operator()(const Node* n) const noexcept {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(n->payload);
  for (const Node* c : n->children()) hash_combine(h, c == nullptr ? 0 : c->id);
  return h;
}

// Compares one level only: interned children that are equal have the same address, so no recursion
// is needed.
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

NodeManager::NodeManager() = default;

NodeManager::~NodeManager() {
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (slots_[i].node != nullptr) free_node(slots_[i].node);
  }
  std::free(slots_);
}

Node* NodeManager::alloc(Payload* payload, unsigned long num_children) {
  // Dividing, rather than multiplying the count, keeps the check itself from overflowing.
  if (num_children > (SIZE_MAX - sizeof(Node)) / sizeof(Node*)) throw std::bad_alloc();
  const std::size_t count = static_cast<std::size_t>(num_children);
  void* block = std::malloc(sizeof(Node) + count * sizeof(Node*));
  if (block == nullptr) throw std::bad_alloc();
  Node* node = new (block) Node(payload, num_children);
  // Begin the lifetime of every child pointer (null until the caller fills it).
  char* children = static_cast<char*>(block) + sizeof(Node);
  for (std::size_t i = 0; i < count; ++i) new (children + i * sizeof(Node*)) Node*(nullptr);
  return node;
}

std::size_t NodeManager::slot_index(std::uint64_t hash) const noexcept {
  // Fibonacci hashing: the node hash of a leaf is a payload address, whose
  // low bits are mostly alignment zeros, so take the high bits of a product.
  return static_cast<std::size_t>((hash * 0x9e3779b97f4a7c15ULL) >> shift_);
}

void NodeManager::grow() {
  const std::size_t new_capacity = capacity_ == 0 ? kInitialCapacity : capacity_ * 2;
  // No member changes until calloc has succeeded, so a throw leaves the old table intact; zeroed
  // slots read as empty.
  Slot* new_slots = static_cast<Slot*>(std::calloc(new_capacity, sizeof(Slot)));
  if (new_slots == nullptr) throw std::bad_alloc();
  // Ends as 64 minus log2 of the capacity: 16 slots give 60, so slot_index keeps 4 high bits, 0 to
  // 15.
  unsigned new_shift = 64;
  for (std::size_t c = new_capacity; c > 1; c >>= 1) --new_shift;
  Slot* old_slots = slots_;
  const std::size_t old_capacity = capacity_;
  slots_ = new_slots;
  capacity_ = new_capacity;
  shift_ = new_shift;
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (old_slots[i].node == nullptr) continue;
    // Entries are already distinct, so the stored hash places them without reading or comparing
    // nodes.
    std::size_t j = slot_index(old_slots[i].hash);
    while (slots_[j].node != nullptr) j = (j + 1) & mask;
    slots_[j] = old_slots[i];
  }
  std::free(old_slots);
}

Node* NodeManager::cache_node(Node* node) {
  const std::uint64_t hash = NodeHash()(node);
  // With 16 slots, next_id_ at 7 still fits (16 > 16 is false) and 8 doubles the table. The empty
  // slots this leaves are what ends the probe loop below.
  if ((next_id_ + 1) * 2 > capacity_) {
    try {
      grow();
    } catch (...) {
      // The block was handed over to the manager; do not leak it.
      free_node(node);
      throw;
    }
  }
  const std::size_t mask = capacity_ - 1;
  std::size_t i = slot_index(hash);
  const NodeEquality equal;
  while (slots_[i].node != nullptr) {
    if (slots_[i].hash == hash && equal(slots_[i].node, node)) {
      free_node(node);
      return slots_[i].node;
    }
    i = (i + 1) & mask;
  }
  slots_[i].hash = hash;
  slots_[i].node = node;
  // Set only for a stored node, so a dropped duplicate uses up no id. Parents hash this id, so it
  // must not change afterwards.
  node->id = next_id_++;
  return node;
}

Node* NodeManager::make_node(Payload* p) { return cache_node(alloc(p, 0)); }

Node* NodeManager::make_node(Payload* p, Node* a) {
  Node* n = alloc(p, 1);
  n->mutable_children()[0] = a;
  return cache_node(n);
}

Node* NodeManager::make_node(Payload* p, Node* a, Node* b) {
  Node* n = alloc(p, 2);
  Node** c = n->mutable_children();
  c[0] = a;
  c[1] = b;
  return cache_node(n);
}

Node* NodeManager::make_node(Payload* p, Node* a, Node* b, Node* c) {
  Node* n = alloc(p, 3);
  Node** ch = n->mutable_children();
  ch[0] = a;
  ch[1] = b;
  ch[2] = c;
  return cache_node(n);
}

Node* NodeManager::make_node(Payload* p, Node* a, Node* b, Node* c, Node* d) {
  Node* n = alloc(p, 4);
  Node** ch = n->mutable_children();
  ch[0] = a;
  ch[1] = b;
  ch[2] = c;
  ch[3] = d;
  return cache_node(n);
}

Node* NodeManager::make_node(Payload* p, Node* const* children, std::size_t count) {
  Node* n = alloc(p, count);
  if (count != 0) std::memcpy(n->mutable_children(), children, count * sizeof(Node*));
  return cache_node(n);
}

}  // namespace ridaz
