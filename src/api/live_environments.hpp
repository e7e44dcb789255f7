#pragma once

// The environments made through the C interface on the calling thread and
// still alive. An expression handle is a bare node that names no
// environment; a call that reads one before any other handle (a function
// value's table is filled with expressions alone) finds the environment
// whose node store holds it here, so that expressions of two environments
// in one call are told apart as handles are. Only the calling thread's
// environments are searched: another thread may be making nodes in its own
// at the same time. An expression of an environment made on another thread
// is found in none, and is checked as soon as the call reads a handle.

#include <memory>
#include <vector>

namespace ridaz {

class Environment;
class Node;

namespace api {

class LiveEnvironments {
 public:
  // Adds a new environment; those released since are forgotten.
  static void add(const std::shared_ptr<Environment>& env);
  // The live environment whose node store holds `expr`, or null.
  static std::shared_ptr<Environment> maker_of(Node* expr);

 private:
  static std::vector<std::weak_ptr<Environment>>& list();
};

}  // namespace api
}  // namespace ridaz
