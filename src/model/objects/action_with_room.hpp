#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/action.hpp"

namespace ridaz {
namespace model {

// An action with room for a body of up to kRoom nodes in its own block,
// which its expression set fills before taking memory of its own: a
// grounding makes actions by the million, and a body allocated apart cost
// each one an allocation and fresh memory touched elsewhere.
template <std::size_t kRoom>
class ActionWithRoom final : public ActionImpl {
 public:
  ActionWithRoom(Environment& env, const std::string& name, std::vector<std::string> path,
                 bool is_process)
      : EnvObject(env), ActionImpl(env, name, std::move(path), is_process) {
    expressions.lend(room_, kRoom);
  }

 private:
  Node* room_[kRoom];
};

}  // namespace model
}  // namespace ridaz
