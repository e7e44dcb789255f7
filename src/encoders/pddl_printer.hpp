#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "model/contains.hpp"

namespace ridaz {

class Environment;
class Node;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// Writes a problem as a PDDL 2.1 domain text and problem text. The problem
// is first compiled into what PDDL 2.1 can carry (flat, no intermediate time
// points, no sets); continuous change and processes are refused. The texts
// list types flat and carry no constants, metric or simulated effects; every
// action is a durative action. Failures are InternalError; a text that fails
// midway keeps what was written on the stream.
class PddlPrinter {
 public:
  PddlPrinter(std::shared_ptr<model::ProblemInstanceImpl> problem, std::string domain_name,
              std::string problem_name);
  ~PddlPrinter();
  PddlPrinter(PddlPrinter const&) = delete;
  PddlPrinter& operator=(PddlPrinter const&) = delete;

  void print_domain(std::ostream& os);
  void print_problem(std::ostream& os);

 private:
  void check_forbidden_kinds(Node* expression) const;
  void print_action(std::ostream& os, model::ActionImpl const& action) const;

  Environment& env_;
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  std::string domain_name_;
  std::string problem_name_;
  // Kinds that PDDL 2.1 cannot carry, searched for before writing anything.
  model::CheckContainsWalker contains_;
  model::CheckContainsWalker unresolved_;
  model::CheckContainsWalker in_assign_;
  model::CheckContainsWalker dot_;
};

}  // namespace ridaz
