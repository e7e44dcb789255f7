#ifndef RIDAZ_CORE_ERRORS_HPP
#define RIDAZ_CORE_ERRORS_HPP

// The library's own failures. An error keeps its text in a stream so that a
// throw site may complete the message with values at hand (a line number,
// an expression) before throwing it by value.

#include <exception>
#include <sstream>
#include <string>

namespace ridaz {

class RidazError : public std::exception {
 public:
  RidazError(std::string const& kind, std::string const& message);
  // Copies the text written so far; appends to the copy stay in the copy.
  RidazError(RidazError const& other);
  RidazError& operator=(RidazError const&) = delete;
  ~RidazError() override;

  // The kind, ": ", the message and everything appended since.
  char const* what() const noexcept override;
  std::string const& message() const;

  std::string const& kind() const { return kind_; }

  // Appends to the text; use before throwing.
  std::ostream& stream() { return stream_; }

  template <class T>
  RidazError& operator<<(T const& v) {
    stream_ << v;
    return *this;
  }

 private:
  std::string const& refresh() const;

  std::ostringstream stream_;
  std::string kind_;
  mutable std::string text_;
};

}  // namespace ridaz

// Declares one error kind in the current namespace; its text starts with the
// class name. `err << x` returns the base, so append through a named local
// and throw that local, not the result of the chain.
#define RIDAZ_DECLARE_ERROR(Name)                                        \
  class Name : public ::ridaz::RidazError {                              \
   public:                                                               \
    explicit Name(std::string const& message)                            \
        : ::ridaz::RidazError(#Name, message) {}                         \
    ~Name() override = default;                                          \
  }

namespace ridaz {

RIDAZ_DECLARE_ERROR(InvalidParameterError);
RIDAZ_DECLARE_ERROR(InternalError);
RIDAZ_DECLARE_ERROR(ParserError);

}  // namespace ridaz

#endif
