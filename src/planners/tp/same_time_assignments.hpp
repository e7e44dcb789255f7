#pragma once

#include <memory>

namespace ridaz {

class Environment;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// Two assignments to one fluent at one time make every plan in which they
// happen invalid. The temporal planners would otherwise apply them in some
// order (and the relaxations refuse them, under a compiled action's name),
// so a problem that writes such a pair is refused as it is written: two
// timed effects of the problem, or two effects of one action, at the same
// point (the same time node) on the same fluent application, written out or
// inside quantified blocks. The text names the written action, or the
// timed effects, and the two statements.
// Pairs that only a grounding makes (b(x) and b(y) with x = y) are left to
// the grounder, which drops such combinations.
void refuse_same_time_assignments(Environment& env,
                                  std::shared_ptr<model::ProblemInstanceImpl> const& problem);

}  // namespace ridaz
