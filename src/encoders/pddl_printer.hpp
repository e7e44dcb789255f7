#pragma once

#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace ridaz {

class Environment;
class Node;

namespace model {
class ActionImpl;
class ProblemInstanceImpl;
}  // namespace model

// Writes a problem as a PDDL 2.1 domain text and problem text. The problem
// is first compiled into what PDDL 2.1 can carry (flat, no intermediate time
// points, no sets); continuous change and processes are refused. The texts
// list types flat and carry no metric or simulated effects; every action is a
// durative action. The objects that actions name are the domain's constants
// (a PDDL domain can name no other), the rest the problem's objects. Names
// are written as the model holds them, so that the library's plans name the
// written actions; the PDDL front end reads each action and parameter name
// back with its own prefix added, as it reads any PDDL text.
// Failures are InternalError; a text that fails midway keeps what was
// written on the stream.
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
  void print_action(std::ostream& os, model::ActionImpl const& action) const;
  // The names of the instances that the actions' expressions name.
  std::set<std::string> constant_names() const;
  // The section `keyword` over the instances whose membership in `constants`
  // is `named`, in name order; nothing when there are none.
  void print_instances(std::ostream& os, char const* keyword,
                       std::set<std::string> const& constants, bool named) const;

  Environment& env_;
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  std::string domain_name_;
  std::string problem_name_;
};

}  // namespace ridaz
