#include "model/objects/action.hpp"

#include "model/block_pool.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression.hpp"
#include "model/model_factory.hpp"
#include "model/walkers/contains.hpp"

namespace ridaz {
namespace model {

namespace {

// The interval or timed expression at a position, or null when the node has
// fewer children (a point interval has no second bound).
Node* child_or_null(const Node* n, std::size_t i) {
  return i < n->num_children ? n->child(i) : nullptr;
}

bool is_anchor(const Node* n) {
  ExpressionKind kind = expression_kind(n);
  return kind == START_ANCHOR || kind == END_ANCHOR;
}

// A present bound that is not a bare start or end: the timing lies inside
// the action rather than at one of its ends.
bool is_inner_bound(const Node* bound) { return bound != nullptr && !is_anchor(bound); }

// The interval assignment of an expression, bare or wrapped in a temporal
// expression; null when the expression is of neither shape.
Node* interval_assignment(Node* e) {
  ExpressionKind kind = expression_kind(e);
  if (kind == IN_ASSIGN) return e;
  if (kind == TEMPORAL_EXPRESSION) {
    Node* timed = child_or_null(e, 1);
    if (timed != nullptr && expression_kind(timed) == IN_ASSIGN) return timed;
  }
  return nullptr;
}

bool any_contains(Environment& env, const ExpressionSet& expressions,
                  ExpressionKind kind) {
  // One walker for the whole body: sub-expressions shared between
  // expressions are searched once.
  CheckContainsWalker walker(env, kind);
  for (Node* e : expressions)
    if (walker(e)) return true;
  return false;
}

}  // namespace

ActionImpl::ActionImpl(Environment& env, const std::string& name, std::vector<std::string> path,
                       bool is_process)
    : EnvObject(env),
      ExpressionScope(env),
      name_(name),
      is_process_(is_process) {
  if (!path.empty()) extras().path = std::move(path);
}

const ActionImpl::Extras& ActionImpl::no_extras() noexcept {
  static const Extras none;
  return none;
}

ActionImpl::Extras& ActionImpl::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

ActionImpl::~ActionImpl() {
  if (home_ != nullptr) {
    if (auto* factory = static_cast<ModelFactory*>(home_->owner())) {
      factory->remove_action(this, interned_hash_);
    }
  }
}

void ActionImpl::add_parameter(std::shared_ptr<ParameterImpl> parameter) {
  append_parameter(extras().parameters, std::move(parameter), "action");
}

void ActionImpl::add_simulated_effect(std::shared_ptr<SimulatedEffectImpl> effect) {
  extras().simulated_effects.push_back(std::move(effect));
}

void ActionImpl::set_print_order(std::vector<Node*> order) {
  extras().print_order = std::move(order);
}

bool ActionImpl::is_temporally_uncertain(bool bounds_must_differ) const {
  for (Node* e : expressions) {
    Node* assignment = interval_assignment(e);
    if (assignment == nullptr) continue;
    if (!bounds_must_differ) return true;
    // A point interval fixes the duration to its one bound: nothing to
    // compile away, so it is not uncertain.
    Node* interval = child_or_null(assignment, 1);
    if (interval == nullptr) return false;
    Node* lower = child_or_null(interval, 0);
    Node* upper = child_or_null(interval, 1);
    return lower != nullptr && upper != nullptr && lower != upper;
  }
  return false;
}

bool ActionImpl::has_intermediate_effects() const {
  for (Node* e : expressions) {
    if (expression_kind(e) != TEMPORAL_EXPRESSION) continue;
    Node* interval = child_or_null(e, 0);
    if (interval == nullptr) continue;
    if (is_inner_bound(child_or_null(interval, 0)) || is_inner_bound(child_or_null(interval, 1)))
      return true;
  }
  return false;
}

std::unordered_set<Node*> ActionImpl::intermediate_expressions() const {
  std::unordered_set<Node*> result;
  for (Node* e : expressions) {
    if (expression_kind(e) != TEMPORAL_EXPRESSION) continue;
    Node* interval = child_or_null(e, 0);
    Node* timed = child_or_null(e, 1);
    if (interval == nullptr || timed == nullptr) continue;
    bool inner = is_inner_bound(child_or_null(interval, 0));
    // An assignment takes effect at the start of its interval, so only the
    // first bound decides for it.
    if (!inner && expression_kind(timed) != ASSIGN)
      inner = is_inner_bound(child_or_null(interval, 1));
    if (inner) result.insert(e);
  }
  return result;
}

bool ActionImpl::has_continuous_change() const { return any_contains(env, expressions, TIME_ANCHOR); }

bool ActionImpl::has_forall() const { return any_contains(env, expressions, FORALL); }

bool ActionLt::operator()(std::shared_ptr<ActionImpl> a, std::shared_ptr<ActionImpl> b) const {
  return a->name() < b->name();
}

}  // namespace model
}  // namespace ridaz
