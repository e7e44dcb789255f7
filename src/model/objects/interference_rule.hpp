#pragma once

#include <cstdint>

namespace ridaz {
namespace model {

// How a plan of a problem may place two happenings at one instant when one
// of them writes a fluent that the other reads or writes. A problem carries
// its rule from where it was made: the PDDL reader gives PDDL 2.1's, so that
// tools that check plans by that standard accept the planners' plans; ANML
// and problems built through the interfaces keep the library's own. Every
// compiler hands its source's rule on to its result.
enum class InterferenceRule : std::uint8_t {
  // The conditions of an instant are read before its effects: a condition
  // may hold at the instant another happening changes its fluent. The
  // library's validator checks plans by this rule.
  kConditionsFirst,
  // PDDL 2.1's: interfering happenings lie at least "plan-epsilon" apart.
  kEpsilonApart,
};

}  // namespace model
}  // namespace ridaz
