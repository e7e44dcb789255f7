#include "compilers/fresh_action_name.hpp"

namespace ridaz {
namespace model {

const std::string& fresh_action_name(const std::string& base, int& counter,
                                     std::unordered_set<std::string>& used) {
  std::string candidate = base + std::to_string(counter);
  while (used.count(candidate) != 0) {
    ++counter;
    candidate = base + std::to_string(counter);
  }
  return *used.insert(std::move(candidate)).first;
}

}  // namespace model
}  // namespace ridaz
