/*
 * Tracks one current pool per thread and hands out blocks that carry their pool's address in a
 * leading word, so that a block can be returned to the right place even after the scope it was
 * made in has ended.
 */
#include "planners/tp/ftp/state_block_pool.hpp"

#include <new>

namespace ridaz {
namespace tp {
namespace ftp {

TNNodePool*& StateBlockPool::current_ref() noexcept {
  static thread_local TNNodePool* pool = nullptr;
  return pool;
}

namespace {

constexpr std::size_t kName = sizeof(TNNodePool*);

}  // namespace

void* StateBlockPool::allocate_named(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - kName) throw std::bad_alloc();
  TNNodePool* const pool = current_ref();
  void* const block =
      pool != nullptr ? pool->allocate(bytes + kName, kName) : ::operator new(bytes + kName);
  *static_cast<TNNodePool**>(block) = pool;
  return static_cast<char*>(block) + kName;
}

void StateBlockPool::deallocate_named(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  void* const named = static_cast<char*>(block) - kName;
  // Read from the block rather than from current_ref(), which may name another pool by now.
  TNNodePool* const pool = *static_cast<TNNodePool**>(named);
  if (pool != nullptr) {
    pool->deallocate(named, bytes + kName, kName);
  } else {
    ::operator delete(named);
  }
}

StateBlockPool::Scope::Scope() : pool_(TNNodePool::create()), previous_(current_ref()) {
  current_ref() = pool_;
}

StateBlockPool::Scope::~Scope() {
  // Puts back what the constructor saved, so nested scopes must end in the reverse order of their
  // creation.
  current_ref() = previous_;
  pool_->release();
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
