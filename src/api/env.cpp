// Environment, options, warnings and logging.

#include <memory>
#include <string>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "api/live_environments.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"

using namespace ridaz::api;

namespace {

// Every setter converts the environment, then the name, then the value, and
// stores nothing unless all three succeed.
template <typename Value>
int set_option(ridaz_env env, const char* name, const Value& value) {
  return guard([&] {
    ridaz::Environment& e = TO_CXX_PTR(env);
    e.configuration.set_value(text(name, "name"), value);
    return 0;
  });
}

}  // namespace

extern "C" {

ridaz_env ridaz_env_new(void) {
  return guard([] {
    // Not make_shared: the list of live environments keeps weak references,
    // which would hold a released environment's whole block until pruned.
    std::shared_ptr<ridaz::Environment> env(new ridaz::Environment());
    LiveEnvironments::add(env);
    return ridaz_env{new EnvRecord(std::move(env))};
  });
}

// Releases this handle's share only: the environment itself goes with the
// last handle made in it.
int ridaz_env_destroy(ridaz_env env) {
  return guard([&] {
    delete static_cast<EnvRecord*>(env.repr);
    return 0;
  });
}

int ridaz_set_logging_level(int level) {
  ridaz::Log::enable(level);
  return 0;
}

int ridaz_env_set_boolean_option(ridaz_env env, const char* name, int value) {
  return set_option(env, name, value != 0);
}

int ridaz_env_set_integer_option(ridaz_env env, const char* name, int value) {
  return set_option(env, name, static_cast<long>(value));
}

int ridaz_env_set_float_option(ridaz_env env, const char* name, float value) {
  return set_option(env, name, static_cast<double>(value));
}

int ridaz_env_set_string_option(ridaz_env env, const char* name, const char* value) {
  return guard([&] {
    ridaz::Environment& e = TO_CXX_PTR(env);
    const std::string option = text(name, "name");
    e.configuration.set_value(option, text(value, "value"));
    return 0;
  });
}

int ridaz_env_set_vector_string_option(ridaz_env env, const char* name, const char** values,
                                       int count) {
  return guard([&] {
    const std::vector<std::string> list = texts(values, count, "values");
    ridaz::Environment& e = TO_CXX_PTR(env);
    e.configuration.set_value(text(name, "name"), list);
    return 0;
  });
}

int ridaz_env_get_warnings_num(ridaz_env env) {
  return guard([&] { return static_cast<int>(TO_CXX_PTR(env).warning_manager.count()); });
}

const char* ridaz_env_get_warning(ridaz_env env, unsigned int index) {
  return guard([&] {
    const std::vector<std::string>& warnings = TO_CXX_PTR(env).warning_manager.warnings();
    if (index >= warnings.size()) range_error(index, warnings.size());
    return warnings[index].c_str();
  });
}

}  // extern "C"
