/*
 * Composes error text in a stream and copies it out on each read.
 */
#include "core/errors.hpp"

namespace ridaz {

RidazError::RidazError(std::string const& kind, std::string const& message) : kind_(kind) {
  stream_ << kind_ << ": " << message;
}

RidazError::RidazError(RidazError const& other) : std::exception(other), kind_(other.kind_) {
  // String streams cannot be copied, so the text is.
  stream_ << other.refresh();
}

RidazError::~RidazError() = default;

std::string const& RidazError::refresh() const {
  // Keeps the pointer from what() valid after return, until the next refresh.
  text_ = stream_.str();
  return text_;
}

char const* RidazError::what() const noexcept { return refresh().c_str(); }

std::string const& RidazError::message() const { return refresh(); }

}  // namespace ridaz
