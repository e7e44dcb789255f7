#pragma once

// One occurrence of an event: the event and the instance number that the
// state handed out when the occurrence was planned. The key of the time
// points of the temporal planners' networks and the entry of todo lists and
// paths.

#include <utility>

#include "plans/temporal_network.hpp"

namespace ridaz {
namespace tp {

class Event;

using EventInstance = std::pair<Event*, unsigned long>;

// The address mixed with the number by the library's one mixing step, as
// the networks hash their pair keys.
using EventInstanceHash = TNKeyHash;

}  // namespace tp
}  // namespace ridaz
