#pragma once

#include <string>
#include <unordered_set>

namespace ridaz {
namespace model {

// The naming rule of the compilers that replace an action by several new
// ones: `base` followed by the decimal value of `counter`, the counter rising
// only while that name was already handed out. One counter serves a whole
// compilation, so names stay short and predictable (move0, move1, pick2);
// names declared by the source problem are not looked at. Returns the name
// as stored in `used`.
const std::string& fresh_action_name(const std::string& base, int& counter,
                                     std::unordered_set<std::string>& used);

}  // namespace model
}  // namespace ridaz
