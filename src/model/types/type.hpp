#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace ridaz {
namespace model {

// Base of every type. Types are interned by the model factory, so type
// equality is object identity.
class TypeBase {
 public:
  enum TypeCode : std::int32_t {
    BOOLEAN = 0,
    INTEGER = 1,
    RATIONAL = 2,
    STRING = 3,
    USER_DEFINED = 4,
    SET = 5,
    UNRESOLVED = 6,
    INTERVAL = 7,
    VOID = 8,
  };

  explicit TypeBase(TypeCode kind) noexcept : kind_(kind) {}
  virtual const std::string& reference_name() const = 0;
  virtual bool is_finite_domain() const = 0;
  virtual ~TypeBase();

  TypeCode kind() const noexcept { return kind_; }
  bool is_boolean() const noexcept { return kind_ == BOOLEAN; }
  bool is_integer() const noexcept { return kind_ == INTEGER; }
  bool is_rational() const noexcept { return kind_ == RATIONAL; }
  bool is_string() const noexcept { return kind_ == STRING; }
  bool is_user_defined() const noexcept { return kind_ == USER_DEFINED; }
  bool is_set() const noexcept { return kind_ == SET; }
  bool is_unresolved() const noexcept { return kind_ == UNRESOLVED; }
  bool is_interval() const noexcept { return kind_ == INTERVAL; }
  bool is_void() const noexcept { return kind_ == VOID; }
  bool is_equal(const std::shared_ptr<TypeBase>& other) const noexcept {
    return other.get() == this;
  }

 private:
  const TypeCode kind_;
};

// Whether two weak type references name the same type: the same live object,
// or both gone (a dead type cannot be told from another dead one). This is
// how the interning keys of fluents, constants and instances compare types.
template <typename T>
bool same_type(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
  return a.lock().get() == b.lock().get();
}

// Writes exactly the type's reference name.
std::ostream& operator<<(std::ostream& os, std::shared_ptr<TypeBase> type);

}  // namespace model
}  // namespace ridaz
