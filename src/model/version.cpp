/*
 * Keeps the version text in one constant array and returns its address.
 */
#include "model/version.hpp"

namespace ridaz {

namespace {
constexpr char kVersion[] = "Ridaz v0.0.1";
}

const char* ridaz_version_string() { return kVersion; }

}  // namespace ridaz
