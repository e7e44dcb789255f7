#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/numbers.hpp"
#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "model/objects/interference_rule.hpp"
#include "model/weak_registry.hpp"

namespace ridaz {
namespace model {

class TypeBase;
class BooleanTypeBase;
class IntegerTypeBase;
class RationalTypeBase;
class SetTypeBase;
class UserTypeImpl;
class UnresolvedType;
class FluentImpl;
class ConstantImpl;
class ActionImpl;
class InstanceImpl;
class ProblemInstanceImpl;
class ParameterImpl;
class FunctionValueImpl;
struct SimulatedEffectImpl;
struct PlanQualityMetric;

// Interning keys of the weak registries (hash and equality by structure).
struct UserTypeHash {
  std::size_t operator()(const UserTypeImpl* t) const;
};
struct UserTypeEquality {
  bool operator()(const UserTypeImpl* a, const UserTypeImpl* b) const;
};
struct SetTypeHash {
  std::size_t operator()(const SetTypeBase* t) const;
};
struct SetTypeEquality {
  bool operator()(const SetTypeBase* a, const SetTypeBase* b) const;
};
struct FluentHash {
  std::size_t operator()(const FluentImpl* f) const;
};
struct FluentEquality {
  bool operator()(const FluentImpl* a, const FluentImpl* b) const;
};
struct ConstantHash {
  std::size_t operator()(const ConstantImpl* c) const;
};
struct ConstantEquality {
  bool operator()(const ConstantImpl* a, const ConstantImpl* b) const;
};
struct ActionHash {
  std::size_t operator()(const ActionImpl* a) const;
};
struct ActionEquality {
  bool operator()(const ActionImpl* a, const ActionImpl* b) const;
};
struct InstanceHash {
  std::size_t operator()(const InstanceImpl* i) const;
};
struct InstanceEquality {
  bool operator()(const InstanceImpl* a, const InstanceImpl* b) const;
};
struct ProblemInstanceHash {
  std::size_t operator()(const ProblemInstanceImpl* p) const;
};
struct ProblemInstanceEquality {
  bool operator()(const ProblemInstanceImpl* a, const ProblemInstanceImpl* b) const;
};

// Key hashes of the numeric type caches.
struct IntegerPairHash {
  std::size_t operator()(const std::pair<integer, integer>& key) const;
};
struct RationalPairHash {
  std::size_t operator()(const std::pair<rational, rational>& key) const;
};
struct IntegerBoundHash {
  std::size_t operator()(const std::pair<integer, bool>& key) const;
};
struct RationalBoundHash {
  std::size_t operator()(const std::pair<rational, bool>& key) const;
};

// The one creator of types and model objects of an environment: caches hold
// types for the factory's life, weak registries intern objects that others own.
class BlockPool;

class ModelFactory : public EnvObject, public std::enable_shared_from_this<ModelFactory> {
 public:
  explicit ModelFactory(Environment& environment);
  ~ModelFactory() override;
  ModelFactory(const ModelFactory&) = delete;
  ModelFactory& operator=(const ModelFactory&) = delete;

  std::shared_ptr<ModelFactory> get_shared_ptr() { return shared_from_this(); }

  std::shared_ptr<BooleanTypeBase> make_boolean_type();
  std::shared_ptr<IntegerTypeBase> make_integer_type();
  std::shared_ptr<RationalTypeBase> make_rational_type();
  std::shared_ptr<IntegerTypeBase> make_integer_type(integer lower, integer upper);
  std::shared_ptr<RationalTypeBase> make_rational_type(rational lower, rational upper);
  std::shared_ptr<IntegerTypeBase> make_integer_type(integer bound, bool is_lower);
  std::shared_ptr<RationalTypeBase> make_rational_type(rational bound, bool is_lower);
  std::shared_ptr<UnresolvedType> make_unresolved_type(const std::string& name);
  std::shared_ptr<SetTypeBase> make_set_type(std::shared_ptr<TypeBase> element);
  std::shared_ptr<UserTypeImpl> make_object_type();
  std::shared_ptr<UserTypeImpl> make_user_type(const std::string& name);

  std::shared_ptr<FluentImpl> make_fluent(
      const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
      const std::vector<std::shared_ptr<ParameterImpl>>& parameters);
  // make_fluent's fluent, kept until the factory goes: for the helper
  // fluents a compiler makes anew on every call. Nodes over a fluent stay in
  // the expression factory after the fluent dies, so an equal fresh fluent
  // per call would leave a new set of nodes behind each time; a kept one is
  // met again, and its nodes with it. Costs one fluent per distinct name.
  std::shared_ptr<FluentImpl> make_lasting_fluent(
      const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
      const std::vector<std::shared_ptr<ParameterImpl>>& parameters);
  std::shared_ptr<ConstantImpl> make_constant(
      const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
      const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
      const std::map<std::string, std::shared_ptr<FunctionValueImpl>>& values);
  std::shared_ptr<ActionImpl> make_action(
      const std::string& name, const std::vector<std::string>& path, bool is_process,
      const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
      const std::vector<Node*>& expressions,
      const std::vector<std::shared_ptr<SimulatedEffectImpl>>& simulated_effects);
  // A ground action (no path, parameters or simulated effects) in two
  // steps, for a grounder that makes them by the million: the key of its
  // name and body, which also starts fetching the interning table's slot,
  // then the action, made as make_action would make it. The body must be
  // distinct nodes in id order (ExpressionLt), none null. Keying a few
  // actions ahead of making them hides the table's cache miss, which a
  // look-up right after keying waits for.
  std::size_t key_ground_action(const std::string& name, const std::vector<Node*>& body) const;
  std::shared_ptr<ActionImpl> make_ground_action(const std::string& name, bool is_process,
                                                 const std::vector<Node*>& body, std::size_t key);
  // Room for `count` more actions in the interning table: a grounder that
  // is about to make that many saves the table's growth on the way.
  void reserve_actions(std::size_t count);
  std::shared_ptr<InstanceImpl> make_instance(const std::string& name,
                                              std::shared_ptr<UserTypeImpl> type);
  // `actions` by value: a grounder hands its list over with std::move, so
  // that a ground problem's million references are not each counted up here
  // and down again when it drops its list. `rule` is the problem's own: the
  // PDDL reader gives PDDL's, a compiler its source's.
  std::shared_ptr<ProblemInstanceImpl> make_problem_instance(
      std::vector<std::shared_ptr<ActionImpl>> actions,
      const std::vector<std::shared_ptr<FluentImpl>>& fluents,
      const std::vector<std::shared_ptr<ConstantImpl>>& constants,
      const std::vector<std::shared_ptr<InstanceImpl>>& instances,
      const std::vector<std::shared_ptr<UserTypeImpl>>& user_types,
      const std::vector<Node*>& expressions,
      const std::vector<std::pair<Node*, Node*>>& label_orderings,
      const std::vector<std::shared_ptr<PlanQualityMetric>>& metrics,
      InterferenceRule rule = InterferenceRule::kConditionsFirst);
  // The live problem of this factory that `problem` would be interned as
  // (equal in every part the interning compares), or null. A compiler that
  // would rebuild its source unchanged asks this first: the rebuilt
  // candidate would only be dropped for the problem found.
  std::shared_ptr<ProblemInstanceImpl> find_problem_instance(const ProblemInstanceImpl& problem);

  // Every `remove_*` takes out the entry of that very object, in constant
  // time and without hashing the (possibly half-destroyed) object again; an
  // address that is not registered changes nothing.
  void remove_user_type(UserTypeImpl* t);
  void remove_set_type(SetTypeBase* t);
  void remove_fluent(FluentImpl* f);
  void remove_constant(ConstantImpl* c);
  // An action leaves by the hash it was registered under.
  void remove_action(ActionImpl* a, std::size_t hash);
  void remove_instance(InstanceImpl* i);
  void remove_problem_instance(ProblemInstanceImpl* p);

  // Every problem of this factory alive now, interned or not (a reader's
  // problem under construction, one kept apart for its own metrics). A
  // problem enters from its constructor and leaves from its destructor. A
  // reader that would change a user type in place asks whether any of them
  // holds it; nothing on a planning path reads this.
  const std::unordered_set<const ProblemInstanceImpl*>& live_problems() const noexcept {
    return live_problems_;
  }
  void note_problem(const ProblemInstanceImpl* p) { live_problems_.insert(p); }
  void forget_problem(const ProblemInstanceImpl* p) noexcept { live_problems_.erase(p); }

  // Whether anything outside the environment owns `type` (a caller's
  // handle, a problem, a planner), or owns a type or set type that owns it.
  // The environment's own references are counted one by one: the nodes the
  // type checker typed, this factory's caches, and the types and set types
  // of the environment; `asker` more are the caller's own. A reader that
  // would declare the type afresh asks this first; it walks every typed
  // node, and nothing on a planning path asks it.
  bool is_held_outside(const UserTypeImpl& type, long asker) const;

 private:
  // The interning protocol for a complete candidate: return a live equal
  // object (the candidate is then destroyed untouched), else give the
  // candidate its first owner, register it and mark it shared.
  template <typename T, typename Hash, typename Equality, bool kByAddress>
  std::shared_ptr<T> intern(std::unique_ptr<T> candidate,
                            WeakRegistry<T, Hash, Equality, kByAddress>& registry);
  // make_action's candidate for a body already sorted and distinct, keyed
  // by `hash`, interned.
  std::shared_ptr<ActionImpl> intern_action(
      const std::string& name, const std::vector<std::string>& path, bool is_process,
      const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
      const std::vector<Node*>& body,
      const std::vector<std::shared_ptr<SimulatedEffectImpl>>& simulated_effects, std::size_t hash);

  std::shared_ptr<BooleanTypeBase> boolean_type_;
  std::shared_ptr<RationalTypeBase> rational_type_;
  std::unordered_map<std::pair<rational, rational>, std::shared_ptr<RationalTypeBase>,
                     RationalPairHash>
      bounded_rational_types_;
  std::unordered_map<std::pair<rational, bool>, std::shared_ptr<RationalTypeBase>,
                     RationalBoundHash>
      one_sided_rational_types_;
  std::shared_ptr<IntegerTypeBase> integer_type_;
  std::unordered_map<std::pair<integer, integer>, std::shared_ptr<IntegerTypeBase>, IntegerPairHash>
      bounded_integer_types_;
  std::unordered_map<std::pair<integer, bool>, std::shared_ptr<IntegerTypeBase>, IntegerBoundHash>
      one_sided_integer_types_;
  std::unordered_map<std::shared_ptr<TypeBase>, std::shared_ptr<SetTypeBase>> set_types_;
  WeakRegistry<SetTypeBase, SetTypeHash, SetTypeEquality> set_type_registry_;
  WeakRegistry<UserTypeImpl, UserTypeHash, UserTypeEquality> user_type_registry_;
  WeakRegistry<FluentImpl, FluentHash, FluentEquality> fluent_registry_;
  WeakRegistry<ConstantImpl, ConstantHash, ConstantEquality> constant_registry_;
  // Ground actions come by the hundred thousand: they keep their own hash.
  WeakRegistry<ActionImpl, ActionHash, ActionEquality, false> action_registry_;
  WeakRegistry<InstanceImpl, InstanceHash, InstanceEquality> instance_registry_;
  WeakRegistry<ProblemInstanceImpl, ProblemInstanceHash, ProblemInstanceEquality> problem_registry_;
  std::unordered_map<std::string, std::shared_ptr<UnresolvedType>> unresolved_types_;
  std::unordered_map<std::string, std::shared_ptr<SetTypeBase>> unresolved_set_types_;
  std::shared_ptr<UserTypeImpl> object_type_;
  // Where actions are made; held until the factory goes (see BlockPool).
  // Actions with room for their body come from the pool of that room.
  BlockPool* action_pool_;
  std::vector<BlockPool*> room_pools_;
  // make_action's copy of a body, sorted (kept for its room).
  std::vector<Node*> body_;
  std::unordered_set<const ProblemInstanceImpl*> live_problems_;
  // Declared after the registries, so that these fluents leave theirs
  // while it still exists.
  std::unordered_set<std::shared_ptr<FluentImpl>> lasting_fluents_;
};

}  // namespace model
}  // namespace ridaz
