#pragma once

// Small random temporal ANML problems, the same text for the same seed on
// every platform (the draws are the generator's own, not the standard
// library's distributions). Every problem is small enough that every
// planner ends on it quickly, with a plan or without: one to three actions
// of a few statements, each run at most once, short durations, times
// below 15.

#include <cstdint>
#include <string>

namespace ridaz_api_test {

// The problem of `seed`: a few boolean fluents and a goal fluent, sometimes
// a bounded integer fluent, a constant given for some of its arguments, a
// fluent over places, integers that one action sets and another copies, or
// a length that one action sets and another lasts; actions whose conditions
// and effects fall at their start and end, inside them, before the start,
// over intervals open at the start, one to three durations after the end, at
// bare times and without a time, some of them inside a `forall` over the
// places, the block or one of its statements now and then inside another;
// the problem's own timed effects, effects at its end, contains windows
// (some open at 0) and timed conditions that may lie after the last step;
// durations written as numbers, fractions, sums or a declared constant, 0,
// left unstated or read from a fluent, a step that may be 0 long writing one
// fluent at both ends; time points written with offsets that add up to 0.
std::string generated_problem(std::uint32_t seed);

}  // namespace ridaz_api_test
