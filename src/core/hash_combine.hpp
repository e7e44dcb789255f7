#pragma once

#include <cstdint>

namespace ridaz {

// The one mixing step shared by node hashing, node-tuple hashing, label-pair
// hashing and the model factory's interning keys. The same arithmetic must be
// used everywhere so that equal keys hash alike wherever they are built.
inline void hash_combine(std::uint64_t& h, std::uint64_t v) noexcept {
  h ^= v + 0x9e3779b9ULL + (h << 6) + (h >> 2);
}

}  // namespace ridaz
