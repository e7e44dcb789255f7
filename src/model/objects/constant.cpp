/*
 * Implements static functions whose value tables are kept in one map, keyed by instance name with
 * one reserved key for the global table. The value and set_value overloads differ only in how they
 * form that key. Equality covers the declaration and the contents of the tables, so setting a
 * value or adding a parameter changes what a constant is equal to. A constant marked as shared
 * takes itself out of its factory when destroyed.
 */
#include "model/objects/constant.hpp"

#include "model/model_factory.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/types/type.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {
namespace model {

namespace {

// Turns a null instance into an InvalidParameterError before the map is read or changed.
const std::string& instance_key(const std::shared_ptr<InstanceImpl>& instance) {
  if (!instance) throw InvalidParameterError("An instance was expected");
  return instance->name();
}

// A template so that const and non-const callers share it. It uses find because operator[] would
// add a null entry on a miss, and operator== counts entries.
template <typename Values>
std::shared_ptr<FunctionValueImpl> find_table(Values& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : it->second;
}

// Two value tables are equal when they hold the same default value and map
// the same argument tuples to the same value nodes; nodes are interned, so
// node identity is structural equality.
bool same_table(const std::shared_ptr<FunctionValueImpl>& a,
                const std::shared_ptr<FunctionValueImpl>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->default_value() != b->default_value()) return false;
  const auto& left = a->assignments();
  const auto& right = b->assignments();
  if (left.size() != right.size()) return false;
  // With equal sizes and unique keys, finding each left entry on the right is enough; no second
  // pass the other way is needed.
  for (const auto& entry : left) {
    auto it = right.find(entry.first);
    if (it == right.end() || it->second != entry.second) return false;
  }
  return true;
}

}  // namespace

ConstantImpl::ConstantImpl(ModelFactory& factory, const std::string& name,
                           std::shared_ptr<TypeBase> type, std::vector<std::string> path)
    : factory_(factory.get_shared_ptr()), name_(name), type_(type), path_(std::move(path)) {}

ConstantImpl::~ConstantImpl() {
  // An unshared constant was not marked as registered, so it has nothing to remove. The lock fails
  // once the factory is gone, and removal is then skipped.
  if (shared_) {
    if (std::shared_ptr<ModelFactory> factory = factory_.lock()) factory->remove_constant(this);
  }
}

std::shared_ptr<TypeBase> ConstantImpl::type() const { return lock_weak(type_); }

void ConstantImpl::add_parameter(std::shared_ptr<ParameterImpl> parameter) {
  append_parameter(parameters_, std::move(parameter), "constant");
}

std::shared_ptr<FunctionValueImpl> ConstantImpl::value(std::string instance_name) {
  return find_table(values_, instance_name);
}
std::shared_ptr<FunctionValueImpl> ConstantImpl::value(std::string instance_name) const {
  return find_table(values_, instance_name);
}
std::shared_ptr<FunctionValueImpl> ConstantImpl::value() { return find_table(values_, ""); }
std::shared_ptr<FunctionValueImpl> ConstantImpl::value() const { return find_table(values_, ""); }
std::shared_ptr<FunctionValueImpl> ConstantImpl::value(std::shared_ptr<InstanceImpl> instance) {
  return find_table(values_, instance_key(instance));
}
std::shared_ptr<FunctionValueImpl> ConstantImpl::value(
    std::shared_ptr<InstanceImpl> instance) const {
  return find_table(values_, instance_key(instance));
}

void ConstantImpl::set_value(std::string instance_name, std::shared_ptr<FunctionValueImpl> table) {
  values_[std::move(instance_name)] = std::move(table);
}
void ConstantImpl::set_value(std::shared_ptr<FunctionValueImpl> table) {
  values_[std::string()] = std::move(table);
}
void ConstantImpl::set_value(std::shared_ptr<InstanceImpl> instance,
                             std::shared_ptr<FunctionValueImpl> table) {
  values_[instance_key(instance)] = std::move(table);
}

bool ConstantImpl::operator==(const ConstantImpl& other) const {
  // Parameters are compared as shared pointers, so both constants must hold the same parameter
  // objects in the same order. The size check also lets the loop below advance both iterators
  // while testing only one for its end.
  if (!(name_ == other.name_ && path_ == other.path_ && parameters_ == other.parameters_ &&
        same_type(type_, other.type_) && values_.size() == other.values_.size()))
    return false;
  // Both maps iterate in key order, so equal key sets line up pairwise and the first differing key
  // settles it.
  for (auto a = values_.begin(), b = other.values_.begin(); a != values_.end(); ++a, ++b)
    if (a->first != b->first || !same_table(a->second, b->second)) return false;
  return true;
}

}  // namespace model
}  // namespace ridaz
