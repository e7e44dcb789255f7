#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <string>
#include <vector>

#include "ridaz/api/ridaz.h"

namespace ridaz_api_test {

inline const char* const kDeref = "InternalError: Error-object passed to deref function";
// The refusal of a null text given for the argument of that name.
inline std::string null_text(const std::string& argument) {
  return "InvalidParameterError: " + argument + " is NULL";
}

// The slot's text, or "<empty>".
inline std::string slot() {
  const char* text = ridaz_get_last_error_message();
  return text == nullptr ? "<empty>" : text;
}

// An owned C string as text, released here.
inline std::string take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  free(text);
  return copy;
}

inline void release(ridaz_problem h) { ridaz_problem_destroy(h); }
inline void release(ridaz_type h) { ridaz_type_destroy(h); }
inline void release(ridaz_fluent h) { ridaz_fluent_destroy(h); }
inline void release(ridaz_constant h) { ridaz_constant_destroy(h); }
inline void release(ridaz_function_value h) { ridaz_function_value_destroy(h); }
inline void release(ridaz_action h) { ridaz_action_destroy(h); }
inline void release(ridaz_simulated_effect h) { ridaz_simulated_effect_destroy(h); }
inline void release(ridaz_instance h) { ridaz_instance_destroy(h); }
inline void release(ridaz_param h) { ridaz_parameter_destroy(h); }
inline void release(ridaz_action_iter h) { ridaz_action_iter_destroy(h); }
inline void release(ridaz_fluent_iter h) { ridaz_fluent_iter_destroy(h); }
inline void release(ridaz_constant_iter h) { ridaz_constant_iter_destroy(h); }
inline void release(ridaz_instance_iter h) { ridaz_instance_iter_destroy(h); }
inline void release(ridaz_param_iter h) { ridaz_param_iter_destroy(h); }
inline void release(ridaz_expr_iter h) { ridaz_expr_iter_destroy(h); }
inline void release(ridaz_ttplan h) { ridaz_ttplan_destroy(h); }
inline void release(ridaz_ttplan_step h) { ridaz_ttplan_step_destroy(h); }
inline void release(ridaz_ttplan_step_iter h) { ridaz_ttplan_step_iter_destroy(h); }
inline void release(ridaz_potplan h) { ridaz_potplan_destroy(h); }
inline void release(ridaz_potplan_step h) { ridaz_potplan_step_destroy(h); }
inline void release(ridaz_potplan_step_iter h) { ridaz_potplan_step_iter_destroy(h); }
inline void release(ridaz_state h) { ridaz_state_destroy(h); }
inline void release(ridaz_simulator h) { ridaz_simulator_destroy(h); }

// A file of tests/data/api.
inline std::string data_file(const std::string& name) {
  return std::string(RIDAZ_TEST_DATA_DIR) + "/api/" + name;
}

// The text of a file read into a new environment, or "error: " and the
// slot's text.
inline std::string text_alone(const std::string& file) {
  ridaz_env alone = ridaz_env_new();
  ridaz_problem problem = ridaz_parse_anml(alone, file.c_str());
  std::string text = ridaz_problem_is_error(problem) ? "error: " + slot()
                                                     : take(ridaz_problem_get_anml(problem));
  ridaz_problem_destroy(problem);
  ridaz_env_destroy(alone);
  return text;
}

// A user type T with the boolean member c, made by the caller in `e`, for
// the caller to release.
inline ridaz_type callers_t(ridaz_env e) {
  ridaz_type t = ridaz_user_type_new(e, "T");
  ridaz_type flag = ridaz_boolean_type(e);
  const char* in_t[] = {"T"};
  ridaz_fluent c = ridaz_fluent_new(e, "c", flag, in_t, 1, nullptr, 0);
  EXPECT_EQ(ridaz_user_type_add_fluent(t, c), 0) << slot();
  ridaz_fluent_destroy(c);
  ridaz_type_destroy(flag);
  return t;
}

// A fresh environment and an empty slot per test; handles passed through
// keep() are released, newest first, before the environment. Expressions are
// the environment's own and are never released.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ridaz_reset_error_message();
    env = ridaz_env_new();
    ASSERT_FALSE(ridaz_env_is_error(env));
  }

  void TearDown() override {
    for (auto it = cleanups_.rbegin(); it != cleanups_.rend(); ++it) (*it)();
    cleanups_.clear();
    ridaz_env_destroy(env);
    ridaz_reset_error_message();
  }

  template <typename Handle>
  Handle keep(Handle h) {
    cleanups_.push_back([h] { release(h); });
    return h;
  }

  // Common building blocks, all kept.
  ridaz_type boolean() { return keep(ridaz_boolean_type(env)); }
  ridaz_type integer() { return keep(ridaz_integer_type(env)); }
  ridaz_type user_type(const char* name) { return keep(ridaz_user_type_new(env, name)); }
  ridaz_param param(const char* name, ridaz_type type) {
    return keep(ridaz_parameter_new(name, type));
  }
  ridaz_fluent fluent(const char* name, ridaz_type type, std::vector<ridaz_param> params = {}) {
    return keep(ridaz_fluent_new(env, name, type, nullptr, 0, params.data(),
                                 static_cast<int>(params.size())));
  }
  ridaz_instance instance(const char* name, ridaz_type type) {
    return keep(ridaz_instance_new(env, name, type));
  }
  ridaz_expr integer_constant(long v) { return ridaz_expr_make_integer_constant(env, v); }
  ridaz_expr ref(ridaz_fluent f, std::vector<ridaz_expr> args = {}) {
    return ridaz_expr_make_fluent_reference(env, f, args.data(),
                                            static_cast<unsigned int>(args.size()));
  }
  ridaz_expr ref(ridaz_instance i) { return ridaz_expr_make_instance_reference(env, i); }
  ridaz_expr ref(ridaz_param p) { return ridaz_expr_make_parameter_reference(env, p); }

  // A problem of tests/data/api, kept.
  ridaz_problem parse(const std::string& name) {
    return keep(ridaz_parse_anml(env, data_file(name).c_str()));
  }
  // The problem's action of that name, kept; the error handle when absent.
  ridaz_action action_named(ridaz_problem problem, const std::string& name) {
    ridaz_action_iter it = keep(ridaz_problem_get_actions(problem));
    for (ridaz_action a = ridaz_action_iter_next(it); !ridaz_action_is_error(a);
         a = ridaz_action_iter_next(it)) {
      if (name == ridaz_action_get_name(keep(a))) return a;
    }
    return ridaz_action{nullptr};
  }
  // The problem's instance of that name, kept; the error handle when absent.
  ridaz_instance instance_named(ridaz_problem problem, const std::string& name) {
    ridaz_instance_iter it = keep(ridaz_problem_get_instances(problem));
    for (ridaz_instance i = ridaz_instance_iter_next(it); !ridaz_instance_is_error(i);
         i = ridaz_instance_iter_next(it)) {
      if (name == ridaz_instance_get_name(keep(i))) return i;
    }
    return ridaz_instance{nullptr};
  }

  ridaz_env env{nullptr};

 private:
  std::vector<std::function<void()>> cleanups_;
};

// An ApiTest with a directory of its own under /tmp for the files a test
// writes, removed with all it holds after the test.
class ScratchDirTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    char pattern[] = "/tmp/ridaz_api_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    ApiTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }

  std::string dir;
};

}  // namespace ridaz_api_test
