#include "parsers/pddl_parser.hpp"

#include <algorithm>
#include <istream>
#include <new>
#include <unordered_set>

#include "core/errors.hpp"
#include "model/action.hpp"
#include "model/constant.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/fluent.hpp"
#include "model/instance.hpp"
#include "model/model_factory.hpp"
#include "model/problem_instance.hpp"
#include "model/user_type.hpp"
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
  ~ParseGuard() {
    if (scanner_ != nullptr) ridaz_pddl_parser_lex_destroy(scanner_);
    scanner_ = nullptr;
    parser_.values().clear();
    parser_.stacks().clear();
    parser_.reset();
  }

 private:
  PddlParser& parser_;
  void*& scanner_;
};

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

  ParseGuard guard(*this, scanner_);
  if (ridaz_pddl_parser_lex_init(&scanner_) != 0) {
    scanner_ = nullptr;
    throw std::bad_alloc();
  }
  ridaz_pddl_parser_set_extra(&stream, scanner_);
  ridaz_pddl_parser_parse(scanner_, this);

  auto resolved = NameResolver(env)(problem_);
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
  // fact, is still false at the start. Numeric fluents get no default.
  Node* start = ef.make_point_interval(ef.make_start_anchor());
  std::unordered_set<Node*> set_at_start;
  for (Node* e : expressions) {
    if (ef.is_temporal_expression(e) && e->child(0) == start && ef.is_assign(e->child(1))) {
      set_at_start.insert(e->child(1)->child(0));
    }
  }
  // Creation order decides the order of the new facts, so they are made in
  // the order of their fluent references rather than in hash order.
  std::unordered_set<Node*> ground = resolved->all_ground_fluents(true);
  std::vector<Node*> missing;
  for (Node* f : ground) {
    if (set_at_start.count(f) == 0) missing.push_back(f);
  }
  std::sort(missing.begin(), missing.end(), [](Node* a, Node* b) { return a->id < b->id; });
  Node* no = ef.make_boolean_constant(false);
  for (Node* f : missing) {
    expressions.push_back(ef.make_temporal_expression(start, ef.make_assign(f, no)));
  }
  return env.model_factory->make_problem_instance(actions, fluents, constants, instances,
                                                  user_types, expressions, {}, {});
}

std::vector<Node*> PddlParser::condition_to_effect(Node* expression) {
  model::ExpressionFactory& ef = env.expression_factory;
  std::vector<Node*> result;
  std::vector<Node*> work{expression};
  auto is_name = [&ef](Node* n) { return ef.is_fluent_reference(n) || ef.is_unresolved_symbol(n); };
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    if (ef.is_and(n)) {
      for (Node* operand : n->children()) work.push_back(operand);
    } else if (ef.is_temporal_expression(n)) {
      for (Node* effect : condition_to_effect(n->child(1))) {
        result.push_back(ef.make_temporal_expression(n->child(0), effect));
      }
    } else if (ef.is_not(n)) {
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

void PddlParser::reset() { problem_.reset(); }

void PddlParser::handle_error(const std::string& message) { raise_error(message); }

void PddlParser::raise_error(const std::string& message) {
  ParserError error(message);
  if (scanner_ != nullptr) error << " at line " << ridaz_pddl_parser_get_lineno(scanner_);
  throw error;
}

}  // namespace ridaz
