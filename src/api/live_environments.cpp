/*
 * Keeps a per-thread list of weak references to environments and searches it for the one whose
 * node store holds a given node. The list keeps no environment alive: add drops the expired
 * entries, and maker_of locks each one before looking inside.
 */
#include "api/live_environments.hpp"

#include <algorithm>

#include "model/environment.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace api {

std::vector<std::weak_ptr<Environment>>& LiveEnvironments::list() {
  thread_local std::vector<std::weak_ptr<Environment>> environments;
  return environments;
}

void LiveEnvironments::add(const std::shared_ptr<Environment>& env) {
  std::vector<std::weak_ptr<Environment>>& environments = list();
  environments.erase(std::remove_if(environments.begin(), environments.end(),
                                    [](const std::weak_ptr<Environment>& e) { return e.expired(); }),
                     environments.end());
  environments.push_back(env);
}

// Equal expressions of two environments are two nodes: each store finds
// only its own.
std::shared_ptr<Environment> LiveEnvironments::maker_of(Node* expr) {
  for (const std::weak_ptr<Environment>& e : list()) {
    std::shared_ptr<Environment> env = e.lock();
    if (!env) continue;
    const NodeManager& nodes = env->expression_factory.nodes();
    // The lookup may find an equal but different node, so the pointers are compared, not just
    // tested for null.
    if (nodes.lookup(expr->payload, expr->children().begin(), expr->num_children) == expr) {
      return env;
    }
  }
  return nullptr;
}

}  // namespace api
}  // namespace ridaz
