#ifndef RIDAZ_CORE_WARNING_MANAGER_HPP
#define RIDAZ_CORE_WARNING_MANAGER_HPP

// Warnings about the user's input: all are kept, in order, for the client
// to read back; those the reporting level admits are also logged.

#include <cstddef>
#include <string>
#include <vector>

namespace ridaz {

class WarningManager {
 public:
  void warn(std::string const& text);

  std::size_t count() const { return warnings_.size(); }
  // InvalidParameterError when i is not below count().
  std::string const& get(std::size_t i) const;
  std::vector<std::string> const& warnings() const { return warnings_; }

 private:
  std::vector<std::string> warnings_;
};

}  // namespace ridaz

#endif
