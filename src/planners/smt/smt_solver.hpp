#pragma once

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/env_object.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

// Every failure the SMT library reports, and the converter's refusals.
RIDAZ_DECLARE_ERROR(SmtSolverError);

namespace smt {

enum SmtResult : int { SAT = 0, UNSAT = 1, UNKNOWN = 2 };

// The solver interface of the SMT planner over the formulas of an SmtFactory.
class SmtSolver : public EnvObject {
 public:
  explicit SmtSolver(Environment& env) : EnvObject(env) {}
  ~SmtSolver() override;

  virtual std::string version() = 0;
  virtual void add_assertion(Node* formula) = 0;
  virtual void push() = 0;
  virtual void pop() = 0;
  // The value of a formula in the model of the last satisfiable answer, as a
  // constant of the factory: true, false or a rational constant.
  virtual Node* get_value(Node* formula) = 0;
  virtual SmtResult solve() = 0;
  virtual SmtResult solve(std::vector<Node*> const& assumptions) = 0;
};

// Objectives are ranked lexicographically in the order added. Soft formulas
// given one id form a group whose violated weights sum up in the real
// variable named by the id.
class SmtOptimizer : public SmtSolver {
 public:
  explicit SmtOptimizer(Environment& env) : SmtSolver(env) {}
  ~SmtOptimizer() override;

  virtual void add_minimization_objective(Node* term) = 0;
  virtual void add_maximization_objective(Node* term) = 0;
  virtual void assert_soft(Node* formula, Node* weight, std::string const& id) = 0;
};

}  // namespace smt
}  // namespace ridaz
