#include "parsers/anml_parser.hpp"

#include <istream>
#include <new>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/anml_grammar.hpp"
#include "parsers/name_resolver.hpp"

namespace ridaz {

namespace {

// Ends a parse whatever way it leaves: the scanner goes, and with it every
// value and stack the generated parser still held.
class ParseGuard {
 public:
  ParseGuard(void*& scanner, ParseValueArena& values, ParserStacks& stacks) noexcept
      : scanner_(scanner), values_(values), stacks_(stacks) {}
  ParseGuard(const ParseGuard&) = delete;
  ParseGuard& operator=(const ParseGuard&) = delete;
  ~ParseGuard() {
    if (scanner_ != nullptr) ridaz_anml_parser_lex_destroy(scanner_);
    scanner_ = nullptr;
    values_.clear();
    stacks_.clear();
  }

 private:
  void*& scanner_;
  ParseValueArena& values_;
  ParserStacks& stacks_;
};

}  // namespace

AnmlParser::AnmlParser(Environment& env) : EnvObject(env) { reset(); }

AnmlParser::~AnmlParser() = default;

std::shared_ptr<model::ProblemInstanceImpl> AnmlParser::parse(std::istream& in) {
  reset();
  written_.clear();
  written_.clock().start(env.expression_factory.nodes());
  declared_.clear();
  auto problem = std::make_shared<model::ProblemInstanceImpl>(env);
  problem_ = problem;
  try {
    auto resolved = read(in, problem);
    declared_.clear();
    return resolved;
  } catch (...) {
    declared_.forget_unheld(env, problem.get());
    throw;
  }
}

std::shared_ptr<model::ProblemInstanceImpl> AnmlParser::read(
    std::istream& in, const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
  ParseGuard guard(scanner_, values_, stacks_);
  if (ridaz_anml_parser_lex_init(&scanner_) != 0) {
    scanner_ = nullptr;
    throw std::bad_alloc();
  }
  ridaz_anml_parser_set_extra(&in, scanner_);
  ridaz_anml_parser_parse(scanner_, this);

  if (minimize_cost_) complete_cost_metric();
  reset();
  // The record names the raw scopes by address: it serves this resolution
  // only, whichever way it ends.
  struct Forget {
    WrittenOrder& order;
    ~Forget() { order.clear(); }
  } forget{written_};
  return NameResolver(env, &written_, &declared_)(problem);
}

void AnmlParser::complete_cost_metric() {
  // Problem-level actions without a cost annotation cost the default; actions
  // of user types keep only the costs written for them, so name resolution
  // refuses a cost metric over a problem with uncosted member actions.
  for (const auto& entry : problem_->actions) {
    if (costs_.find(entry.second) == costs_.end()) costs_.emplace(entry.second, default_cost_);
  }
  auto metric = std::make_shared<model::MinimizeActionCost>();
  metric->costs = costs_;
  problem_->add_metric(metric);
}

void AnmlParser::handle_error(const std::string& message) { raise_error(message); }

void AnmlParser::check_divisor(Node* divisor) {
  if (divisors_.is_zero(divisor)) raise_error("Division by zero");
}

void AnmlParser::raise_error(const std::string& message) {
  ParserError error(message);
  if (scanner_ != nullptr) error << " at line " << ridaz_anml_parser_get_lineno(scanner_);
  throw error;
}

void AnmlParser::reset() {
  problem_.reset();
  divisors_.clear();
  minimize_cost_ = false;
  costs_.clear();
  default_cost_ = nullptr;
}

}  // namespace ridaz
