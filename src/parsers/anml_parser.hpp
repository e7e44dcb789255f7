#ifndef RIDAZ_PARSERS_ANML_PARSER_HPP
#define RIDAZ_PARSERS_ANML_PARSER_HPP

// The ANML front end: scans and parses a text into a raw problem through the
// grammar's actions, completes the action-cost metric and returns the
// problem that name resolution makes of it.

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "parsers/declared_types.hpp"
#include "parsers/parse_value_arena.hpp"
#include "parsers/parser_stacks.hpp"
#include "parsers/written_order.hpp"
#include "parsers/zero_divisor_check.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
class ProblemInstanceImpl;
}  // namespace model

class AnmlParser : public EnvObject {
 public:
  using CostTable = std::unordered_map<std::shared_ptr<model::ActionImpl>, Node*>;

  explicit AnmlParser(Environment& env);
  ~AnmlParser() override;
  AnmlParser(const AnmlParser&) = delete;
  AnmlParser& operator=(const AnmlParser&) = delete;

  // Parses the whole stream and returns the resolved problem.
  std::shared_ptr<model::ProblemInstanceImpl> parse(std::istream& in);

  // For the grammar's actions.
  std::shared_ptr<model::ProblemInstanceImpl> result() const { return problem_; }
  CostTable& costs() { return costs_; }
  void do_minimize_cost() { minimize_cost_ = true; }
  void set_default_cost(Node* cost) { default_cost_ = cost; }
  [[noreturn]] void handle_error(const std::string& message);
  // ParserError with the message and, while a scanner is set, " at line "
  // and its line.
  [[noreturn]] void raise_error(const std::string& message);
  // Refuses a division whose divisor folds to zero, naming the line.
  void check_divisor(Node* divisor);
  void reset();

  // The order the text wrote each body and the problem's statements in.
  WrittenOrder& written_order() { return written_; }

  // The user types this reading gave declarations to.
  DeclaredTypes& declared_types() { return declared_; }

  // Storage of the parse in flight: the grammar's heap values and stacks.
  ParseValueArena& values() { return values_; }
  ParserStacks& stacks() { return stacks_; }

 private:
  // The parse and name resolution of `problem`, the raw problem in flight.
  std::shared_ptr<model::ProblemInstanceImpl> read(
      std::istream& in, const std::shared_ptr<model::ProblemInstanceImpl>& problem);
  void complete_cost_metric();

  void* scanner_ = nullptr;
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  bool minimize_cost_ = false;
  CostTable costs_;
  Node* default_cost_ = nullptr;
  ParseValueArena values_;
  ParserStacks stacks_;
  ZeroDivisorCheck divisors_{env};
  WrittenOrder written_;
  DeclaredTypes declared_;
};

}  // namespace ridaz

#endif
