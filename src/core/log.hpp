#ifndef RIDAZ_CORE_LOG_HPP
#define RIDAZ_CORE_LOG_HPP

// One log line per object: the constructor writes the time-stamped prefix,
// the caller streams the message into the object, the destructor ends the
// line. Callers test the level first (RIDAZ_LOG does it), so a suppressed
// line costs one comparison and formats nothing.

#include <ctime>
#include <iosfwd>
#include <ostream>
#include <string>

namespace ridaz {

// Unscoped so that levels compare directly with the int reporting level;
// write them qualified (LogLevel::INFO).
enum LogLevel : int {
  NONE = 0,
  ERROR = 1,
  WARNING = 2,
  INFO = 3,
  DEBUG = 4,
  TRACE = 5,
};

class Log {
 public:
  explicit Log(LogLevel level);
  Log(Log const&) = delete;
  Log& operator=(Log const&) = delete;
  virtual ~Log();

  // Writes nothing while the log has no stream.
  template <class T>
  Log& operator<<(T const& v) {
    if (stream_ != nullptr) *stream_ << v;
    return *this;
  }
  Log& operator<<(std::ostream& (*manip)(std::ostream&)) {
    if (stream_ != nullptr) *stream_ << manip;
    return *this;
  }

  static std::string const& to_string(LogLevel level);

  // "- yyyy/mm/dd hh:mm:ss LEVEL: " for the given local time.
  static void write_prefix(std::ostream& os, std::tm const& local_time,
                           LogLevel level);

  // Directs the log to the standard error stream and sets the reporting
  // level, clamped to 0..5.
  static void enable(int level);

  static int reporting_level_;
  static std::ostream* stream_;

 private:
  LogLevel level_;
};

}  // namespace ridaz

// RIDAZ_LOG(LogLevel::DEBUG) << "expanded " << n << " states";
#define RIDAZ_LOG(level)                                  \
  if (static_cast<int>(level) > ::ridaz::Log::reporting_level_) { \
  } else                                                  \
    ::ridaz::Log(level)

#endif
