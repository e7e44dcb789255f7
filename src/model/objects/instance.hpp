#pragma once

#include <memory>
#include <string>

namespace ridaz {
namespace model {

class ModelFactory;
class UserTypeImpl;

// A named object of a user type.
class InstanceImpl {
 public:
  InstanceImpl(ModelFactory& factory, const std::string& name, std::shared_ptr<UserTypeImpl> type);
  virtual ~InstanceImpl();

  const std::string& name() const noexcept { return name_; }
  // Throws InternalError when the type is gone.
  std::shared_ptr<UserTypeImpl> type() const;
  void set_shared() noexcept { shared_ = true; }

  // Interning equality of the model factory.
  bool operator==(const InstanceImpl& other) const;

 private:
  std::weak_ptr<ModelFactory> factory_;
  std::string name_;
  std::weak_ptr<UserTypeImpl> type_;
  bool shared_ = false;
};

}  // namespace model
}  // namespace ridaz
