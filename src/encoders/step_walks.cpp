/*
 * Substitutes a step's values into expressions, backed by two caches that outlast the step: the
 * anchors and parameters each expression holds, and the walked results. A call collects the former
 * once, builds a key from their current values and walks only when that key is new. Set the step
 * before walking, since the values come from it.
 */
#include "encoders/step_walks.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/hash_combine.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {

StepWalks::StepWalks(Environment& env, rational const& tolerance)
    : EnvObject(env), walk_(env, step_, tolerance) {}

StepWalks::~StepWalks() = default;

void StepWalks::set_step(Map values) {
  step_ = std::move(values);
  // The simplifier's memo holds results made with the previous step's values, which would
  // otherwise answer for this one.
  walk_.clear_memoization();
}

std::size_t StepWalks::KeyHash::operator()(std::vector<Node*> const& key) const noexcept {
  std::uint64_t h = key.size();
  for (Node* n : key) hash_combine(h, reinterpret_cast<std::uintptr_t>(n));
  return static_cast<std::size_t>(h);
}

StepWalks::Reads const& StepWalks::reads(Node* expression) {
  auto known = reads_.find(expression);
  if (known != reads_.end()) return known->second;
  model::ExpressionFactory& f = env.expression_factory;
  Reads found;
  std::vector<Node*> pending{expression};
  while (!pending.empty() && !found.fresh) {
    Node* n = pending.back();
    pending.pop_back();
    if (f.is_start_anchor(n) || f.is_end_anchor(n)) {
      found.fresh = true;
    } else if (f.is_duration_anchor(n) || f.is_parameter_reference(n)) {
      // A repeated node adds nothing to the key, so each is listed once, where first met.
      if (std::find(found.nodes.begin(), found.nodes.end(), n) == found.nodes.end()) {
        found.nodes.push_back(n);
      }
    } else {
      for (Node* child : n->children()) pending.push_back(child);
    }
  }
  if (found.fresh) found.nodes.clear();
  return reads_.emplace(expression, std::move(found)).first->second;
}

Node* StepWalks::operator()(Node* expression) {
  Reads const& read = reads(expression);
  if (read.fresh) return walk_(expression);
  key_.clear();
  key_.push_back(expression);
  for (Node* n : read.nodes) {
    auto value = step_.find(n);
    // With duration 3 and parameter value a, the key is {expression, 3, a}; a node without a value
    // stands for itself.
    key_.push_back(value == step_.end() ? n : value->second);
  }
  auto known = walked_.find(key_);
  if (known != walked_.end()) return known->second;
  Node* walked = walk_(expression);
  walked_.emplace(key_, walked);
  return walked;
}

}  // namespace ridaz
