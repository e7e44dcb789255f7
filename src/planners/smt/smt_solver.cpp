#include "planners/smt/smt_solver.hpp"

namespace ridaz {
namespace smt {

SmtSolver::~SmtSolver() {}
SmtOptimizer::~SmtOptimizer() {}

}  // namespace smt
}  // namespace ridaz
