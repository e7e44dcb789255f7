// The largest plan epsilon a problem allows. The search's and the replay's
// networks do not pass on a rise of a time point up to a hundredth of the
// epsilon (their tolerance), so a duration or an offset of that size or
// less could be lost from the schedule: a plan would show an action of
// duration 2 as lasting 0. Such a value is refused before any search, with
// the limit it breaks.

#include <sstream>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// The shortest positive time seen so far, or none.
struct Shortest {
  bool known = false;
  rational value;

  void see(rational const& t) {
    if (t > rational(0) && (!known || t < value)) {
      known = true;
      value = t;
    }
  }
};

// The constants a duration constraint compares the duration with; a
// constraint that reads the state (duration := f) gives none here, since
// its value is known only when the action opens.
void see_duration_constants(model::ExpressionFactory& f, Node* constraint, Shortest& shortest) {
  if (f.is_and(constraint)) {
    for (Node* part : constraint->children()) see_duration_constants(f, part, shortest);
    return;
  }
  if (constraint->num_children != 2 || !f.is_duration_anchor(constraint->child(0))) return;
  Node* c = constraint->child(1);
  if (f.is_rational_constant(c)) shortest.see(f.get_rational_constant(c));
  if (f.is_integer_constant(c)) shortest.see(rational(f.get_integer_constant(c)));
}

}  // namespace

void FtpPlanner::check_epsilon_against_times() const {
  model::ExpressionFactory& f = env.expression_factory;
  Shortest shortest;
  for (Event const* e : global_start_events_) shortest.see(e->time().offset);
  for (Event const* e : global_end_events_) shortest.see(e->time().offset);
  for (ActionLayout const& layout : layouts_) {
    for (Event const* e : layout.events) shortest.see(e->time().offset);
    for (Node* constraint : layout.duration_constraints) {
      see_duration_constants(f, constraint, shortest);
    }
  }
  for (auto const& bounds : duration_bounds_) {
    shortest.see(bounds.second.first.value);
    shortest.see(bounds.second.second.value);
  }
  if (!shortest.known) return;
  rational const limit = shortest.value * rational(100);
  if (epsilon_ < limit) return;
  std::ostringstream text;
  text << "plan-epsilon must be below " << limit << " here, 100 times the shortest time of the "
       << "problem (" << shortest.value << "): schedules are exact only to a hundredth of it";
  throw InvalidParameterError(text.str());
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
