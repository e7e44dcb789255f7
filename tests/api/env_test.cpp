/*
 * Drives the environment part of the C API through a live handle: the logging level, the typed
 * option setters, the list of warnings, and the making and destroying of environments. A test
 * calls the C function, checks its return code, then reaches behind the handle with TO_CXX_PTR to
 * read what was stored, or reads the error text through slot(). Error text stays in the slot
 * between calls, so the helpers reset it after a refusal. The logging level and stream are static
 * members of Log and outlive a test, unlike options, which belong to one environment.
 */
#include <iostream>
#include <string>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"

namespace ridaz_api_test {
namespace {

class EnvTest : public ApiTest {
 protected:
  // Returns a reference to the live configuration, so a read after a C call sees what that call
  // stored without passing through the C API again.
  ridaz::Configuration& options() { return TO_CXX_PTR(env).configuration; }
};

TEST_F(EnvTest, LoggingLevelIsClampedAndGoesToStandardError) {
  // Level and stream are shared by the whole process, so both are saved here and put back at the
  // end. The checks between are EXPECT, not ASSERT, so a failure can't skip the restoring lines.
  const int level = ridaz::Log::reporting_level_;
  std::ostream* const stream = ridaz::Log::stream_;
  // An out-of-range level is not an error: -3 becomes 0 and 9 becomes 5, both answering 0, while 3
  // lies within 0 to 5 and is kept.
  EXPECT_EQ(ridaz_set_logging_level(-3), 0);
  EXPECT_EQ(ridaz::Log::reporting_level_, 0);
  EXPECT_EQ(ridaz::Log::stream_, &std::cerr);
  EXPECT_EQ(ridaz_set_logging_level(9), 0);
  EXPECT_EQ(ridaz::Log::reporting_level_, 5);
  EXPECT_EQ(ridaz_set_logging_level(3), 0);
  EXPECT_EQ(ridaz::Log::reporting_level_, 3);
  EXPECT_EQ(slot(), "<empty>");
  ridaz::Log::reporting_level_ = level;
  ridaz::Log::stream_ = stream;
}

TEST_F(EnvTest, SettersStoreConvertedValues) {
  // Any nonzero int counts as true, hence 2 rather than 1.
  EXPECT_EQ(ridaz_env_set_boolean_option(env, "debug", 2), 0);
  EXPECT_TRUE(options().get_boolean_value("debug"));
  EXPECT_EQ(ridaz_env_set_boolean_option(env, "debug", 0), 0);
  EXPECT_FALSE(options().get_boolean_value("debug"));

  EXPECT_EQ(ridaz_env_set_integer_option(env, "smt-max-horizon", -1), 0);
  EXPECT_EQ(options().get_integer_value("smt-max-horizon"), -1);

  // The single-precision value, widened exactly.
  EXPECT_EQ(ridaz_env_set_float_option(env, "weight", 0.1f), 0);
  // 0.1f widens to about 0.100000001490, which differs from the double 0.1.
  EXPECT_EQ(options().get_float_value("weight"), static_cast<double>(0.1f));
  EXPECT_NE(options().get_float_value("weight"), 0.1);

  // Allowed values bind only the command line.
  EXPECT_EQ(ridaz_env_set_string_option(env, "algorithm", "no-such-algorithm"), 0);
  EXPECT_EQ(options().get_string_value("algorithm"), "no-such-algorithm");
  const char* misspelt[] = {"hmax", "haad"};
  EXPECT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", misspelt, 2), 0);
  EXPECT_EQ(options().get_vector_string_value("ftp-heuristic"),
            (std::vector<std::string>{"hmax", "haad"}));

  const char* heuristics[] = {"hff", "hmax", "never read"};
  // The count bounds the read, not the array's length: 2 of the 3 entries are taken, and they
  // replace the earlier list instead of extending it.
  EXPECT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", heuristics, 2), 0);
  EXPECT_EQ(options().get_vector_string_value("ftp-heuristic"),
            (std::vector<std::string>{"hff", "hmax"}));
  // With a count of zero or less the array is not needed, so null is accepted and the stored list
  // becomes empty.
  for (int count : {0, -4}) {
    EXPECT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", nullptr, count), 0);
    EXPECT_TRUE(options().get_vector_string_value("ftp-heuristic").empty());
  }
  EXPECT_EQ(slot(), "<empty>");
}

// A name registered for another type (or never) is refused and nothing is
// stored.
TEST_F(EnvTest, SetterTypeMismatchesAreRefused) {
  const char* list[] = {"x"};
  // The setter runs while the arguments are evaluated, so the slot already holds its message here.
  // The reset keeps that message from satisfying a later check.
  auto check = [&](int result, const char* name) {
    EXPECT_EQ(result, -1) << name;
    EXPECT_EQ(slot(), std::string("InvalidParameterError: Undefined option ") + name);
    ridaz_reset_error_message();
  };
  check(ridaz_env_set_boolean_option(env, "smt-max-horizon", 1), "smt-max-horizon");
  check(ridaz_env_set_integer_option(env, "debug", 1), "debug");
  check(ridaz_env_set_float_option(env, "smt-max-horizon", 1.0f), "smt-max-horizon");
  check(ridaz_env_set_string_option(env, "weight", "1"), "weight");
  check(ridaz_env_set_vector_string_option(env, "algorithm", list, 1), "algorithm");
  check(ridaz_env_set_boolean_option(env, "no-such-option", 1), "no-such-option");

  // Nothing was stored, so these are the defaults of a fresh environment.
  EXPECT_EQ(options().get_integer_value("smt-max-horizon"), 100);
  EXPECT_FALSE(options().get_boolean_value("debug"));
  EXPECT_EQ(options().get_float_value("weight"), 0.5);
  EXPECT_EQ(options().get_string_value("algorithm"), "ftp");
}

TEST_F(EnvTest, NullTextsAreRefused) {
  const char* with_null[] = {"hadd", nullptr};
  auto check = [&](int result, const char* argument) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(slot(), null_text(argument));
    ridaz_reset_error_message();
  };
  check(ridaz_env_set_boolean_option(env, nullptr, 1), "name");
  check(ridaz_env_set_integer_option(env, nullptr, 1), "name");
  check(ridaz_env_set_float_option(env, nullptr, 1.0f), "name");
  check(ridaz_env_set_string_option(env, nullptr, "x"), "name");
  check(ridaz_env_set_string_option(env, "algorithm", nullptr), "value");
  // A count of 1 stops before the null entry, so the name is the sole null that is read.
  check(ridaz_env_set_vector_string_option(env, nullptr, with_null, 1), "name");
  check(ridaz_env_set_vector_string_option(env, "ftp-heuristic", with_null, 2), "values[1]");
  EXPECT_EQ(options().get_string_value("algorithm"), "ftp");
  EXPECT_EQ(options().get_vector_string_value("ftp-heuristic"), (std::vector<std::string>{"hadd"}));

  // A null array that claims entries is refused before it is read.
  EXPECT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", nullptr, 2), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: A null array was given for 2 entries");
}

// The scalar setters look at the environment first; the list setter reads
// its values first.
TEST_F(EnvTest, ConversionOrder) {
  const ridaz_env none{nullptr};
  const char* with_null[] = {nullptr};
  // All arguments are null at once, so the message shows which one was looked at first.
  EXPECT_EQ(ridaz_env_set_string_option(none, nullptr, nullptr), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_env_set_boolean_option(none, "debug", 1), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_env_set_vector_string_option(none, "ftp-heuristic", with_null, 1), -1);
  EXPECT_EQ(slot(), null_text("values[0]"));
  // With a count of 0 no entry is read, so the environment is reached next, ahead of the null
  // name.
  EXPECT_EQ(ridaz_env_set_vector_string_option(none, nullptr, with_null, 0), -1);
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(EnvTest, Warnings) {
  EXPECT_EQ(ridaz_env_get_warnings_num(env), 0);
  EXPECT_EQ(ridaz_env_get_warning(env, 0), nullptr);
  // This is the text of the exception thrown by vector::at in libstdc++; another standard library
  // words it differently.
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)");
  ridaz_reset_error_message();

  TO_CXX_PTR(env).warning_manager.warn("first");
  TO_CXX_PTR(env).warning_manager.warn("second");
  EXPECT_EQ(ridaz_env_get_warnings_num(env), 2);
  EXPECT_STREQ(ridaz_env_get_warning(env, 0), "first");
  EXPECT_STREQ(ridaz_env_get_warning(env, 1), "second");
  EXPECT_EQ(ridaz_env_get_warning(env, 7), nullptr);
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)");

  // A failed count answers -1, which keeps it apart from 0 for an environment without warnings.
  EXPECT_EQ(ridaz_env_get_warnings_num(ridaz_env{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_env_get_warning(ridaz_env{nullptr}, 0), nullptr);
}

// Uses no fixture, as it makes and destroys both environments itself.
TEST(EnvLifecycle, EnvironmentsAreIndependent) {
  ridaz_env a = ridaz_env_new();
  ridaz_env b = ridaz_env_new();
  ASSERT_FALSE(ridaz_env_is_error(a));
  ASSERT_NE(a.repr, b.repr);
  // Setting 7 in one must leave the default of 100 in the other.
  EXPECT_EQ(ridaz_env_set_integer_option(a, "smt-max-horizon", 7), 0);
  EXPECT_EQ(TO_CXX_PTR(b).configuration.get_integer_value("smt-max-horizon"), 100);
  EXPECT_EQ(ridaz_env_destroy(a), 0);
  EXPECT_EQ(ridaz_env_destroy(b), 0);
}

}  // namespace
}  // namespace ridaz_api_test
