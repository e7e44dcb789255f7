#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/hash_combine.hpp"
#include "model/expressions/node.hpp"

namespace std {
// Tuples of nodes hash by their ids, folded with the shared combination step.
template <>
struct hash<std::vector<ridaz::Node*>> {
  std::size_t operator()(const std::vector<ridaz::Node*>& nodes) const noexcept {
    std::uint64_t h = 0;
    for (const ridaz::Node* n : nodes) ridaz::hash_combine(h, n == nullptr ? 0 : n->id);
    return static_cast<std::size_t>(h);
  }
};
}  // namespace std

namespace ridaz {

class Environment;

namespace model {

// The value table of a constant: argument tuple to value; the empty tuple is
// the default value, and a shorter tuple is a wildcard over the rest.
class FunctionValueImpl {
 public:
  FunctionValueImpl();
  explicit FunctionValueImpl(Node* default_value);

  bool has_assignments() const noexcept { return !assignments_.empty(); }
  const std::unordered_map<std::vector<Node*>, Node*>& assignments() const noexcept {
    return assignments_;
  }
  bool has_assignments(const std::vector<Node*>& arguments) const;
  Node* assignment(const std::vector<Node*>& arguments) const;
  Node* default_value() const;
  void add_assignment(const std::vector<Node*>& arguments, Node* value);
  void default_value(Node* value);

 private:
  std::unordered_map<std::vector<Node*>, Node*> assignments_;
};

// A new table with every argument and value rewritten; null for a null table.
std::shared_ptr<FunctionValueImpl> substitute_function_value(
    Environment& env, std::shared_ptr<FunctionValueImpl> table,
    const std::unordered_map<Node*, Node*>& substitution);

}  // namespace model
}  // namespace ridaz
