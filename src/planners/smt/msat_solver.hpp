#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "msat/msat.h"
#include "planners/smt/smt_factory.hpp"
#include "planners/smt/smt_solver.hpp"

namespace ridaz {
namespace smt {

class MSatConverter;

// The solver and optimiser over the msat library: one SMT environment per
// solver, formulas converted (and memoised) by the solver's own converter.
class MSatSolver : public SmtOptimizer {
 public:
  MSatSolver(Environment& env, SmtFactory& factory, bool optimization);
  ~MSatSolver() override;
  MSatSolver(MSatSolver const&) = delete;
  MSatSolver& operator=(MSatSolver const&) = delete;

  std::string version() override;
  void add_assertion(Node* formula) override;
  void push() override;
  void pop() override;
  Node* get_value(Node* formula) override;
  SmtResult solve() override;
  SmtResult solve(std::vector<Node*> const& assumptions) override;

  void add_minimization_objective(Node* term) override;
  void add_maximization_objective(Node* term) override;
  void assert_soft(Node* formula, Node* weight, std::string const& id) override;

 private:
  [[noreturn]] void fail() const;
  void check(int status) const {
    if (status != 0) fail();
  }
  Node* implicant(Node* formula);
  void add_objective(Node* term, bool minimize);
  void release();

  SmtFactory& factory_;
  MSatConverter* converter_ = nullptr;
  msat_env msat_env_{nullptr};
  msat_config msat_config_{nullptr};
  std::unordered_map<Node*, Node*> implicants_;
  // The formulas given implicants since each open push: their ties go with
  // the pop, so they must get new ones after it.
  std::vector<std::vector<Node*>> implicant_scopes_;
  std::vector<msat_objective> objectives_;
};

}  // namespace smt
}  // namespace ridaz
