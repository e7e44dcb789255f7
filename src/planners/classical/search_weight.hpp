#pragma once

namespace ridaz {

class Configuration;

// The option "weight": searches rank a state by w * estimate + (1 - w) * g.
// Every search reads it through here (through Heuristic::weight(): FTP,
// ZOvezud and the learned heuristic), with one bound. A value that is not a
// number from 0 to 1 is refused with InvalidParameterError naming it: NaN
// ranks no state before another and an infinite weight ranks every state
// alike, so the search need not end, and a negative one rewards the
// longest paths and the worst estimates.
double search_weight(const Configuration& configuration);

}  // namespace ridaz
