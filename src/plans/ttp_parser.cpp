#include "plans/ttp_parser.hpp"

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/character_text.hpp"
#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "plans/time_triggered_plan.hpp"
#include "plans/ttp_line_scanner.hpp"

namespace ridaz {
namespace {

// Numbers in plan files are decimal. The number reader takes a leading 0 as
// the mark of an octal integer, so leading zeros go first (a single 0 is
// kept): "010" is ten and "08/3" eight thirds. Digits after a "." are read
// as decimals already and stay as they are.
std::string decimal_text(std::string_view number) {
  auto strip = [](std::string_view digits) {
    std::size_t zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == '0') ++zeros;
    return digits.substr(zeros);
  };
  std::size_t sep = number.find_first_of("./");
  std::string text(strip(number.substr(0, sep)));
  if (sep != std::string_view::npos) {
    text += number[sep];
    std::string_view rest = number.substr(sep + 1);
    text += number[sep] == '/' ? strip(rest) : rest;
  }
  return text;
}

[[noreturn]] void reject(std::string const& message, unsigned long line) {
  ParserError error(message);
  error << line;
  throw error;
}

// A line that is no step: what it needed where, and what it had there.
[[noreturn]] void reject_syntax(std::string const& text, unsigned long line,
                                TTPLineError const& error) {
  std::ostringstream message;
  if (error.negative != nullptr) {
    message << "Negative " << error.negative << " at line " << line << ", column "
            << error.column << ": a step's " << error.negative << " is never below 0";
  } else {
    message << "Expected " << error.expected << " at line " << line << ", column "
            << error.column << ", found "
            << (error.column > text.size() ? std::string("the end of the line")
                                           : character_text(text[error.column - 1]));
  }
  throw ParserError(message.str());
}

// A number the line's syntax admits but that names no value (a zero
// denominator) is refused like any other malformed line. The number is not
// quoted: the line allows it to be megabytes long.
rational read_number(std::string_view number, unsigned long line) {
  std::string const text = decimal_text(number);
  std::size_t const slash = text.find('/');
  if (slash != std::string::npos && text.find_first_not_of('0', slash + 1) == std::string::npos) {
    reject("Number not correct at line ", line);
  }
  return rational_from_string(text);
}

// Integer arguments are 32-bit; a longer one is refused with its line.
integer read_integer(std::string_view digits, unsigned long line) {
  int value = 0;
  auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    reject("Number not correct at line ", line);
  }
  return integer(value);
}

std::shared_ptr<model::ActionImpl> find_action(model::ProblemInstanceImpl const& problem,
                                               std::string const& name) {
  auto own = problem.actions.find(name);
  if (own != problem.actions.end()) return own->second;
  for (auto const& entry : problem.user_types) {
    auto found = entry.second->actions.find(name);
    if (found != entry.second->actions.end()) return found->second;
  }
  return nullptr;
}

}  // namespace

TTPParser::TTPParser(Environment& env, std::shared_ptr<model::ProblemInstanceImpl>& problem)
    : EnvObject(env), problem_(problem) {}

TTPParser::~TTPParser() = default;

std::shared_ptr<TimeTriggeredPlan> TTPParser::parse(std::istream& in) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  model::ExpressionFactory& factory = env.expression_factory;
  auto const& instances = problem_->all_instances();
  std::string line;
  unsigned long number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (TTPLineScanner::is_blank_or_comment(line)) continue;
    TTPStepLine step;
    TTPLineError error;
    if (!TTPLineScanner::scan_step(line, step, &error)) reject_syntax(line, number, error);

    rational start = read_number(step.start, number);

    std::shared_ptr<model::InstanceImpl> instance;
    if (!step.instance.empty()) {
      auto found = instances.find(std::string(step.instance));
      if (found == instances.end()) reject("Object not found at line ", number);
      instance = found->second;
    }

    auto action = find_action(*problem_, std::string(step.action));
    if (!action) reject("Action not found at line ", number);

    // The arguments are read one after another from "," and the list; a
    // piece that is no argument stops the reading with text left over.
    std::vector<Node*> arguments;
    if (!step.arguments.empty()) {
      std::string rest = "," + std::string(step.arguments);
      std::string_view left(rest);
      TTPArgument arg;
      while (TTPLineScanner::scan_argument(left, arg)) {
        if (!arg.number.empty() && !arg.fraction.empty()) {
          rational value = read_number(arg.number, number);
          arguments.push_back(factory.make_rational_constant(value));
        } else if (!arg.number.empty()) {
          arguments.push_back(factory.make_integer_constant(read_integer(arg.number, number)));
        } else if (arg.is_true || arg.is_false) {
          arguments.push_back(factory.make_boolean_constant(arg.is_true));
        } else {
          std::string name(arg.name);
          auto found = instances.find(name);
          if (found == instances.end()) reject("Parameter not correct: " + name + " at line ", number);
          arguments.push_back(factory.make_instance_reference(found->second));
        }
        left.remove_prefix(arg.length);
      }
      if (!left.empty()) reject("Action parameters not correct at line ", number);
    }
    if (arguments.size() != action->parameters().size())
      reject("Wrong number of parameters at line ", number);

    // A step written without a duration is one without a duration, as the
    // plan text prints it.
    if (step.duration.empty()) {
      plan->add_step(
          std::make_shared<TimeTriggeredStep>(start, action, arguments, nullptr, instance));
      continue;
    }
    rational duration = read_number(step.duration, number);
    plan->add_step(std::make_shared<TimeTriggeredStep>(start, action, arguments, duration,
                                                       nullptr, instance));
  }
  return plan;
}

}  // namespace ridaz
