/*
 * Sends each warning to the logger before storing it, and looks stored ones up by position.
 */
#include "core/warning_manager.hpp"

#include "core/errors.hpp"
#include "core/log.hpp"

namespace ridaz {

void WarningManager::warn(std::string const& text) {
  RIDAZ_LOG(LogLevel::WARNING) << text;
  warnings_.push_back(text);
}

std::string const& WarningManager::get(std::size_t i) const {
  if (i >= warnings_.size()) {
    throw InvalidParameterError("Warning index " + std::to_string(i) + " is out of range (" +
                                std::to_string(warnings_.size()) + " warnings)");
  }
  // The reference points into the vector, so a later warn() may invalidate it.
  return warnings_[i];
}

}  // namespace ridaz
