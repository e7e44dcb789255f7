#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ridaz {

class Environment;
class Node;

namespace model {

class InstanceImpl;
class ParameterImpl;
class TypeBase;

using InstanceTable = std::map<std::string, std::shared_ptr<InstanceImpl>>;

// The number of values a parameter of finite domain takes in a problem with
// these instances: 2 for a boolean, the width of a bounded integer range (0
// when the bounds are reversed), 1 for a one-point rational range, and for a
// user type the instances of exactly that type (not of its subtypes).
// InternalError "Found an undefined finite-domain type" for any other type;
// GroundingFailedError for a range wider than 64 bits can count.
unsigned long domain_size(const InstanceTable& instances,
                          const std::shared_ptr<ParameterImpl>& parameter);

// Sizes and values of the finite domains of one problem, in the order of the
// domain items: true before false, integers upwards, instances by name. The
// instances of each user type are gathered once, so enumerating many
// combinations does not walk the instance table again for every value.
class FiniteDomains {
 public:
  FiniteDomains(Environment& env, const InstanceTable& instances);

  // domain_size's rule; `parameter` names the parameter in the error.
  unsigned long size(const std::shared_ptr<TypeBase>& type, const std::string& parameter);
  // The i-th value; InternalError "Required element is out-of-bounds!" past
  // the instances of a user type.
  Node* value(const std::shared_ptr<TypeBase>& type, unsigned long i);
  // Every value of a user type, in order; null for the other types, whose
  // values are made one by one on demand.
  const std::vector<Node*>* all_values(const std::shared_ptr<TypeBase>& type);

 private:
  const std::vector<Node*>& instances_of(const std::shared_ptr<TypeBase>& type);

  Environment& env_;
  const InstanceTable& instances_;
  std::unordered_map<const TypeBase*, std::vector<Node*>> by_type_;
};

// The value combinations of a list of finite-domain parameters, numbered in
// mixed radix with the first parameter as the least significant digit, and
// walked in that order as an odometer (only the digits that change are
// recomputed).
class DomainCombinations {
 public:
  // `owner` names the declaration in the error for a count that does not fit
  // in 64 bits (GroundingFailedError). An empty domain makes the count 0,
  // however large the others are.
  DomainCombinations(FiniteDomains& domains,
                     const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
                     const std::string& owner);

  unsigned long count() const noexcept { return count_; }
  // The values of the current combination, in parameter order; combination
  // 0 at first. Only meaningful when count() > 0.
  const std::vector<Node*>& values() const noexcept { return values_; }
  // The digit of each parameter in the current combination.
  const std::vector<unsigned long>& digits() const noexcept { return digits_; }
  const std::vector<unsigned long>& sizes() const noexcept { return sizes_; }
  // Moves to the next combination (after the last, back to the first).
  void next();
  // Moves to the last combination that agrees with the current one on the
  // parameters from `level` on (the more significant ones) and returns the
  // number of combinations passed over; next() then leaves that block.
  // While a value of a lower parameter has not been reached yet, it steps
  // one combination at a time, so that values are made in the order a walk
  // through every combination would make them.
  unsigned long skip_block(std::size_t level);

 private:
  FiniteDomains& domains_;
  std::vector<std::shared_ptr<TypeBase>> types_;
  std::vector<unsigned long> sizes_;
  std::vector<unsigned long> digits_;
  std::vector<Node*> values_;
  // The values of each parameter by digit, read from the domains the first
  // time a digit is reached (the domains make integer values on demand, and
  // their order of creation is kept).
  std::vector<std::vector<Node*>> known_;
  unsigned long count_ = 1;
};

}  // namespace model
}  // namespace ridaz
