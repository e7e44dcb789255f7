#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

namespace ridaz {
namespace model {
class TypeBase;
}

namespace ltl {

// A variable of the SMV model; its type decides how the model declares it.
class Variable {
 public:
  Variable(const std::string& name, std::shared_ptr<model::TypeBase> type);
  Variable(const Variable& other);
  Variable& operator=(const Variable&) = delete;
  virtual ~Variable();

  const std::string& name() const noexcept { return name_; }
  std::shared_ptr<model::TypeBase> type() const { return type_; }
  std::shared_ptr<model::TypeBase> type() { return type_; }
  void change_type(std::shared_ptr<model::TypeBase> type) { type_ = std::move(type); }

 private:
  std::string name_;
  std::shared_ptr<model::TypeBase> type_;
};

std::ostream& operator<<(std::ostream& os, const Variable& v);

// `base` itself when unused, else the first unused `base`_0, `base`_1, ...;
// the result is recorded in `used`.
std::string get_fresh_variable_name(std::string base, std::unordered_set<std::string>& used);

}  // namespace ltl
}  // namespace ridaz
