/*
 * Checks the line that a Log object writes, the level test around it and the warnings that pass
 * through it. A line is a 22-character time prefix, the level name and the message, and it ends
 * when the Log object is destroyed. Log keeps its stream and level in static members, so a test
 * points them at a buffer first and the fixture resets them afterwards. WarningManager stores a
 * warning whatever the level and logs it only when the level admits it.
 */
#include "core/log.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/errors.hpp"
#include "core/warning_manager.hpp"

namespace ridaz {
namespace {

// std::tm counts years from 1900 and months from 0, so March 2026 is stored as year 126 and month
// 2. The remaining fields stay zero.
std::tm make_tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The log's state is process-wide: each test starts from the load-time
// state and leaves it so.
class LogTest : public ::testing::Test {
 protected:
  // out_ dies with the fixture, so the static pointer must be cleared here or it would dangle into
  // the next test.
  void TearDown() override {
    Log::stream_ = nullptr;
    Log::reporting_level_ = LogLevel::ERROR;
  }
  void direct_to_buffer(int level) {
    Log::stream_ = &out_;
    Log::reporting_level_ = level;
  }
  std::ostringstream out_;
};

// Checks the shape "- yyyy/mm/dd hh:mm:ss " of a live line, whose time is
// not known in advance; 'd' stands for any digit.
bool has_live_prefix(std::string const& line) {
  std::string const shape = "- dddd/dd/dd dd:dd:dd ";
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  // The offsets follow the shape: month at 7, day at 10, hour at 13, minute at 16 and second at
  // 19. The digits were checked above, so stoi cannot throw. A second of 60 is let through for a
  // leap second.
  auto field = [&](std::size_t at) { return std::stoi(line.substr(at, 2)); };
  return field(7) >= 1 && field(7) <= 12 && field(10) >= 1 && field(10) <= 31 &&
         field(13) <= 23 && field(16) <= 59 && field(19) <= 60;
}

TEST_F(LogTest, LevelNames) {
  EXPECT_EQ(Log::to_string(LogLevel::NONE), "NONE");
  EXPECT_EQ(Log::to_string(LogLevel::ERROR), "ERROR");
  EXPECT_EQ(Log::to_string(LogLevel::WARNING), "WARNING");
  EXPECT_EQ(Log::to_string(LogLevel::INFO), "INFO");
  EXPECT_EQ(Log::to_string(LogLevel::DEBUG), "DEBUG");
  EXPECT_EQ(Log::to_string(LogLevel::TRACE), "TRACE");
  // The named levels run from 0 to 5, so 6 is the first value without a name.
  EXPECT_THROW(Log::to_string(static_cast<LogLevel>(6)), InternalError);
}

TEST_F(LogTest, PrefixOnAFixedTime) {
  struct Case {
    std::tm time;
    LogLevel level;
    std::string expected;
  };
  Case cases[] = {
      {make_tm(2026, 3, 7, 9, 5, 2), LogLevel::INFO, "- 2026/03/07 09:05:02 INFO: "},
      {make_tm(2025, 12, 31, 23, 59, 59), LogLevel::DEBUG, "- 2025/12/31 23:59:59 DEBUG: "},
      {make_tm(2000, 1, 1, 0, 0, 0), LogLevel::TRACE, "- 2000/01/01 00:00:00 TRACE: "},
      {make_tm(1999, 10, 10, 10, 10, 10), LogLevel::WARNING, "- 1999/10/10 10:10:10 WARNING: "},
  };
  for (auto const& c : cases) {
    std::ostringstream os;
    Log::write_prefix(os, c.time, c.level);
    EXPECT_EQ(os.str(), c.expected);
  }
}

TEST_F(LogTest, LiveLineHasPrefixMessageAndLineEnd) {
  direct_to_buffer(LogLevel::INFO);
  { Log(LogLevel::INFO) << "expanded " << 42 << " states"; }
  std::string line = out_.str();
  EXPECT_TRUE(has_live_prefix(line)) << line;
  EXPECT_EQ(line.substr(0, 2), "- ");
  // The prefix takes 22 characters, so the level name starts at index 22.
  EXPECT_EQ(line.substr(22), "INFO: expanded 42 states\n");
}

TEST_F(LogTest, CallersTestTheLevel) {
  direct_to_buffer(LogLevel::INFO);
  RIDAZ_LOG(LogLevel::DEBUG) << "hidden";
  EXPECT_EQ(out_.str(), "");
  // DEBUG is level 4, so it shows at its own level and at the one above.
  for (int level : {4, 5}) {
    out_.str("");
    direct_to_buffer(level);
    RIDAZ_LOG(LogLevel::DEBUG) << "shown";
    EXPECT_EQ(out_.str().substr(22), "DEBUG: shown\n");
  }
}

TEST_F(LogTest, NoStreamWritesNothing) {
  Log::stream_ = nullptr;
  // The highest level admits the line, which leaves the null stream as the only thing holding it
  // back.
  Log::reporting_level_ = LogLevel::TRACE;
  EXPECT_NO_THROW({ Log(LogLevel::INFO) << "nowhere" << 1 << std::flush; });
}

TEST_F(LogTest, LineEndsEvenWhenTheMessageThrows) {
  direct_to_buffer(LogLevel::INFO);
  try {
    // A named object lives until the throw unwinds this block, and its destructor then writes the
    // line end.
    Log line(LogLevel::INFO);
    line << "before";
    throw std::runtime_error("boom");
  } catch (std::runtime_error const&) {
  }
  EXPECT_EQ(out_.str().substr(22), "INFO: before\n");
}

TEST_F(LogTest, EnableClampsTheLevelAndUsesStandardError) {
  // Levels are clamped to 0 through 5: -3 becomes 0, 9 becomes 5 and 3 stays.
  Log::enable(-3);
  EXPECT_EQ(Log::reporting_level_, 0);
  EXPECT_EQ(Log::stream_, &std::cerr);
  Log::enable(9);
  EXPECT_EQ(Log::reporting_level_, 5);
  Log::enable(3);
  EXPECT_EQ(Log::reporting_level_, 3);

  ::testing::internal::CaptureStderr();
  RIDAZ_LOG(LogLevel::INFO) << "to stderr";
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(has_live_prefix(err)) << err;
  EXPECT_EQ(err.substr(22), "INFO: to stderr\n");
}

// -------------------------------------------------------------- warnings

using WarningManagerTest = LogTest;

// With no stream and the level at ERROR, a warning has nowhere to go, yet it must still be stored.
TEST_F(WarningManagerTest, InitialStateKeepsButDoesNotWrite) {
  ::testing::internal::CaptureStderr();
  WarningManager w;
  w.warn("w");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(w.count(), 1u);
  EXPECT_EQ(w.get(0), "w");
}

TEST_F(WarningManagerTest, LoggedAtWarningLevelAndAbove) {
  for (int level : {2, 3, 5}) {
    // The levels share one buffer, so it is emptied before each pass.
    out_.str("");
    direct_to_buffer(level);
    WarningManager w;
    w.warn("w");
    std::string line = out_.str();
    EXPECT_TRUE(has_live_prefix(line)) << line;
    EXPECT_EQ(line.substr(22), "WARNING: w\n");
    EXPECT_EQ(w.count(), 1u);
  }
}

TEST_F(WarningManagerTest, KeptButNotLoggedBelowWarningLevel) {
  // WARNING is level 2, so 0 and 1 both shut it out of the log but not out of the manager.
  for (int level : {0, 1}) {
    out_.str("");
    direct_to_buffer(level);
    WarningManager w;
    w.warn("w");
    EXPECT_EQ(out_.str(), "");
    ASSERT_EQ(w.count(), 1u);
    EXPECT_EQ(w.get(0), "w");
  }
}

TEST_F(WarningManagerTest, KeepsOrder) {
  WarningManager w;
  w.warn("a");
  w.warn("b");
  w.warn("c");
  ASSERT_EQ(w.count(), 3u);
  EXPECT_EQ(w.get(0), "a");
  EXPECT_EQ(w.get(1), "b");
  EXPECT_EQ(w.get(2), "c");
  EXPECT_EQ(w.warnings(), (std::vector<std::string>{"a", "b", "c"}));
  try {
    // Three warnings have indexes 0 to 2, so 3 is the first one past the end.
    w.get(3);
    FAIL();
  } catch (InvalidParameterError const& e) {
    EXPECT_STREQ(e.what(), "InvalidParameterError: Warning index 3 is out of range (3 warnings)");
  }
}

}  // namespace
}  // namespace ridaz
