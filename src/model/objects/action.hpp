#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/expressions/expression_scope.hpp"
#include "model/objects/parameter.hpp"

namespace ridaz {

class SearchState;

namespace model {

class ModelFactory;
class BlockPool;

// An effect whose values are computed by user code in a search state.
struct SimulatedEffectImpl {
  using Function = std::function<std::vector<Node*>(
      const ridaz::SearchState*, const std::unordered_map<Node*, unsigned long>&,
      const std::vector<Node*>&)>;

  Node* timing;
  std::vector<Node*> fluents;
  Function function;
};

// An action or a process: name, scope path, parameters, body and simulated
// effects. It finds its own owners, so that the factory's interning table
// need not keep a weak reference per action.
class ActionImpl : public ExpressionScope,
                   public ParametricObject,
                   public std::enable_shared_from_this<ActionImpl> {
 public:
  ActionImpl(Environment& env, const std::string& name, std::vector<std::string> path,
             bool is_process);
  ~ActionImpl() override;

  const std::string& name() const noexcept { return name_; }
  const std::vector<std::string>& path() const noexcept {
    return extras_ ? extras_->path : no_extras().path;
  }
  bool is_process() const noexcept { return is_process_; }
  bool has_parameters() const noexcept { return !parameters().empty(); }
  const std::vector<std::shared_ptr<ParameterImpl>>& parameters() const noexcept {
    return extras_ ? extras_->parameters : no_extras().parameters;
  }
  const std::vector<std::shared_ptr<SimulatedEffectImpl>>& simulated_effects() const noexcept {
    return extras_ ? extras_->simulated_effects : no_extras().simulated_effects;
  }

  void add_parameter(std::shared_ptr<ParameterImpl> parameter);
  void add_simulated_effect(std::shared_ptr<SimulatedEffectImpl> effect);
  const std::vector<Node*>* print_order() const noexcept override {
    return extras_ && !extras_->print_order.empty() ? &extras_->print_order : nullptr;
  }
  // Set by the reader on an action it has just made (see print_order).
  void set_print_order(std::vector<Node*> order);
  // Marks the action as the factory's, registered under `interned_hash`
  // (by which it leaves the registry), made in `home`, a pool whose owner
  // is the factory while it lives.
  void set_shared(std::size_t interned_hash, const BlockPool* home) noexcept {
    home_ = home;
    interned_hash_ = interned_hash;
  }

  bool is_temporally_uncertain(bool bounds_must_differ) const;
  bool has_intermediate_effects() const;
  std::unordered_set<Node*> intermediate_expressions() const;
  bool has_continuous_change() const;
  bool has_forall() const;

 private:
  // Set when the factory registers the action: its pool finds the factory
  // while it lives, where a weak reference to it cost every action 16 bytes
  // and two atomic counts.
  const BlockPool* home_ = nullptr;
  std::string name_;
  bool is_process_;
  std::size_t interned_hash_ = 0;
  // What a ground action has none of, held apart and made when the first
  // one is given: actions come by the hundred thousand, and three empty
  // lists cost each of them 72 bytes.
  struct Extras {
    std::vector<std::string> path;
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    std::vector<std::shared_ptr<SimulatedEffectImpl>> simulated_effects;
    std::vector<Node*> print_order;
  };
  static const Extras& no_extras() noexcept;
  Extras& extras();
  std::unique_ptr<Extras> extras_;
};

// Orders actions by name (byte-wise); equal names are equivalent.
struct ActionLt {
  bool operator()(std::shared_ptr<ActionImpl> a, std::shared_ptr<ActionImpl> b) const;
};

}  // namespace model
}  // namespace ridaz
