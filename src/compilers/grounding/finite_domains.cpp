/*
 * Sizes finite domains, makes their values as expression nodes, and walks the combinations of
 * several domains like an odometer. FiniteDomains answers by type and digit and keeps the
 * references of each user type once gathered. DomainCombinations asks it for every size up front,
 * then for values as digits are first reached, and remembers them unless the domain is too wide.
 * Callers check count() first, read values() or digits(), then call next(); skip_block() has to be
 * followed by next() before the values are read again.
 */
#include "compilers/grounding/finite_domains.hpp"

#include <algorithm>
#include <limits>

#include "compilers/grounding/grounding_errors.hpp"
#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

namespace {

// Wider domains are not remembered value by value: their values are made
// again whenever a digit changes.
constexpr unsigned long kKnownLimit = 1ul << 20;

[[noreturn]] void throw_undefined_domain() {
  throw InternalError("Found an undefined finite-domain type");
}

// Identity of the instance's type: subtypes are other domains.
bool has_exactly(const InstanceImpl& instance, const TypeBase* type) {
  return static_cast<const TypeBase*>(instance.type().get()) == type;
}

// Both bounds are included: 3..7 gives 7 - 3 + 1 = 5 values. Reversed bounds give zero or less and
// count as an empty domain. The arithmetic stays in the integer type until the result is known to
// fit, so the final cast loses nothing.
unsigned long integer_domain_size(const IntegerTypeBase& range, const std::string& parameter) {
  const integer size = range.upper_bound() - range.lower_bound() + integer(1);
  if (size <= integer(0)) return 0;
  if (size > integer(std::numeric_limits<unsigned long>::max())) {
    GroundingFailedError error("The domain of parameter ");
    error << parameter << " has more values than fit in 64 bits";
    throw error;
  }
  return static_cast<unsigned long>(size);
}

}  // namespace

// Counts a user type by scanning the instance table on each call and makes no expression nodes,
// unlike FiniteDomains::size, which gathers the references.
unsigned long domain_size(const InstanceTable& instances,
                          const std::shared_ptr<ParameterImpl>& parameter) {
  const std::shared_ptr<TypeBase> type = parameter->type();
  switch (type->kind()) {
    case TypeBase::BOOLEAN:
      return 2;
    case TypeBase::INTEGER:
      return integer_domain_size(static_cast<const IntegerTypeBase&>(*type), parameter->name());
    case TypeBase::RATIONAL:
      return 1;
    case TypeBase::USER_DEFINED: {
      unsigned long count = 0;
      for (const auto& entry : instances) {
        if (has_exactly(*entry.second, type.get())) ++count;
      }
      return count;
    }
    default:
      throw_undefined_domain();
  }
}

// Both arguments are held by reference and must outlive this object. Instances added to the table
// after a type was first asked for are not seen for that type.
FiniteDomains::FiniteDomains(Environment& env, const InstanceTable& instances)
    : env_(env), instances_(instances) {}

// The returned reference stays valid while other types are added, since an unordered_map does not
// move its elements on rehashing. The key is the type's address, matching the identity test of
// has_exactly.
const std::vector<Node*>& FiniteDomains::instances_of(const std::shared_ptr<TypeBase>& type) {
  auto found = by_type_.find(type.get());
  if (found != by_type_.end()) return found->second;
  std::vector<Node*> references;
  for (const auto& entry : instances_) {
    if (has_exactly(*entry.second, type.get())) {
      references.push_back(env_.expression_factory.make_instance_reference(entry.second));
    }
  }
  return by_type_.emplace(type.get(), std::move(references)).first->second;
}

unsigned long FiniteDomains::size(const std::shared_ptr<TypeBase>& type,
                                  const std::string& parameter) {
  switch (type->kind()) {
    case TypeBase::BOOLEAN:
      return 2;
    case TypeBase::INTEGER:
      return integer_domain_size(static_cast<const IntegerTypeBase&>(*type), parameter);
    case TypeBase::RATIONAL:
      return 1;
    case TypeBase::USER_DEFINED:
      return instances_of(type).size();
    default:
      throw_undefined_domain();
  }
}

Node* FiniteDomains::value(const std::shared_ptr<TypeBase>& type, unsigned long i) {
  ExpressionFactory& f = env_.expression_factory;
  switch (type->kind()) {
    case TypeBase::BOOLEAN:
      return f.make_boolean_constant(i == 0);
    case TypeBase::INTEGER:
      return f.make_integer_constant(static_cast<const IntegerTypeBase&>(*type).lower_bound() +
                                     integer(i));
    case TypeBase::RATIONAL:
      return f.make_rational_constant(static_cast<const RationalTypeBase&>(*type).lower_bound());
    case TypeBase::USER_DEFINED: {
      const std::vector<Node*>& references = instances_of(type);
      if (i >= references.size()) throw InternalError("Required element is out-of-bounds!");
      return references[i];
    }
    default:
      throw_undefined_domain();
  }
}

const std::vector<Node*>* FiniteDomains::all_values(const std::shared_ptr<TypeBase>& type) {
  return type->kind() == TypeBase::USER_DEFINED ? &instances_of(type) : nullptr;
}

DomainCombinations::DomainCombinations(
    FiniteDomains& domains, const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
    const std::string& owner)
    : domains_(domains) {
  types_.reserve(parameters.size());
  sizes_.reserve(parameters.size());
  bool empty = false;
  for (const auto& parameter : parameters) {
    types_.push_back(parameter->type());
    sizes_.push_back(domains.size(types_.back(), parameter->name()));
    if (sizes_.back() == 0) empty = true;
  }
  // Decided before any multiplication, so an empty domain gives 0 even where the other sizes would
  // overflow. The digits and values stay empty then, and next() has nothing to move.
  if (empty) {
    count_ = 0;
    return;
  }
  // count_ starts at 1, so an empty parameter list has exactly one combination, the empty one.
  for (unsigned long size : sizes_) {
    if (__builtin_mul_overflow(count_, size, &count_)) {
      GroundingFailedError error("The parameters of ");
      error << owner << " have more value combinations than fit in 64 bits";
      throw error;
    }
  }
  digits_.assign(sizes_.size(), 0);
  values_.reserve(sizes_.size());
  known_.resize(sizes_.size());
  for (std::size_t j = 0; j < types_.size(); ++j) {
    values_.push_back(domains.value(types_[j], 0));
    if (const std::vector<Node*>* all = domains.all_values(types_[j])) {
      known_[j] = *all;
    } else {
      // Other domains start with digit 0 alone; next() appends the rest as it reaches them.
      known_[j].push_back(values_.back());
    }
  }
}

void DomainCombinations::next() {
  // Adds one to the least significant digit and carries. With sizes 2 and 3, digits (1, 0) become
  // (0, 1): the first wraps and the loop goes on to the second, which does not wrap and ends it.
  for (std::size_t j = 0; j < digits_.size(); ++j) {
    const bool carry = ++digits_[j] == sizes_[j];
    if (carry) digits_[j] = 0;
    std::vector<Node*>& known = known_[j];
    if (sizes_[j] > kKnownLimit) {
      values_[j] = domains_.value(types_[j], digits_[j]);
    } else {
      // Digits rise one at a time from 0, so a new digit is at most one past the known values and
      // a single append keeps the list indexed by digit.
      if (digits_[j] == known.size()) known.push_back(domains_.value(types_[j], digits_[j]));
      values_[j] = known[digits_[j]];
    }
    if (!carry) return;
  }
}

// The values of the skipped digits are left as they were: the caller moves
// on with next(), which carries through every one of them and resets it.
unsigned long DomainCombinations::skip_block(std::size_t level) {
  level = std::min(level, digits_.size());
  unsigned long skipped = 0;
  // A domain too wide to be remembered keeps a single known value, so this stays false while such
  // a parameter lies below level, and the block is then stepped through to its end.
  auto all_known = [&] {
    for (std::size_t j = 0; j < level; ++j) {
      if (known_[j].size() != sizes_[j]) return false;
    }
    return true;
  };
  auto at_block_end = [&] {
    for (std::size_t j = 0; j < level; ++j) {
      if (digits_[j] != sizes_[j] - 1) return false;
    }
    return true;
  };
  while (!all_known()) {
    // Tested before stepping, because next() from the last combination would leave the block.
    if (at_block_end()) return skipped;
    next();
    ++skipped;
  }
  // Every lower value exists by now, so the rest of the block is jumped over arithmetically. With
  // sizes 3 and 4, level 2 and digits (1, 2), the sum is (3 - 1 - 1) * 1 + (4 - 1 - 2) * 3 = 4,
  // the distance from combination 7 to the last one, 11.
  unsigned long weight = 1;
  for (std::size_t j = 0; j < level; ++j) {
    skipped += (sizes_[j] - 1 - digits_[j]) * weight;
    digits_[j] = sizes_[j] - 1;
    weight *= sizes_[j];
  }
  return skipped;
}

}  // namespace model
}  // namespace ridaz
