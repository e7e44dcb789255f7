#ifndef RIDAZ_PARSERS_PDDL_PARSER_HPP
#define RIDAZ_PARSERS_PDDL_PARSER_HPP

// The PDDL front end: reads a domain and a problem (one stream, see
// ConcatIfStream) into a raw problem, resolves its names and completes the
// initial state with false for every ground boolean fluent it leaves unset.

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "parsers/parse_value_arena.hpp"
#include "parsers/parser_stacks.hpp"
#include "parsers/zero_divisor_check.hpp"

namespace ridaz {

namespace model {
class ProblemInstanceImpl;
}  // namespace model

class PddlParser : public EnvObject {
 public:
  explicit PddlParser(Environment& env);
  ~PddlParser() override;
  PddlParser(const PddlParser&) = delete;
  PddlParser& operator=(const PddlParser&) = delete;

  // Reads the whole stream and returns the finished problem.
  std::shared_ptr<model::ProblemInstanceImpl> parse(std::istream& stream);

  // For the grammar's actions.
  std::shared_ptr<model::ProblemInstanceImpl> result() const { return problem_; }
  void reset();
  // ParserError with the message and, while a scanner is set, " at line "
  // and its line.
  [[noreturn]] void raise_error(const std::string& message);
  // Refuses a division whose divisor folds to zero, naming the line.
  void check_divisor(Node* divisor);
  [[noreturn]] void handle_error(const std::string& message);
  // The assignments that a condition-shaped expression stands for: a name is
  // set true, its negation false, an equality on a name sets it to the other
  // side, a conjunction gives the effects of its operands and a time
  // specifier those of its body under the same interval. Anything else is
  // "Found a malformed effect".
  std::vector<Node*> condition_to_effect(Node* expression);
  // The constant of a number literal ("12" or "1.25"). Problem files repeat
  // a few literals thousands of times; each distinct text is read once.
  Node* number(const std::string& text);

  // Storage of the parse in flight: the grammar's heap values and stacks.
  ParseValueArena& values() { return values_; }
  ParserStacks& stacks() { return stacks_; }

 private:
  std::shared_ptr<model::ProblemInstanceImpl> complete_initial_state(
      const std::shared_ptr<model::ProblemInstanceImpl>& resolved);

  void* scanner_ = nullptr;
  std::unordered_map<std::string, Node*> numbers_;
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  ParseValueArena values_;
  ParserStacks stacks_;
  ZeroDivisorCheck divisors_{env};
};

}  // namespace ridaz

#endif
