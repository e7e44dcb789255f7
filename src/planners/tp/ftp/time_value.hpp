#pragma once

// The numbers the planner puts into its networks, in the network's own
// type: the search's double networks take the offsets worked out in double
// when the events were built, the replay's rational networks the exact ones.

#include "core/numbers.hpp"
#include "planners/tp/event.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
T offset_of(EventTime const& time);

template <>
inline double offset_of<double>(EventTime const& time) {
  return time.offset_double;
}

template <>
inline rational offset_of<rational>(EventTime const& time) {
  return time.offset;
}

template <class T>
T as_time(rational const& value);

template <>
inline double as_time<double>(rational const& value) {
  return static_cast<double>(value);
}

template <>
inline rational as_time<rational>(rational const& value) {
  return value;
}

// The separation of two instances ordered without a gap: -0.0 in double,
// equal to 0 in every comparison.
template <class T>
T zero_separation() {
  return -T(0);
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
