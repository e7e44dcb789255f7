#include "model/model_factory.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>

#include "core/hash_combine.hpp"
#include "model/block_pool.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/action_with_room.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"
#include "model/type_holders.hpp"
#include "model/walkers/type_checker.hpp"

namespace ridaz {
namespace model {

namespace {

std::uint64_t string_hash(const std::string& s) {
  return static_cast<std::uint64_t>(std::hash<std::string>()(s));
}

// Name, scope path and parameter names: the part of the key that fluents,
// constants and actions share.
std::uint64_t declaration_hash(const std::string& name, const std::vector<std::string>& path,
                               const std::vector<std::shared_ptr<ParameterImpl>>& parameters) {
  std::uint64_t h = string_hash(name);
  for (const std::string& component : path) hash_combine(h, string_hash(component));
  for (const auto& parameter : parameters) hash_combine(h, string_hash(parameter->name()));
  return h;
}

template <typename T>
std::uint64_t declaration_hash(const T& object) {
  return declaration_hash(object.name(), object.path(), object.parameters());
}

// An action's key from its parts, the body distinct and in creation order
// (that of its expression set).
template <typename Body>
std::uint64_t action_hash(const std::string& name, const std::vector<std::string>& path,
                          const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
                          const Body& body) {
  std::uint64_t h = declaration_hash(name, path, parameters);
  for (const Node* e : body) hash_combine(h, e->id);
  return h;
}

template <typename Map>
bool same_names_and_objects(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    // The action table's names are references to the actions' own.
    const std::string& a_name = i->first;
    const std::string& b_name = j->first;
    if (i->second != j->second || a_name != b_name) return false;
  }
  return true;
}

// The size of a table and the names at both of its ends: a ground problem
// holds a million actions, and hashing every name walked the whole tree for
// each compiler that asks whether it would rebuild its source. Problems
// that differ only in between are told apart by the equality.
template <typename Map>
void combine_names(std::uint64_t& h, const Map& table) {
  constexpr std::size_t kEnd = 8;
  hash_combine(h, table.size());
  if (table.size() <= 2 * kEnd) {
    for (const auto& entry : table) hash_combine(h, string_hash(entry.first));
    return;
  }
  auto front = table.begin();
  for (std::size_t i = 0; i < kEnd; ++i, ++front) hash_combine(h, string_hash(front->first));
  auto back = table.end();
  for (std::size_t i = 0; i < kEnd; ++i) hash_combine(h, string_hash((--back)->first));
}

// What registration does to an object beside recording it: the shared flag,
// and for parametric objects the owner of every parameter.
template <typename T>
void own_parameters(const std::shared_ptr<T>& object) {
  // Ground actions have none: no owner reference is made for them.
  if (object->parameters().empty()) return;
  std::weak_ptr<ParametricObject> owner = object;
  for (const auto& parameter : object->parameters()) parameter->set_owner(owner);
}

void adopt(const std::shared_ptr<FluentImpl>& f) {
  own_parameters(f);
  f->set_shared();
}
void adopt(const std::shared_ptr<ConstantImpl>& c) {
  own_parameters(c);
  c->set_shared();
}
void adopt(const std::shared_ptr<ActionImpl>& a, std::size_t hash, const BlockPool* home) {
  own_parameters(a);
  a->set_shared(hash, home);
}
void adopt(const std::shared_ptr<InstanceImpl>& i) { i->set_shared(); }
void adopt(const std::shared_ptr<ProblemInstanceImpl>& p) { p->set_shared(); }
void adopt(const std::shared_ptr<SetTypeBase>& s) { s->set_shared(); }
void adopt(const std::shared_ptr<UserTypeImpl>& t) { t->shared = true; }
// The objects found by their address need not keep their hash.
template <typename T>
void adopt(const std::shared_ptr<T>& object, std::size_t) {
  adopt(object);
}

// The largest body an action block has room for: a body goes into a block
// with room for exactly its nodes, a larger one (or none) into a block
// without room.
constexpr std::size_t kMostRoom = 32;

template <std::size_t kRoom>
std::shared_ptr<ActionImpl> make_with_room(BlockPool* pool, Environment& env,
                                           const std::string& name,
                                           const std::vector<std::string>& path, bool is_process) {
  return std::allocate_shared<ActionWithRoom<kRoom>>(
      BlockPoolAllocator<ActionWithRoom<kRoom>>(pool), env, name, path, is_process);
}

using ActionMaker = std::shared_ptr<ActionImpl> (*)(BlockPool*, Environment&, const std::string&,
                                                    const std::vector<std::string>&, bool);

// The maker of room for r + 1 nodes at r.
template <std::size_t... kRooms>
constexpr std::array<ActionMaker, sizeof...(kRooms)> action_makers(
    std::index_sequence<kRooms...>) {
  return {{&make_with_room<kRooms + 1>...}};
}
constexpr std::array<ActionMaker, kMostRoom> kActionMakers =
    action_makers(std::make_index_sequence<kMostRoom>());

}  // namespace

// ---------------------------------------------------------------- keys

std::size_t UserTypeHash::operator()(const UserTypeImpl* t) const { return string_hash(t->name); }

bool UserTypeEquality::operator()(const UserTypeImpl* a, const UserTypeImpl* b) const {
  return a->name == b->name;
}

std::size_t SetTypeHash::operator()(const SetTypeBase* t) const {
  return reinterpret_cast<std::size_t>(t->type().get());
}

bool SetTypeEquality::operator()(const SetTypeBase* a, const SetTypeBase* b) const {
  return a->type() == b->type();
}

std::size_t FluentHash::operator()(const FluentImpl* f) const { return declaration_hash(*f); }

bool FluentEquality::operator()(const FluentImpl* a, const FluentImpl* b) const { return *a == *b; }

std::size_t ConstantHash::operator()(const ConstantImpl* c) const { return declaration_hash(*c); }

bool ConstantEquality::operator()(const ConstantImpl* a, const ConstantImpl* b) const {
  return *a == *b;
}

std::size_t ActionHash::operator()(const ActionImpl* a) const {
  return action_hash(a->name(), a->path(), a->parameters(), a->expressions);
}

bool ActionEquality::operator()(const ActionImpl* a, const ActionImpl* b) const {
  // The process flag and the simulated effects are not part of the key.
  return a->name() == b->name() && a->path() == b->path() && a->parameters() == b->parameters() &&
         a->expressions.size() == b->expressions.size() &&
         std::equal(a->expressions.begin(), a->expressions.end(), b->expressions.begin());
}

std::size_t InstanceHash::operator()(const InstanceImpl* i) const { return string_hash(i->name()); }

bool InstanceEquality::operator()(const InstanceImpl* a, const InstanceImpl* b) const {
  return *a == *b;
}

std::size_t ProblemInstanceHash::operator()(const ProblemInstanceImpl* p) const {
  std::uint64_t h = 0;
  combine_names(h, p->all_instances());
  combine_names(h, p->user_types);
  combine_names(h, p->fluents);
  combine_names(h, p->constants);
  combine_names(h, p->actions);
  for (const Node* e : p->expressions) hash_combine(h, e->id);
  hash_combine(h, static_cast<std::uint64_t>(p->interference_rule()));
  return h;
}

bool ProblemInstanceEquality::operator()(const ProblemInstanceImpl* a,
                                         const ProblemInstanceImpl* b) const {
  // A compiler that would rebuild its source unchanged asks for the source
  // itself: its tables are not walked against themselves.
  if (a == b) return true;
  // Set types, labels, label orderings and metrics are not part of the key.
  // The interference rule is: a planner reads it from the problem it is
  // given.
  return a->interference_rule() == b->interference_rule() &&
         same_names_and_objects(a->all_instances(), b->all_instances()) &&
         same_names_and_objects(a->user_types, b->user_types) &&
         same_names_and_objects(a->fluents, b->fluents) &&
         same_names_and_objects(a->constants, b->constants) &&
         same_names_and_objects(a->actions, b->actions) &&
         a->expressions.size() == b->expressions.size() &&
         std::equal(a->expressions.begin(), a->expressions.end(), b->expressions.begin());
}

std::size_t IntegerPairHash::operator()(const std::pair<integer, integer>& key) const {
  std::uint64_t h = std::hash<integer>()(key.first);
  hash_combine(h, std::hash<integer>()(key.second));
  return h;
}

// Bounds are hashed exactly: decimal bounds of one whole part are common.
std::size_t RationalPairHash::operator()(const std::pair<rational, rational>& key) const {
  std::uint64_t h = RationalKeyHash()(key.first);
  hash_combine(h, RationalKeyHash()(key.second));
  return h;
}

std::size_t IntegerBoundHash::operator()(const std::pair<integer, bool>& key) const {
  std::uint64_t h = std::hash<integer>()(key.first);
  hash_combine(h, key.second ? 1 : 0);
  return h;
}

std::size_t RationalBoundHash::operator()(const std::pair<rational, bool>& key) const {
  std::uint64_t h = RationalKeyHash()(key.first);
  hash_combine(h, key.second ? 1 : 0);
  return h;
}

// ---------------------------------------------------------------- factory

ModelFactory::ModelFactory(Environment& environment)
    : EnvObject(environment), action_pool_(BlockPool::create()) {
  room_pools_.reserve(kMostRoom);
  for (std::size_t r = 0; r < kMostRoom; ++r) room_pools_.push_back(BlockPool::create());
  // Actions reach the factory through their pool while it holds it.
  action_pool_->set_owner(this);
  for (BlockPool* pool : room_pools_) pool->set_owner(this);
}

// Actions kept past the factory still free their blocks into the pools,
// which go with the last of them.
ModelFactory::~ModelFactory() {
  // Types whose members name each other keep each other alive: they let go
  // of what they name, and go with the registry.
  user_type_registry_.for_each(
      [](const std::shared_ptr<UserTypeImpl>& t) { t->forget_named_types(); });
  action_pool_->release();
  for (BlockPool* pool : room_pools_) pool->release();
}

template <typename T, typename Hash, typename Equality, bool kByAddress>
std::shared_ptr<T> ModelFactory::intern(std::unique_ptr<T> candidate,
                                        WeakRegistry<T, Hash, Equality, kByAddress>& registry) {
  const std::size_t hash = Hash()(candidate.get());
  if (std::shared_ptr<T> existing = registry.find(candidate.get(), hash)) {
    // The candidate's shared flag is clear: destroying it leaves the
    // registry alone, and its parameters keep their former owner.
    return existing;
  }
  // From here the shared pointer owns the candidate; should registration
  // fail, the candidate dies unregistered with its flag still clear.
  std::shared_ptr<T> object(candidate.release());
  registry.insert(hash, object);
  adopt(object, hash);
  return object;
}

std::shared_ptr<BooleanTypeBase> ModelFactory::make_boolean_type() {
  if (!boolean_type_) boolean_type_ = std::make_shared<BooleanTypeBase>();
  return boolean_type_;
}

std::shared_ptr<IntegerTypeBase> ModelFactory::make_integer_type() {
  if (!integer_type_) integer_type_ = std::make_shared<IntegerTypeBase>();
  return integer_type_;
}

std::shared_ptr<RationalTypeBase> ModelFactory::make_rational_type() {
  if (!rational_type_) rational_type_ = std::make_shared<RationalTypeBase>();
  return rational_type_;
}

namespace {

// Looks a numeric type up by its key and makes it on a miss.
template <typename Type, typename Map, typename... Args>
std::shared_ptr<Type> cached_type(Map& cache, typename Map::key_type key, const Args&... args) {
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  auto made = std::make_shared<Type>(args...);
  cache.emplace(std::move(key), made);
  return made;
}

}  // namespace

std::shared_ptr<IntegerTypeBase> ModelFactory::make_integer_type(integer lower, integer upper) {
  return cached_type<IntegerTypeBase>(bounded_integer_types_, {lower, upper}, lower, upper);
}

std::shared_ptr<RationalTypeBase> ModelFactory::make_rational_type(rational lower, rational upper) {
  return cached_type<RationalTypeBase>(bounded_rational_types_, {lower, upper}, lower, upper);
}

std::shared_ptr<IntegerTypeBase> ModelFactory::make_integer_type(integer bound, bool is_lower) {
  return cached_type<IntegerTypeBase>(one_sided_integer_types_, {bound, is_lower}, bound, is_lower);
}

std::shared_ptr<RationalTypeBase> ModelFactory::make_rational_type(rational bound, bool is_lower) {
  return cached_type<RationalTypeBase>(one_sided_rational_types_, {bound, is_lower}, bound,
                                       is_lower);
}

std::shared_ptr<UnresolvedType> ModelFactory::make_unresolved_type(const std::string& name) {
  auto found = unresolved_types_.find(name);
  if (found != unresolved_types_.end()) return found->second;
  auto made = std::make_shared<UnresolvedType>(env, name);
  unresolved_types_.emplace(name, made);
  return made;
}

std::shared_ptr<SetTypeBase> ModelFactory::make_set_type(std::shared_ptr<TypeBase> element) {
  // A placeholder is also a user type, so it is tested first; its sets are
  // cached by the plain name, whichever placeholder object asks.
  if (auto* placeholder = dynamic_cast<UnresolvedType*>(element.get())) {
    auto found = unresolved_set_types_.find(placeholder->name);
    if (found != unresolved_set_types_.end()) return found->second;
    auto made = std::make_shared<SetTypeBase>(env, element);
    unresolved_set_types_.emplace(placeholder->name, made);
    return made;
  }
  if (dynamic_cast<UserTypeImpl*>(element.get()) != nullptr) {
    return intern(std::unique_ptr<SetTypeBase>(new SetTypeBase(env, element)), set_type_registry_);
  }
  auto found = set_types_.find(element);
  if (found != set_types_.end()) return found->second;
  auto made = std::make_shared<SetTypeBase>(env, element);
  set_types_.emplace(element, made);
  return made;
}

std::shared_ptr<UserTypeImpl> ModelFactory::make_object_type() {
  if (!object_type_) object_type_ = std::make_shared<UserTypeImpl>(env, "object", false);
  return object_type_;
}

std::shared_ptr<UserTypeImpl> ModelFactory::make_user_type(const std::string& name) {
  return intern(std::unique_ptr<UserTypeImpl>(new UserTypeImpl(env, name, false)),
                user_type_registry_);
}

std::shared_ptr<FluentImpl> ModelFactory::make_fluent(
    const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters) {
  std::unique_ptr<FluentImpl> candidate(new FluentImpl(*this, name, std::move(type), path));
  for (const auto& parameter : parameters) candidate->add_parameter(parameter);
  return intern(std::move(candidate), fluent_registry_);
}

std::shared_ptr<FluentImpl> ModelFactory::make_lasting_fluent(
    const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters) {
  std::shared_ptr<FluentImpl> fluent = make_fluent(name, std::move(type), path, parameters);
  lasting_fluents_.insert(fluent);
  return fluent;
}

std::shared_ptr<ConstantImpl> ModelFactory::make_constant(
    const std::string& name, std::shared_ptr<TypeBase> type, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
    const std::map<std::string, std::shared_ptr<FunctionValueImpl>>& values) {
  std::unique_ptr<ConstantImpl> candidate(new ConstantImpl(*this, name, std::move(type), path));
  for (const auto& parameter : parameters) candidate->add_parameter(parameter);
  for (const auto& entry : values) candidate->set_value(entry.first, entry.second);
  return intern(std::move(candidate), constant_registry_);
}

std::shared_ptr<ActionImpl> ModelFactory::make_action(
    const std::string& name, const std::vector<std::string>& path, bool is_process,
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
    const std::vector<Node*>& expressions,
    const std::vector<std::shared_ptr<SimulatedEffectImpl>>& simulated_effects) {
  // The action and its owners' count in one block, from the factory's
  // pool: a grounding makes them by the hundred thousand. The interning
  // protocol is that of intern(); a candidate met already dies with its
  // shared flag clear.
  //
  // The key is known before the candidate is made, from the body put in
  // the set's order here, so that the registry's slot arrives while the
  // candidate is made: the table of a large grounding misses the cache at
  // nearly every lookup. A null node is left to the candidate to refuse.
  const bool keyed_first =
      std::find(expressions.begin(), expressions.end(), nullptr) == expressions.end();
  std::size_t hash = 0;
  if (keyed_first) {
    body_.assign(expressions.begin(), expressions.end());
    std::sort(body_.begin(), body_.end(), ExpressionLt());
    body_.erase(std::unique(body_.begin(), body_.end()), body_.end());
    hash = action_hash(name, path, parameters, body_);
    action_registry_.prefetch(hash);
  }
  if (keyed_first) {
    return intern_action(name, path, is_process, parameters, body_, simulated_effects, hash);
  }
  // The candidate refuses a null node before any room matters.
  std::shared_ptr<ActionImpl> candidate = std::allocate_shared<ActionImpl>(
      BlockPoolAllocator<ActionImpl>(action_pool_), env, name, path, is_process);
  for (const auto& parameter : parameters) candidate->add_parameter(parameter);
  candidate->add_expressions(expressions);
  for (const auto& effect : simulated_effects) candidate->add_simulated_effect(effect);
  hash = ActionHash()(candidate.get());
  if (std::shared_ptr<ActionImpl> existing = action_registry_.find(candidate.get(), hash)) {
    return existing;
  }
  action_registry_.insert(hash, candidate);
  adopt(candidate, hash, action_pool_);
  return candidate;
}

std::shared_ptr<ActionImpl> ModelFactory::intern_action(
    const std::string& name, const std::vector<std::string>& path, bool is_process,
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters, const std::vector<Node*>& body,
    const std::vector<std::shared_ptr<SimulatedEffectImpl>>& simulated_effects, std::size_t hash) {
  const std::size_t nodes = body.size();
  const bool roomy = nodes > 0 && nodes <= kMostRoom;
  BlockPool* home = roomy ? room_pools_[nodes - 1] : action_pool_;
  std::shared_ptr<ActionImpl> candidate =
      roomy ? kActionMakers[nodes - 1](home, env, name, path, is_process)
            : std::allocate_shared<ActionImpl>(BlockPoolAllocator<ActionImpl>(home), env, name,
                                               path, is_process);
  for (const auto& parameter : parameters) candidate->add_parameter(parameter);
  // Sorted, the body goes into the set without another sort.
  candidate->add_expressions(body);
  for (const auto& effect : simulated_effects) candidate->add_simulated_effect(effect);
  if (std::shared_ptr<ActionImpl> existing = action_registry_.find(candidate.get(), hash)) {
    return existing;
  }
  action_registry_.insert(hash, candidate);
  adopt(candidate, hash, home);
  return candidate;
}

std::size_t ModelFactory::key_ground_action(const std::string& name,
                                            const std::vector<Node*>& body) const {
  static const std::vector<std::string> kNoPath;
  static const std::vector<std::shared_ptr<ParameterImpl>> kNoParameters;
  const std::size_t hash = action_hash(name, kNoPath, kNoParameters, body);
  action_registry_.prefetch(hash);
  return hash;
}

std::shared_ptr<ActionImpl> ModelFactory::make_ground_action(const std::string& name,
                                                             bool is_process,
                                                             const std::vector<Node*>& body,
                                                             std::size_t key) {
  static const std::vector<std::string> kNoPath;
  static const std::vector<std::shared_ptr<ParameterImpl>> kNoParameters;
  static const std::vector<std::shared_ptr<SimulatedEffectImpl>> kNoEffects;
  return intern_action(name, kNoPath, is_process, kNoParameters, body, kNoEffects, key);
}

void ModelFactory::reserve_actions(std::size_t count) {
  action_registry_.reserve(action_registry_.size() + count);
}

std::shared_ptr<InstanceImpl> ModelFactory::make_instance(const std::string& name,
                                                          std::shared_ptr<UserTypeImpl> type) {
  return intern(std::unique_ptr<InstanceImpl>(new InstanceImpl(*this, name, std::move(type))),
                instance_registry_);
}

namespace {

// The actions go first, into empty tables, so a name can only clash with an
// earlier action's. Compilers pass their source's actions in the table's own
// (name) order: a name above the last one goes in at the end without a
// search. A grounder passes them in creation order ("a_9" before "a_10"),
// where each would take two searches of a large table: distinct names are
// then sorted first, on copies held side by side, since comparing through
// the actions misses the cache at every step. A clash takes the checked
// way, which reports the first one met.
// The references in order go in moved out of the list (the caller's own
// copy), and are given back should the names be out of order.
void add_actions(ProblemInstanceImpl& p, std::vector<std::shared_ptr<ActionImpl>>& actions) {
  auto by_name = [](const std::shared_ptr<ActionImpl>& a, const std::shared_ptr<ActionImpl>& b) {
    return a->name() < b->name();
  };
  // Strictly increasing names, the common case, each go in at the end as
  // they are checked, against the name tabled just before (a pass of its
  // own read every action once more, missing the cache each time). Names
  // out of order empty the table again for the ways below.
  p.actions.reserve(actions.size());
  const std::string* last = nullptr;
  std::size_t next = 0;
  for (; next < actions.size(); ++next) {
    const std::string& name = actions[next]->name();
    if (last != nullptr && !(*last < name)) break;
    p.actions.emplace_hint(p.actions.end(), name, std::move(actions[next]));
    last = &name;
  }
  if (next == actions.size()) return;
  auto entry = p.actions.begin();
  for (std::size_t i = 0; i < next; ++i, ++entry) actions[i] = std::move(entry->second);
  p.actions.clear();
  if (!std::is_sorted(actions.begin(), actions.end(), by_name)) {
    std::vector<std::pair<std::string, std::size_t>> names;
    names.reserve(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) names.emplace_back(actions[i]->name(), i);
    std::sort(names.begin(), names.end());
    const bool distinct =
        std::adjacent_find(names.begin(), names.end(), [](const auto& a, const auto& b) {
          return a.first == b.first;
        }) == names.end();
    if (distinct) {
      for (auto& entry : names) {
        p.actions.emplace_hint(p.actions.end(), std::move(entry.first), actions[entry.second]);
      }
      return;
    }
  }
  for (const auto& a : actions) {
    const std::string& name = a->name();
    if (!p.actions.empty() && !(p.actions.back().first.get() < name)) {
      p.add_action(a);
    } else {
      p.actions.emplace_hint(p.actions.end(), name, a);
    }
  }
}

}  // namespace

std::shared_ptr<ProblemInstanceImpl> ModelFactory::make_problem_instance(
    std::vector<std::shared_ptr<ActionImpl>> actions,
    const std::vector<std::shared_ptr<FluentImpl>>& fluents,
    const std::vector<std::shared_ptr<ConstantImpl>>& constants,
    const std::vector<std::shared_ptr<InstanceImpl>>& instances,
    const std::vector<std::shared_ptr<UserTypeImpl>>& user_types,
    const std::vector<Node*>& expressions,
    const std::vector<std::pair<Node*, Node*>>& label_orderings,
    const std::vector<std::shared_ptr<PlanQualityMetric>>& metrics, InterferenceRule rule) {
  std::unique_ptr<ProblemInstanceImpl> candidate(new ProblemInstanceImpl(env, rule));
  add_actions(*candidate, actions);
  ProblemInstanceImpl& p = *candidate;
  for (const auto& f : fluents) p.add_fluent(f);
  for (const auto& c : constants) p.add_constant(c);
  for (const auto& i : instances) p.add_instance(i);
  for (const auto& t : user_types) {
    p.add_user_type(t);
    p.add_set_type(make_set_type(t));
  }
  for (const auto& ordering : label_orderings)
    p.add_labels_ordering(ordering.first, ordering.second);
  ExpressionFactory& ef = env.expression_factory;
  p.add_expressions(expressions);
  for (Node* e : expressions) {
    if (ef.is_temporal_expression(e) && ef.is_contains(e->child(0))) {
      const std::string& label = ef.get_label_from_contains(e->child(0));
      if (!label.empty()) p.add_label(label, e);
    }
  }
  for (const auto& m : metrics) p.add_metric(m);
  return intern(std::move(candidate), problem_registry_);
}

std::shared_ptr<ProblemInstanceImpl> ModelFactory::find_problem_instance(
    const ProblemInstanceImpl& problem) {
  return problem_registry_.find(&problem, ProblemInstanceHash()(&problem));
}

namespace {

const TypeBase* as_type(const UserTypeImpl* t) { return t; }
const TypeBase* as_type(const SetTypeBase* t) { return t; }

// What a scope owns: its nested types, the set types over them (keyed by
// the nested type too), its bases, each base twice (set and list), and the
// types its members name.
void count_scope(TypeHolders& holders, const UserTypeImpl& scope) {
  const TypeBase* self = as_type(&scope);
  for (const TypeBase* named : scope.named_types()) holders.count(self, named);
  for (const auto& entry : scope.user_types) holders.count(self, as_type(entry.second.get()));
  for (const auto& entry : scope.set_types) {
    holders.count(self, as_type(entry.first.get()));
    holders.count(self, as_type(entry.second.get()));
  }
  for (const auto& base : scope.base_types()) holders.count(self, base.get());
  for (const auto& base : scope.base_types_in_order()) holders.count(self, base.get());
}

// A type the factory caches: weighed with every owner, the cache one of them.
template <typename Type>
void count_cached(TypeHolders& holders, const std::shared_ptr<Type>& type) {
  holders.weigh(as_type(type.get()), type.use_count());
  holders.count(nullptr, as_type(type.get()));
}

}  // namespace

bool ModelFactory::is_held_outside(const UserTypeImpl& type, long asker) const {
  TypeHolders holders;
  // A visited object's owners less the one the visit made.
  user_type_registry_.for_each([&](const std::shared_ptr<UserTypeImpl>& t) {
    holders.weigh(as_type(t.get()), t.use_count() - 1);
    count_scope(holders, *t);
  });
  set_type_registry_.for_each([&](const std::shared_ptr<SetTypeBase>& s) {
    holders.weigh(as_type(s.get()), s.use_count() - 1);
    holders.count(as_type(s.get()), s->type().get());
  });
  if (object_type_) {
    count_cached(holders, object_type_);
    count_scope(holders, *object_type_);
  }
  for (const auto& entry : unresolved_types_) {
    count_cached(holders, entry.second);
    count_scope(holders, *entry.second);
  }
  // Sets over other types: the cache owns the element as its key, and the
  // set owns it again.
  for (const auto& entry : set_types_) {
    holders.count(nullptr, entry.first.get());
    count_cached(holders, entry.second);
    holders.count(as_type(entry.second.get()), entry.second->type().get());
  }
  for (const auto& entry : unresolved_set_types_) {
    count_cached(holders, entry.second);
    holders.count(as_type(entry.second.get()), entry.second->type().get());
  }
  for (const auto& entry : env.type_checker.typed_nodes()) {
    holders.count(nullptr, entry.second.get());
  }
  for (long i = 0; i < asker; ++i) holders.count(nullptr, as_type(&type));
  return holders.held_outside(as_type(&type));
}

void ModelFactory::remove_user_type(UserTypeImpl* t) { user_type_registry_.remove(t); }
void ModelFactory::remove_set_type(SetTypeBase* t) { set_type_registry_.remove(t); }
void ModelFactory::remove_fluent(FluentImpl* f) { fluent_registry_.remove(f); }
void ModelFactory::remove_constant(ConstantImpl* c) { constant_registry_.remove(c); }
void ModelFactory::remove_action(ActionImpl* a, std::size_t hash) {
  action_registry_.remove(a, hash);
}
void ModelFactory::remove_instance(InstanceImpl* i) { instance_registry_.remove(i); }
void ModelFactory::remove_problem_instance(ProblemInstanceImpl* p) { problem_registry_.remove(p); }

}  // namespace model
}  // namespace ridaz
