/*
 * Defines a named, typed variable, which prints as its bare name, and a generator of names not yet
 * used.
 */
#include "encoders/variable.hpp"

#include <utility>

#include "model/types/type.hpp"

namespace ridaz {
namespace ltl {

Variable::Variable(const std::string& name, std::shared_ptr<model::TypeBase> type)
    : name_(name), type_(std::move(type)) {}

Variable::Variable(const Variable& other) = default;

Variable::~Variable() = default;

std::ostream& operator<<(std::ostream& os, const Variable& v) { return os << v.name(); }

std::string get_fresh_variable_name(std::string base, std::unordered_set<std::string>& used) {
  std::string name = base;
  // With `x` and `x_0` in `used`, base `x` gives `x_1`; each try starts from `base`, so suffixes
  // never pile up.
  for (unsigned long counter = 0; used.count(name) != 0; ++counter) {
    name = base + "_" + std::to_string(counter);
  }
  used.insert(name);
  return name;
}

}  // namespace ltl
}  // namespace ridaz
