#ifndef RIDAZ_PLANS_BOUND_HPP
#define RIDAZ_PLANS_BOUND_HPP

namespace ridaz {

// A bound value; strict means "less than" (or "more than" for a lower
// bound) rather than "at most". Used by the temporal network and for the
// duration bounds of durative actions.
template <class T>
struct Bound {
  T value;
  bool strict;
};

}  // namespace ridaz

#endif
