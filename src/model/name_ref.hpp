#pragma once

#include <ostream>
#include <string>

namespace ridaz {
namespace model {

// A name held elsewhere (by the object it names), read as that string: it
// converts to it, compares and prints as it does. Assignable, so that the
// entries holding it can move within a vector.
class NameRef {
 public:
  explicit NameRef(const std::string& name) noexcept : name_(&name) {}

  const std::string& get() const noexcept { return *name_; }
  operator const std::string&() const noexcept { return *name_; }  // NOLINT
  std::size_t size() const noexcept { return name_->size(); }
  const char* c_str() const noexcept { return name_->c_str(); }

  friend bool operator==(const NameRef& a, const NameRef& b) { return a.get() == b.get(); }
  friend bool operator==(const NameRef& a, const std::string& b) { return a.get() == b; }
  friend bool operator==(const std::string& a, const NameRef& b) { return a == b.get(); }
  friend bool operator==(const NameRef& a, const char* b) { return a.get() == b; }
  friend bool operator!=(const NameRef& a, const NameRef& b) { return !(a == b); }
  friend bool operator!=(const NameRef& a, const std::string& b) { return !(a == b); }
  friend bool operator!=(const std::string& a, const NameRef& b) { return !(a == b); }
  friend bool operator!=(const NameRef& a, const char* b) { return !(a == b); }
  friend bool operator<(const NameRef& a, const NameRef& b) { return a.get() < b.get(); }
  friend bool operator<(const NameRef& a, const std::string& b) { return a.get() < b; }
  friend bool operator<(const std::string& a, const NameRef& b) { return a < b.get(); }
  friend std::ostream& operator<<(std::ostream& out, const NameRef& name) {
    return out << name.get();
  }

 private:
  const std::string* name_;
};

}  // namespace model
}  // namespace ridaz
