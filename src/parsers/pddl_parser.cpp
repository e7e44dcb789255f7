/*
 * Turns a PDDL text into a finished problem. parse() runs the generated scanner and parser, whose
 * actions call back into this object to convert effects, share number constants and report errors,
 * while a raw problem is filled. Names are then resolved, and the completion adds a false fact for
 * each ground fluent the resolver's result leaves unset at the start. The scanner pointer, raw
 * problem, literal cache and divisor check are shared by these steps and last for one parse; a
 * guard ends them on return and on a throw alike.
 */
#include "parsers/pddl_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <new>
#include <utility>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "parsers/decimal_number.hpp"
#include "parsers/name_resolver.hpp"
#include "parsers/pddl_grammar.hpp"

namespace ridaz {

namespace {

// Ends a parse whatever way it leaves: the scanner goes, and with it every
// value and stack the generated parser still held, and the raw problem.
class ParseGuard {
 public:
  explicit ParseGuard(PddlParser& parser, void*& scanner) noexcept
      : parser_(parser), scanner_(scanner) {}
  ParseGuard(const ParseGuard&) = delete;
  ParseGuard& operator=(const ParseGuard&) = delete;
  // Runs on a normal return and while an exception unwinds. The scanner pointer is set to null
  // after its destruction, so a later raise_error adds no line number instead of asking a dead
  // scanner for one.
  ~ParseGuard() {
    if (scanner_ != nullptr) ridaz_pddl_parser_lex_destroy(scanner_);
    scanner_ = nullptr;
    parser_.values().clear();
    parser_.stacks().clear();
    parser_.reset();
  }

 private:
  PddlParser& parser_;
  // A reference to the parser's own pointer, because the guard is built before the scanner exists:
  // a copy would stay null and the scanner would leak.
  void*& scanner_;
};

// Copies the mapped values in the map's iteration order. Nothing is sorted here, so the order is
// whatever the map itself keeps. Value cannot be deduced from the argument, which is why callers
// spell out both types.
template <class Map, class Value>
std::vector<Value> in_name_order(const Map& map) {
  std::vector<Value> result;
  result.reserve(map.size());
  for (const auto& entry : map) result.push_back(entry.second);
  return result;
}

}  // namespace

PddlParser::PddlParser(Environment& env) : EnvObject(env) {}

PddlParser::~PddlParser() = default;

std::shared_ptr<model::ProblemInstanceImpl> PddlParser::parse(std::istream& stream) {
  reset();
  problem_ = std::make_shared<model::ProblemInstanceImpl>(env);

  // Stands before the scanner's creation so that a failure there also clears the raw problem.
  ParseGuard guard(*this, scanner_);
  if (ridaz_pddl_parser_lex_init(&scanner_) != 0) {
    // Keeps the guard from destroying a scanner that was not set up.
    scanner_ = nullptr;
    throw std::bad_alloc();
  }
  ridaz_pddl_parser_set_extra(&stream, scanner_);
  ridaz_pddl_parser_parse(scanner_, this);

  auto resolved = NameResolver(env)(problem_);
  // Drops the parser's hold on the raw problem and its caches before the completion builds the
  // final one; from here on only `resolved` is needed.
  reset();
  return complete_initial_state(resolved);
}

std::shared_ptr<model::ProblemInstanceImpl> PddlParser::complete_initial_state(
    const std::shared_ptr<model::ProblemInstanceImpl>& resolved) {
  model::ExpressionFactory& ef = env.expression_factory;
  auto actions = in_name_order<decltype(resolved->actions),
                               std::shared_ptr<model::ActionImpl>>(resolved->actions);
  auto fluents = in_name_order<decltype(resolved->fluents),
                               std::shared_ptr<model::FluentImpl>>(resolved->fluents);
  auto constants = in_name_order<decltype(resolved->constants),
                                 std::shared_ptr<model::ConstantImpl>>(resolved->constants);
  auto instances = in_name_order<std::decay_t<decltype(resolved->all_instances())>,
                                 std::shared_ptr<model::InstanceImpl>>(resolved->all_instances());
  auto user_types = in_name_order<decltype(resolved->user_types),
                                  std::shared_ptr<model::UserTypeImpl>>(resolved->user_types);
  std::vector<Node*> expressions(resolved->expressions.begin(), resolved->expressions.end());

  // Only values at the start count: a fluent set only later, by a timed
  // fact, is still false at the start. Numeric fluents get no default. The
  // fluents set are marked by node id: a flat array instead of a hash set,
  // since the completion visits every ground fluent of the problem.
  Node* start = ef.make_point_interval(ef.make_start_anchor());
  std::vector<Node*> set_at_start;
  std::uint64_t max_id = 0;
  for (Node* e : expressions) {
    // The interval is compared by pointer, which counts on the factory returning the existing node
    // when an equal one is made again.
    if (ef.is_temporal_expression(e) && e->child(0) == start && ef.is_assign(e->child(1))) {
      set_at_start.push_back(e->child(1)->child(0));
      max_id = std::max(max_id, set_at_start.back()->id);
    }
  }
  // One flag per id up to the largest one set: ids 4 and 9 give ten flags. With nothing set the
  // array is empty.
  std::vector<bool> is_set(set_at_start.empty() ? 0 : max_id + 1, false);
  for (Node* f : set_at_start) is_set[f->id] = true;
  // Creation order decides the order of the new facts, so they are made in
  // the order of their fluent references rather than in enumeration order.
  // The ids are sorted beside their nodes, so that the sort reads no node.
  std::vector<std::pair<std::uint64_t, Node*>> missing;
  for (Node* f : resolved->ground_fluents_in_order(true)) {
    // An id past the end of the array belongs to a fluent that was not set, so the bound is tested
    // before the flag is read.
    if (f->id >= is_set.size() || !is_set[f->id]) missing.emplace_back(std::uint64_t{f->id}, f);
  }
  std::sort(missing.begin(), missing.end());
  Node* no = ef.make_boolean_constant(false);
  expressions.reserve(expressions.size() + missing.size());
  for (const auto& entry : missing) {
    expressions.push_back(ef.make_temporal_expression(start, ef.make_assign(entry.second, no)));
  }
  return env.model_factory->make_problem_instance(actions, fluents, constants, instances,
                                                  user_types, expressions, {}, {},
                                                  model::InterferenceRule::kEpsilonApart);
}

// Conjunctions are unfolded on an explicit stack, so their nesting uses no call depth. The last
// operand is popped first: a conjunction of p and q gives the effect of q, then that of p. An
// error throws away the effects gathered so far.
std::vector<Node*> PddlParser::condition_to_effect(Node* expression) {
  model::ExpressionFactory& ef = env.expression_factory;
  std::vector<Node*> result;
  std::vector<Node*> work{expression};
  // An unresolved symbol counts as a name too, since this can run before name resolution.
  auto is_name = [&ef](Node* n) { return ef.is_fluent_reference(n) || ef.is_unresolved_symbol(n); };
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    if (ef.is_and(n)) {
      for (Node* operand : n->children()) work.push_back(operand);
    } else if (ef.is_temporal_expression(n)) {
      // The body is converted on its own so that each of its effects gets the interval: a
      // conjunction of two names at the start becomes two timed assignments, not one timed
      // conjunction.
      for (Node* effect : condition_to_effect(n->child(1))) {
        result.push_back(ef.make_temporal_expression(n->child(0), effect));
      }
    } else if (ef.is_not(n)) {
      // Only a name can be negated; a negated conjunction does not say which operand becomes
      // false.
      if (!is_name(n->child(0))) raise_error("Found a malformed effect");
      result.push_back(ef.make_assign(n->child(0), ef.make_boolean_constant(false)));
    } else if (ef.is_equals(n)) {
      if (!is_name(n->child(0))) raise_error("Found a malformed effect");
      result.push_back(ef.make_assign(n->child(0), n->child(1)));
    } else if (is_name(n)) {
      result.push_back(ef.make_assign(n, ef.make_boolean_constant(true)));
    } else {
      raise_error("Found a malformed effect");
    }
  }
  return result;
}

// The cache is keyed by the text and not by the value, so "1.5" and "1.50" are each converted
// once. A literal without a point is read as an integer.
Node* PddlParser::number(const std::string& text) {
  auto known = numbers_.find(text);
  if (known != numbers_.end()) return known->second;
  model::ExpressionFactory& ef = env.expression_factory;
  Node* n = text.find('.') == std::string::npos
                ? ef.make_rational_constant(rational(decimal_integer(text)))
                : ef.make_rational_constant(decimal_rational(text));
  numbers_.emplace(text, n);
  return n;
}

// Forgets what belongs to one text. It leaves the scanner, the value arena and the stacks alone;
// those are released by the guard once the generated parser has finished.
void PddlParser::reset() {
  problem_.reset();
  divisors_.clear();
  numbers_.clear();
}

void PddlParser::handle_error(const std::string& message) { raise_error(message); }

void PddlParser::check_divisor(Node* divisor) {
  if (divisors_.is_zero(divisor)) raise_error("Division by zero");
}

void PddlParser::raise_error(const std::string& message) {
  ParserError error(message);
  if (scanner_ != nullptr) error << " at line " << ridaz_pddl_parser_get_lineno(scanner_);
  throw error;
}

}  // namespace ridaz
