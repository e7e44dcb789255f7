#include "planners/tp/ftp/state_block_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

TNNodePool*& StateBlockPool::current_ref() noexcept {
  static thread_local TNNodePool* pool = nullptr;
  return pool;
}

StateBlockPool::Scope::Scope() : pool_(TNNodePool::create()), previous_(current_ref()) {
  current_ref() = pool_;
}

StateBlockPool::Scope::~Scope() {
  current_ref() = previous_;
  pool_->release();
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
