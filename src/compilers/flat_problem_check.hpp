#pragma once

namespace ridaz {
namespace model {

class ProblemInstanceImpl;

// Refuses, with InternalError and the compiler's own `message`, a problem
// one of whose user types still declares actions, nested user types or
// fluents (constants and set types may stay in a flat user type). The types
// are tested in name order.
void require_flat_problem(const ProblemInstanceImpl& problem, const char* message);

}  // namespace model
}  // namespace ridaz
