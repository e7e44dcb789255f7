#pragma once

namespace ridaz {

// The library's version text; static, never to be freed.
const char* ridaz_version_string();

}  // namespace ridaz
