#pragma once

#include <string>
#include <unordered_set>

namespace ridaz {
namespace model {

class ProblemInstanceImpl;

// The naming rule of the compilers that replace an action by several new
// ones: `base` followed by the decimal value of `counter`, the counter rising
// only while that name was already handed out. One counter serves a whole
// compilation, so names stay short and predictable (move0, move1, pick2).
// Only the names in `used` are avoided: a compiler seeds it with
// `problem_names` of its source, so that no new name clashes with one the
// problem declares. Returns the name as stored in `used`.
const std::string& fresh_action_name(const std::string& base, int& counter,
                                     std::unordered_set<std::string>& used);

// `base` itself when it is not in `used`, else the first of base_1, base_2,
// ... that is not; the name is added to `used` and returned as stored there.
// The rule of the names a compiler makes for new fluents and types, which
// keep their plain form unless the problem already declares it.
const std::string& fresh_name(const std::string& base, std::unordered_set<std::string>& used);

// Every name declared at the top of `problem`: its actions, user types,
// fluents, constants, instances and labels, which share one namespace.
std::unordered_set<std::string> problem_names(const ProblemInstanceImpl& problem);

}  // namespace model
}  // namespace ridaz
