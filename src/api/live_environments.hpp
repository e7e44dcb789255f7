#pragma once

// The environments made through the C interface and still alive. An
// expression handle is a bare node that names no environment; a call that
// reads one before any other handle (a function value's table is filled
// with expressions alone) finds the environment whose node store holds it
// here, so that expressions of two environments in one call are told apart
// as handles are. Like the last-error slot, the list is one for the
// process: the library is called from one thread.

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
