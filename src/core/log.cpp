#include "core/log.hpp"

#include <array>
#include <iostream>

#include "core/errors.hpp"

namespace ridaz {

int Log::reporting_level_ = LogLevel::ERROR;
std::ostream* Log::stream_ = nullptr;

namespace {

// The zero is written by hand, not through a stream width, so a width or
// fill left on the stream by a caller cannot change the field.
void write_two_digits(std::ostream& os, int value) {
  if (value < 10) os << '0';
  os << value;
}

}  // namespace

Log::Log(LogLevel level) : level_(level) {
  if (stream_ == nullptr) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  write_prefix(*stream_, local, level_);
}

Log::~Log() {
  if (stream_ != nullptr) *stream_ << std::endl;
}

std::string const& Log::to_string(LogLevel level) {
  static std::array<std::string, 6> const names = {"NONE", "ERROR", "WARNING",
                                                   "INFO", "DEBUG", "TRACE"};
  auto index = static_cast<std::size_t>(level);
  if (index >= names.size()) {
    throw InternalError("Invalid log level " + std::to_string(static_cast<int>(level)));
  }
  return names[index];
}

void Log::write_prefix(std::ostream& os, std::tm const& t, LogLevel level) {
  os << "- " << t.tm_year + 1900 << '/';
  write_two_digits(os, t.tm_mon + 1);
  os << '/';
  write_two_digits(os, t.tm_mday);
  os << ' ';
  write_two_digits(os, t.tm_hour);
  os << ':';
  write_two_digits(os, t.tm_min);
  os << ':';
  write_two_digits(os, t.tm_sec);
  os << ' ' << to_string(level) << ": ";
}

void Log::enable(int level) {
  if (level < LogLevel::NONE) level = LogLevel::NONE;
  if (level > LogLevel::TRACE) level = LogLevel::TRACE;
  // The stream first: a raised level must never meet a missing stream.
  stream_ = &std::cerr;
  reporting_level_ = level;
}

}  // namespace ridaz
