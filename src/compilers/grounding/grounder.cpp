#include "compilers/grounding/grounder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/grounding/bound_expression_cache.hpp"
#include "compilers/grounding/combination_walk.hpp"
#include "compilers/grounding/constant_checker.hpp"
#include "compilers/grounding/decided_condition.hpp"
#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/finite_domains.hpp"
#include "compilers/grounding/fun_apply_substituter.hpp"
#include "compilers/grounding/grounding_errors.hpp"
#include "compilers/grounding/substitution_program.hpp"
#include "compilers/plan_rewriting.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/paged_memo_walker.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

// A ground action's simulated effect: the lifted effect called with the
// values of the ground action's finite-domain parameters in place of the
// arguments it is given.
struct GroundSimulatedEffect {
  std::shared_ptr<SimulatedEffectImpl> lifted;
  std::vector<Node*> values;

  std::vector<Node*> operator()(const SearchState* state,
                                const std::unordered_map<Node*, unsigned long>& fluent_index,
                                const std::vector<Node*>&) const {
    return lifted->function(state, fluent_index, values);
  }
};

void split_by_finite_domain(const ParameterList& parameters, ParameterList& finite,
                            ParameterList& others) {
  for (const auto& parameter : parameters) {
    (parameter->type()->is_finite_domain() ? finite : others).push_back(parameter);
  }
}

std::shared_ptr<ParameterImpl> copy_of(const ParameterImpl& parameter) {
  return std::make_shared<ParameterImpl>(parameter.name(), parameter.type());
}

const std::unordered_map<Node*, Node*> kNoHeads;

constexpr unsigned long kReserveLimit = 1ul << 20;

// Whether the constant checker gives `e` back as it is, making no node:
// when it holds no constant application (which it may refuse) and no sum
// or product (which it rebuilds into chains); every other node it rebuilds
// over the same children, which the factory interns into the node itself.
// A form's statements are small trees: checked here without the checker's
// memo, which would hold every form of every action. Past a number of
// nodes (a shared sub-expression is visited once per use) the checker
// decides.
bool passes_check(Node* e) {
  constexpr std::size_t kMostVisits = 256;
  Node* pending[kMostVisits];
  std::size_t top = 0;
  std::size_t visits = 0;
  pending[top++] = e;
  while (top > 0) {
    Node* n = pending[--top];
    if (n == nullptr) return false;
    switch (expression_kind(n)) {
      case CONSTANT_REFERENCE:
      case PLUS:
      case TIMES:
        return false;
      default:
        break;
    }
    for (Node* child : n->children()) {
      if (++visits == kMostVisits) return false;
      pending[top++] = child;
    }
  }
  return true;
}

// Above this many values a parameter's values are not tabled by digit, and
// its action is walked combination by combination.
constexpr unsigned long kValueTableLimit = 1ul << 20;

// The number of an action named after its lifted action alone.
constexpr std::uint64_t kNoNumber = ~std::uint64_t{0};

}  // namespace

// The working state of one do_computation: the shared walkers, the finite
// domains and the lists of the ground problem under construction.
class Grounder::Run {
  // A walked action between its replay and its selection.
  struct WalkedAction {
    std::vector<BoundExpressionCache> caches;
    std::size_t body_size = 0;
    std::vector<std::vector<Node*>> values;
    // The domain size of each finite-domain parameter.
    std::vector<unsigned long> sizes;
    // Reads `caches`: the action stays where it was made.
    std::unique_ptr<CombinationWalk> walk;
  };
  // An action whose ground actions wait for every action's writes: a walked
  // one, or one kept lifted with its rewritten body and cost.
  struct Deferred {
    std::shared_ptr<ActionImpl> action;
    std::unique_ptr<WalkedAction> walked;
    ParameterList copies;
    std::vector<Node*> body;
    Node* cost;
  };

 public:
  explicit Run(Grounder& grounder)
      : g_(grounder),
        source_(*grounder.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        simplifier_(env_),
        fun_apply_(env_, grounder.ground_fluents_, &grounder.fluents_, &grounder.constants_,
                   &simplifier_),
        checker_(env_),
        decided_(env_),
        domains_(env_, source_.all_instances()) {}

  std::shared_ptr<ProblemInstanceImpl> ground() {
    refuse_structured_types();
    RIDAZ_LOG(LogLevel::DEBUG) << "Grounder started!";

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the top-level instances";
    for (const auto& entry : source_.all_instances()) instances_.push_back(entry.second);

    ground_fluents_and_constants();

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the user types";
    for (const auto& entry : source_.user_types) user_types_.push_back(entry.second);

    rewrite_metrics();

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Ground the actions";
    g_.pruned_per_application_ = false;
    if (g_.static_pruning_ != StaticPruning::NONE && g_.prune_actions_ && !g_.ground_fluents_) {
      statics_ = std::make_unique<StaticFacts>(f_, source_,
                                               g_.static_pruning_ == StaticPruning::AT_OPENING
                                                   ? StaticFacts::Conditions::AT_OPENING
                                                   : StaticFacts::Conditions::ANY);
      per_application_ = g_.static_pruning_ == StaticPruning::ANY_CONDITION_PER_APPLICATION;
      // Facts static per application may exist where none is per fluent.
      if (statics_->empty() && !per_application_) statics_.reset();
    }
    for (const auto& entry : source_.actions) ground_action(entry.second);
    finish_deferred();
    if (cost_metric_) metrics_.push_back(ground_costs_);

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce all the expressions";
    for (Node* e : source_.expressions) expressions_.push_back(fun_apply_(e));
    for (const auto& ordering : source_.labels_orderings()) {
      orderings_.emplace_back(fun_apply_(ordering.first), fun_apply_(ordering.second));
    }

    const std::size_t made = actions_.size();
    auto result = mf_.make_problem_instance(in_name_order(), fluents_, constants_, instances_,
                                            user_types_, expressions_, orderings_, metrics_,
                                            source_.interference_rule());
    RIDAZ_LOG(LogLevel::DEBUG) << "Grounding completed! (" << made << " actions resulting)";
    return result;
  }

 private:
  // The actions made from one lifted action: positions in actions_.
  struct Block {
    std::size_t first;
    std::size_t size;
  };

  // The actions in name order, which the problem's table is in: sorting a
  // million names there cost more than all else the grounder does. The
  // actions of a lifted action come together, named by their lifted name,
  // "_" and increasing numbers, so their order is that of the spellings of
  // those numbers. The order is checked where the blocks of two lifted
  // actions meet; when it is not the names' own (their names
  // interleaving), the actions go as they were made, and the table sorts
  // them. The list is handed over: the actions are moved out of it, not
  // copied (a count each way per action).
  std::vector<std::shared_ptr<ActionImpl>> in_name_order() {
    const std::vector<LiftedBlock>& made = g_.blocks_;
    if (g_.records_.size() != actions_.size() || numbers_.size() != actions_.size() ||
        actions_.size() < 2) {
      return std::move(actions_);
    }
    if (made_in_name_order()) return std::move(actions_);
    std::vector<Block> blocks;
    blocks.reserve(made.size());
    for (std::size_t b = 0; b < made.size(); ++b) {
      const std::size_t end = b + 1 < made.size() ? made[b + 1].first_record : actions_.size();
      blocks.push_back(Block{made[b].first_record, end - made[b].first_record});
    }
    std::sort(blocks.begin(), blocks.end(), [this](const Block& a, const Block& b) {
      return actions_[a.first]->name() < actions_[b.first]->name();
    });
    std::vector<std::size_t> order;
    order.reserve(actions_.size());
    std::vector<std::uint64_t> numbers;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const Block& block = blocks[b];
      const std::size_t start = order.size();
      order_block(block, numbers, order);
      if (order.size() != start + block.size) return std::move(actions_);
      // Blocks meet in name order only if each one's last name comes
      // before the next one's first.
      if (b > 0 && !(actions_[order[start - 1]]->name() < actions_[order[start]]->name())) {
        return std::move(actions_);
      }
    }
    if (order.size() != actions_.size()) return std::move(actions_);
    // Strictly increasing names over as many indices as actions: each
    // action once.
    std::vector<std::shared_ptr<ActionImpl>> ordered;
    ordered.reserve(order.size());
    for (std::size_t i : order) ordered.push_back(std::move(actions_[i]));
    actions_.clear();
    return ordered;
  }

  // Whether the actions were made in name order already: each block's
  // numbers in the order of their spellings, and each block's last name
  // before the next one's first.
  bool made_in_name_order() const {
    const std::vector<LiftedBlock>& made = g_.blocks_;
    for (std::size_t b = 0; b < made.size(); ++b) {
      const std::size_t first = made[b].first_record;
      const std::size_t end = b + 1 < made.size() ? made[b + 1].first_record : actions_.size();
      for (std::size_t i = first; i + 1 < end; ++i) {
        if (numbers_[i] == kNoNumber || !Grounder::spelled_before(numbers_[i], numbers_[i + 1])) {
          return false;
        }
      }
      if (end - first > 1 && numbers_[end - 1] == kNoNumber) return false;
      if (b > 0 && !(actions_[first - 1]->name() < actions_[first]->name())) return false;
    }
    return true;
  }

  // Appends to `order` the positions of a block's actions in the order of
  // their names, or nothing when that order is not known from their numbers.
  void order_block(const Block& block, std::vector<std::uint64_t>& numbers,
                   std::vector<std::size_t>& order) const {
    if (block.size == 1) {
      order.push_back(block.first);
      return;
    }
    // The numbers the names were given, not read back from them.
    numbers.assign(numbers_.begin() + static_cast<std::ptrdiff_t>(block.first),
                   numbers_.begin() + static_cast<std::ptrdiff_t>(block.first + block.size));
    if (std::find(numbers.begin(), numbers.end(), kNoNumber) != numbers.end()) return;
    const std::vector<std::size_t> spelled = Grounder::spelling_order(numbers);
    if (spelled.size() != numbers.size()) return;
    // Within a block every name is the lifted name, "_" and its number:
    // distinct numbers in the order of their spellings are names in
    // increasing order, without reading the names. Equal numbers would
    // come side by side.
    for (std::size_t k = 0; k + 1 < spelled.size(); ++k) {
      if (numbers[spelled[k]] == numbers[spelled[k + 1]]) return;
    }
    for (std::size_t k : spelled) order.push_back(block.first + k);
  }

  // Constants are allowed in user types: they do not make the problem
  // structured for grounding.
  void refuse_structured_types() const {
    for (const auto& entry : source_.user_types) {
      const UserTypeImpl& type = *entry.second;
      if (!type.actions.empty() || !type.user_types.empty() || !type.fluents.empty()) {
        throw InternalError("The grounding phase can be only applied to flattened models!");
      }
    }
  }

  void ground_fluents_and_constants() {
    if (!g_.ground_fluents_) {
      RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the top-level fluents and constants";
      for (const auto& entry : source_.fluents) fluents_.push_back(entry.second);
      for (const auto& entry : source_.constants) constants_.push_back(entry.second);
      return;
    }
    RIDAZ_LOG(LogLevel::DEBUG) << "--> Ground the top-level fluents and constants";
    for (const auto& entry : source_.fluents) ground_fluent(entry.second);
    for (const auto& entry : source_.constants) ground_constant(entry.second);
  }

  void ground_fluent(const std::shared_ptr<FluentImpl>& fluent) {
    ParameterList finite;
    ParameterList others;
    split_by_finite_domain(fluent->parameters(), finite, others);
    if (finite.empty()) {
      fluents_.push_back(fluent);
      return;
    }
    DomainCombinations combinations(domains_, finite, fluent->name());
    g_.fluent_counter_ = 0;
    for (unsigned long k = 0; k < combinations.count(); ++k) {
      if (k != 0) combinations.next();
      ParameterList copies;
      copies.reserve(others.size());
      for (const auto& parameter : others) copies.push_back(copy_of(*parameter));
      auto ground = mf_.make_fluent(g_.fresh_name(fluent->name(), g_.fluent_counter_),
                                    fluent->type(), {}, copies);
      fluents_.push_back(ground);
      const std::vector<Node*>& values = combinations.values();
      g_.fluents_[GroundKey<FluentImpl>(fluent, values)] = ground;
      g_.fluent_references_[f_.make_fluent_reference(ground, {})] =
          f_.make_fluent_reference(fluent, values);
    }
  }

  void ground_constant(const std::shared_ptr<ConstantImpl>& constant) {
    if (!constant->has_parameters()) {
      constants_.push_back(constant);
      return;
    }
    for (const auto& parameter : constant->parameters()) {
      if (!parameter->type()->is_finite_domain()) {
        throw InternalError(
            "Ground all not supported for Constant with infinite formal parameters!");
      }
    }
    const std::shared_ptr<FunctionValueImpl> table = constant->value();
    const bool pddl = env_.configuration.get_boolean_value("pddl");
    DomainCombinations combinations(domains_, constant->parameters(), constant->name());
    g_.constant_counter_ = 0;
    for (unsigned long k = 0; k < combinations.count(); ++k) {
      if (k != 0) combinations.next();
      const std::vector<Node*>& values = combinations.values();
      Node* value = table ? table->assignment(values) : nullptr;
      std::shared_ptr<FunctionValueImpl> ground_table;
      if (value != nullptr) {
        ground_table = std::make_shared<FunctionValueImpl>(value);
      } else if (pddl) {
        ground_table = std::make_shared<FunctionValueImpl>();
      } else {
        throw InternalError("Constants values are not fully defined!");
      }
      auto ground = mf_.make_constant(g_.fresh_name(constant->name(), g_.constant_counter_),
                                      constant->type(), {}, {}, {{"", ground_table}});
      constants_.push_back(ground);
      g_.constants_[GroundKey<ConstantImpl>(constant, values)] = ground;
    }
  }

  // The action-cost metric is rebuilt after the actions, as the last metric.
  void rewrite_metrics() {
    for (const auto& metric : source_.metrics()) {
      switch (metric->kind) {
        case MINIMIZE_ACTION_COST:
          if (cost_metric_) throw InternalError("Multiple MINIMIZE_ACTION_COST metrics");
          cost_metric_ = std::static_pointer_cast<MinimizeActionCost>(metric);
          ground_costs_ = std::make_shared<MinimizeActionCost>();
          break;
        default: {
          std::shared_ptr<PlanQualityMetric> rewritten =
              rewrite_final_value(*metric, [this](Node* e) { return fun_apply_(e); });
          metrics_.push_back(rewritten ? std::move(rewritten) : metric);
          break;
        }
      }
    }
  }

  void ground_action(const std::shared_ptr<ActionImpl>& action) {
    if (g_.ground_fluents_ && !action->simulated_effects().empty()) {
      throw InternalError(
          "Grounding on fluents cannot be applied to problem with simulated effects");
    }
    ParameterList finite;
    ParameterList others;
    split_by_finite_domain(action->parameters(), finite, others);
    if (per_application_ && !action->simulated_effects().empty()) give_up_per_application();
    if (finite.empty()) {
      keep_lifted(action, others);
    } else {
      ground_combinations(action, finite, others);
    }
  }

  Node* lifted_cost(const std::shared_ptr<ActionImpl>& action) const {
    auto found = cost_metric_->costs.find(action);
    if (found == cost_metric_->costs.end()) {
      InternalError error("The following action does not have a cost: ");
      error << action->name();
      throw error;
    }
    return found->second;
  }

  // An action without finite-domain parameters keeps its name and gets
  // fresh copies of its parameters (none for an action without any); every
  // expression is kept, even one that simplifies to true.
  void keep_lifted(const std::shared_ptr<ActionImpl>& action, const ParameterList& parameters) {
    std::unordered_map<Node*, Node*> renaming;
    ParameterList copies;
    copies.reserve(parameters.size());
    for (const auto& parameter : parameters) {
      copies.push_back(copy_of(*parameter));
      renaming[f_.make_parameter_reference(parameter)] = f_.make_parameter_reference(copies.back());
    }
    BorrowedMapSubstituter rename(env_, renaming, kNoHeads);
    auto rewrite = [&](Node* e) {
      return simplifier_(fun_apply_(parameters.empty() ? e : rename(e)));
    };
    std::vector<Node*> body;
    body.reserve(action->expressions.size());
    bool denied = false;
    for (Node* e : action->expressions) {
      body.push_back(rewrite(e));
      denied = denied || (statics_ && statics_->denies(body.back()));
    }
    if (statics_) {
      for (Node* e : body) StaticFacts::collect_assigned(f_, e, g_.assigned_);
    }
    if (per_application_) {
      // The cost now, where the plain grounder rewrites it.
      Node* cost = cost_metric_ ? rewrite(lifted_cost(action)) : nullptr;
      deferred_.push_back(Deferred{action, nullptr, std::move(copies), std::move(body), cost});
      return;
    }
    if (denied) {
      // Rewritten all the same, as the kept action's cost would be.
      if (cost_metric_) rewrite(lifted_cost(action));
      return;
    }
    auto ground = mf_.make_action(action->name(), {}, action->is_process(), copies, body,
                                  action->simulated_effects());
    if (cost_metric_) ground_costs_->add_cost(ground, rewrite(lifted_cost(action)));
    record(std::move(ground), action, {}, kNoNumber);
  }

  void ground_combinations(const std::shared_ptr<ActionImpl>& action,
                           const ParameterList& finite, const ParameterList& others) {
    DomainCombinations combinations(domains_, finite, action->name());
    g_.action_counter_ = 0;
    if (combinations.count() == 0) return;

    // One substitution serves every combination: the binding is updated in
    // place and the memo cleared, which gives the results of a fresh walker
    // without building one again.
    std::unordered_map<Node*, Node*> binding;
    std::vector<Node*> finite_references;
    std::vector<Node*> other_references;
    for (const auto& parameter : finite) {
      finite_references.push_back(f_.make_parameter_reference(parameter));
    }
    for (const auto& parameter : others) {
      other_references.push_back(f_.make_parameter_reference(parameter));
    }
    BorrowedMapSubstituter bind(env_, binding, kNoHeads);
    auto rewrite = [&](Node* e) { return finish_rewrite(bind(e)); };

    // Without other parameters every rewriting depends on the values alone
    // and is looked up; with them each combination has parameter copies of
    // its own, and every expression is rewritten afresh.
    const bool cached = others.empty();
    std::vector<BoundExpressionCache> caches;
    caches.reserve(action->expressions.size());
    for (Node* e : action->expressions) {
      caches.emplace_back(e, finite_references, combinations.sizes(), other_references);
    }
    std::unique_ptr<BoundExpressionCache> cost_cache;

    if (cached && statics_ && action->simulated_effects().empty() &&
        (!cost_metric_ || cost_metric_->costs.count(action) != 0) &&
        std::all_of(combinations.sizes().begin(), combinations.sizes().end(),
                    [](unsigned long size) { return size <= kValueTableLimit; })) {
      walk_combinations(action, finite, combinations, finite_references, caches);
      return;
    }
    if (per_application_) give_up_per_application();

    // The binding is brought to the current combination only when something
    // is walked, since a combination met before needs no walk at all.
    unsigned long bound = 0;
    bool bound_valid = false;
    unsigned long k = 0;
    auto bind_current = [&] {
      if (bound_valid && bound == k) return;
      const std::vector<Node*>& values = combinations.values();
      for (std::size_t i = 0; i < finite.size(); ++i) binding[finite_references[i]] = values[i];
      bind.clear_memoization();
      bound = k;
      bound_valid = true;
    };
    BoundOutcome scratch;
    auto outcome = [&](BoundExpressionCache& cache, bool analyse_effect) -> BoundOutcome& {
      if (!cached) {
        cache.forget_texts();
        scratch = BoundOutcome();
        bind_current();
        fill(scratch, cache, rewrite, analyse_effect);
        return scratch;
      }
      BoundOutcome& out = cache.entry(combinations.digits());
      if (out.state == BoundOutcome::UNKNOWN) {
        bind_current();
        fill(out, cache, rewrite, analyse_effect);
      }
      return out;
    };

    std::vector<Node*> body;
    std::vector<std::pair<Node*, Node*>> assigned;
    const bool prune = g_.prune_actions_;
    const std::string prefix = action->name() + "_";
    const bool may_clash = g_.names_start_with(prefix);
    // Room for every combination (up to a bound, as pruning may keep few):
    // growing these tables step by step reallocates them again and again.
    reserve_actions(std::min(combinations.count(), kReserveLimit));
    Undefined undefined_drops;
    for (k = 0; k < combinations.count(); ++k) {
      if (k != 0) combinations.next();
      ParameterList copies;
      if (!cached) {
        copies.reserve(others.size());
        for (std::size_t i = 0; i < others.size(); ++i) {
          copies.push_back(copy_of(*others[i]));
          binding[other_references[i]] = f_.make_parameter_reference(copies.back());
        }
        bound_valid = false;
      }

      // The body, in the order of the lifted body; a dropped combination
      // stops the walk over the expressions.
      body.clear();
      assigned.clear();
      bool dropped = false;
      bool undefined = false;
      // Dropped by the planner for a static fact, which the name still counts.
      bool denied = false;
      // The lowest finite-domain parameter that the walk so far depended on.
      std::size_t level = finite.size();
      for (BoundExpressionCache& cache : caches) {
        level = std::min(level, cache.lowest_position());
        const BoundOutcome& out = outcome(cache, true);
        if (out.state == BoundOutcome::UNDEFINED) {
          undefined_drops.note(cache.text(out.undefined), 1);
          undefined = true;
          dropped = true;
          break;
        }
        if (out.truth == TRUE) continue;
        body.push_back(out.result);
        denied = denied || out.denied;
        if (out.truth == FALSE) {
          if (prune) {
            dropped = true;
            break;
          }
          continue;
        }
        if (out.effect_target != nullptr && !insert_assignment(assigned, out) && prune) {
          dropped = true;
          break;
        }
      }
      if (dropped) {
        // Every later combination that agrees on the parameters the walk
        // read makes the very same walk, over forms already made, and is
        // dropped the same way: the whole block is passed over.
        if (cached && level > 0) {
          const unsigned long skipped = combinations.skip_block(level);
          k += skipped;
          if (undefined) undefined_drops.note(std::string(), skipped);
        }
        continue;
      }

      const std::vector<Node*>& values = combinations.values();
      std::vector<std::shared_ptr<SimulatedEffectImpl>> effects;
      if (!action->simulated_effects().empty()) bind_current();
      for (const auto& lifted : action->simulated_effects()) {
        auto effect = std::make_shared<SimulatedEffectImpl>();
        effect->timing = lifted->timing;
        for (Node* fluent : lifted->fluents) effect->fluents.push_back(bind(fluent));
        effect->function = GroundSimulatedEffect{lifted, values};
        effects.push_back(std::move(effect));
      }
      std::string name;
      std::uint64_t number;
      if (may_clash) {
        name = g_.fresh_name(action->name(), g_.action_counter_);
        // The counter has moved just past the number the name took.
        number = g_.action_counter_ - 1;
      } else {
        number = g_.action_counter_++;
        name.reserve(prefix.size() + 20);
        name = prefix;
        name += std::to_string(number);
      }
      if (statics_) {
        for (Node* e : body) StaticFacts::collect_assigned(f_, e, g_.assigned_);
      }
      std::shared_ptr<ActionImpl> ground;
      if (!denied) {
        ground = mf_.make_action(name, {}, action->is_process(), copies, body, effects);
      }
      if (cost_metric_) {
        if (!cost_cache) {
          cost_cache = std::make_unique<BoundExpressionCache>(
              lifted_cost(action), finite_references, combinations.sizes(), other_references);
        }
        // Rewritten for a denied action too, as the plain grounder does.
        const BoundOutcome& out = outcome(*cost_cache, false);
        // Without a value the action stays, without a cost entry.
        if (ground && out.state == BoundOutcome::VALUE) ground_costs_->add_cost(ground, out.result);
      }
      if (ground) record(std::move(ground), action, values, number);
    }
    undefined_drops.log(*action);
  }

  // The combinations of a cacheable action, through a CombinationWalk: the
  // forms rewritten as the plain walk would, then only the actions kept.
  // With facts static per application the actions are made once every
  // action's forms are known (finish_deferred).
  void walk_combinations(const std::shared_ptr<ActionImpl>& action, const ParameterList& finite,
                         const DomainCombinations& combinations,
                         const std::vector<Node*>& finite_references,
                         std::vector<BoundExpressionCache>& caches) {
    auto walked = std::make_unique<WalkedAction>();
    walked->body_size = caches.size();
    walked->caches = std::move(caches);
    WalkedAction& w = *walked;
    if (cost_metric_) {
      w.caches.emplace_back(lifted_cost(action), finite_references, combinations.sizes(),
                            std::vector<Node*>());
    }
    // The values of each parameter by digit: those of user types all made,
    // the others made when the plain walk would first reach them.
    w.values.resize(finite.size());
    w.sizes = combinations.sizes();
    std::vector<bool> on_demand(finite.size(), false);
    for (std::size_t p = 0; p < finite.size(); ++p) {
      if (const std::vector<Node*>* all = domains_.all_values(finite[p]->type())) {
        w.values[p] = *all;
      } else {
        w.values[p].push_back(combinations.values()[p]);
        on_demand[p] = true;
      }
    }
    w.walk = std::make_unique<CombinationWalk>(f_, w.caches, w.body_size, combinations.sizes());
    // Each expression is substituted into once per form, so its walk order
    // is found once (made on its first form, where the plain walk first
    // substitutes into it).
    std::vector<std::unique_ptr<SubstitutionProgram>> programs(w.caches.size());
    std::vector<Node*> bound(finite.size());
    w.walk->replay(
        on_demand,
        [&](std::size_t p, unsigned long digit) {
          w.values[p].push_back(domains_.value(finite[p]->type(), digit));
        },
        [&](std::size_t i, const CombinationWalk::Digits& digits) {
          for (std::size_t p = 0; p < finite.size(); ++p) bound[p] = w.values[p][digits[p]];
          if (!programs[i]) {
            programs[i] =
                std::make_unique<SubstitutionProgram>(env_, w.caches[i].lifted(), finite_references);
          }
          SubstitutionProgram& program = *programs[i];
          fill(w.caches[i].entry(digits), w.caches[i],
               [&](Node*) { return finish_rewrite(program.run(bound)); }, i < w.body_size);
        });
    if (per_application_) {
      deferred_.push_back(Deferred{action, std::move(walked), {}, {}, nullptr});
      return;
    }
    make_walked(action, w);
    note_kept_forms(w, g_.assigned_);
  }

  // The kept combinations of a walked action that no denied entry rules
  // out, as (code, rank), listed before any of its actions is made: knowing
  // how many, the interning table and the lists take them without growing,
  // which would fill fresh tables of every size on the way.
  using Kept = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  static Kept kept_of(WalkedAction& w) {
    Kept kept;
    w.walk->select([&](const CombinationWalk::Digits& digits, std::uint64_t rank) {
      kept.emplace_back(w.walk->code(digits), rank);
    });
    return kept;
  }

  // The actions of a walked action's kept combinations.
  void make_walked(const std::shared_ptr<ActionImpl>& action, WalkedAction& w) {
    make_walked(action, w, kept_of(w));
  }
  void make_walked(const std::shared_ptr<ActionImpl>& action, WalkedAction& w, const Kept& kept) {
    const std::size_t body_size = w.body_size;
    const std::string prefix = action->name() + "_";
    const std::vector<unsigned long> taken =
        g_.names_start_with(prefix) ? g_.numbers_taken(prefix) : std::vector<unsigned long>();
    mf_.reserve_actions(kept.size());
    reserve_more(actions_, kept.size());
    reserve_more(numbers_, kept.size());
    reserve_more(g_.records_, kept.size());
    reserve_more(g_.record_codes_, kept.size());
    if (!kept.empty()) g_.begin_walked_block(action, w.values, w.sizes);
    // The rank-th number that no name of the source problem takes, for
    // each kept combination.
    std::vector<std::uint64_t> numbers;
    numbers.reserve(kept.size());
    for (const auto& entry : kept) {
      std::uint64_t number = entry.second;
      for (unsigned long t : taken) {
        if (t > number) break;
        ++number;
      }
      numbers.push_back(number);
    }
    // Made in the plain walk's order, each put at its place in the order of
    // the names, which the problem's table takes them in: the list is then
    // handed over as it is, where moving the actions into that order read
    // them all once more, scattered.
    std::vector<std::size_t> place(numbers.size());
    const std::vector<std::size_t> spelled = Grounder::spelling_order(numbers);
    for (std::size_t k = 0; k < place.size(); ++k) {
      place[spelled.size() == place.size() ? spelled[k] : k] = k;
    }
    const std::size_t first = actions_.size();
    actions_.resize(first + kept.size());
    numbers_.resize(first + kept.size());
    // Each action is keyed a few actions before it is made: keying starts
    // fetching its slot of the interning table, which is far too large to
    // stay in the cache, and the actions in between hide the wait. Keying
    // reads the forms and makes nothing, so the actions and their nodes
    // come out in the same order as when each was made at once.
    struct Pending {
      std::string name;
      std::vector<Node*> body;
      CombinationWalk::Digits digits;
      std::size_t key = 0;
    };
    constexpr std::size_t kAhead = 8;
    std::array<Pending, kAhead> pending;
    for (Pending& p : pending) p.name.reserve(prefix.size() + 20);
    auto prepare = [&](std::size_t k) {
      Pending& p = pending[k % kAhead];
      w.walk->digits_of(kept[k].first, p.digits);
      p.body.clear();
      for (std::size_t i = 0; i < body_size; ++i) {
        const BoundOutcome* out = w.caches[i].find(p.digits);
        if (out == nullptr) throw InternalError("The grounder kept a combination it never met");
        if (out->truth != TRUE) p.body.push_back(out->result);
      }
      // Distinct and in id order, as the action's expression set holds them.
      std::sort(p.body.begin(), p.body.end(), ExpressionLt());
      p.body.erase(std::unique(p.body.begin(), p.body.end()), p.body.end());
      p.name.assign(prefix);
      p.name += std::to_string(numbers[k]);
      p.key = mf_.key_ground_action(p.name, p.body);
    };
    auto make = [&](std::size_t k) {
      const Pending& p = pending[k % kAhead];
      auto ground = mf_.make_ground_action(p.name, action->is_process(), p.body, p.key);
      if (cost_metric_) {
        const BoundOutcome* out = w.caches[body_size].find(p.digits);
        if (out != nullptr && out->state == BoundOutcome::VALUE) {
          ground_costs_->add_cost(ground, out->result);
        }
      }
      g_.record_walked(ground, kept[k].first);
      actions_[first + place[k]] = std::move(ground);
      numbers_[first + place[k]] = numbers[k];
    };
    for (std::size_t k = 0; k < kept.size() + kAhead; ++k) {
      // The slot of action k is that of action k - kAhead, made first.
      if (k >= kAhead) make(k - kAhead);
      if (k < kept.size()) prepare(k);
    }
    if (w.walk->first_undefined() != nullptr) {
      const BoundExpressionCache& cache = w.caches[w.walk->first_undefined_expression()];
      Undefined drops;
      drops.note(cache.text(w.walk->first_undefined()->undefined), w.walk->undefined_count());
      drops.log(*action);
    }
  }

  // Adds what the combinations the plain pruning grounder keeps assign,
  // static facts or not.
  void note_kept_forms(WalkedAction& w, std::unordered_set<Node*>& into) {
    std::unordered_set<Node*> lifted_targets;
    for (std::size_t i = 0; i < w.body_size; ++i) {
      // Substituting values makes no assignment where there was none.
      lifted_targets.clear();
      StaticFacts::collect_assigned(f_, w.caches[i].lifted(), lifted_targets);
      if (lifted_targets.empty()) continue;
      w.walk->for_each_kept_form(i, [&](const BoundOutcome& out) {
        if (out.state == BoundOutcome::VALUE && out.truth != TRUE) {
          StaticFacts::collect_assigned(f_, out.result, into);
        }
      });
    }
  }

  // Adds what the combinations that select() keeps assign.
  void note_selected_writes(WalkedAction& w, std::unordered_set<Node*>& into) {
    std::vector<std::size_t> assigning;
    std::unordered_set<Node*> lifted_targets;
    for (std::size_t i = 0; i < w.body_size; ++i) {
      lifted_targets.clear();
      StaticFacts::collect_assigned(f_, w.caches[i].lifted(), lifted_targets);
      if (!lifted_targets.empty()) assigning.push_back(i);
    }
    if (assigning.empty()) return;
    SelectableForms unnoted(w, assigning);
    // Kept combinations share few forms: each is read once, marked on the
    // entry itself (a set of the entries met cost a hash lookup for nearly
    // every combination, as the fastest digit changes some form each time).
    // A block of combinations whose forms are all noted is passed over.
    w.walk->select(
        [&](const CombinationWalk::Digits& digits, std::uint64_t) {
          for (std::size_t a = 0; a < assigning.size(); ++a) {
            BoundOutcome* out = w.caches[assigning[a]].find(digits);
            if (out == nullptr || out->noted) continue;
            out->noted = true;
            if (SelectableForms::selectable(*out)) unnoted.note(a, digits);
            if (out->state == BoundOutcome::VALUE && out->truth != TRUE) {
              StaticFacts::collect_assigned(f_, out->result, into);
            }
          }
        },
        [&](std::size_t level, const CombinationWalk::Digits& digits) {
          return unnoted.any(level, digits);
        });
  }

  // The forms of some expressions of a walked action that a selected
  // combination may have and that are not noted yet, counted per block of
  // combinations that agree from some level up. A selected combination
  // has every body form filled, and none that drops it or that is denied:
  // neither its own, nor that of a body expression reading only digits
  // the form fixes (a condition on a parameter alone, as its kind).
  class SelectableForms {
   public:
    SelectableForms(WalkedAction& w, const std::vector<std::size_t>& expressions)
        : sizes_(w.sizes), levels_(sizes_.size()) {
      for (std::size_t i : expressions) {
        const BoundExpressionCache& cache = w.caches[i];
        std::vector<std::size_t> guards;
        for (std::size_t j = 0; j < w.body_size; ++j) {
          const std::vector<std::size_t>& read = w.caches[j].positions();
          if (j != i && std::includes(cache.positions().begin(), cache.positions().end(),
                                      read.begin(), read.end())) {
            guards.push_back(j);
          }
        }
        positions_.push_back(cache.positions());
        counts_.emplace_back(levels_);
        std::vector<unsigned long> digits(levels_, 0);
        cache.for_each_filled(digits, [&](const BoundOutcome& out) {
          if (out.noted || !selectable(out)) return;
          for (std::size_t j : guards) {
            const BoundOutcome* guard = w.caches[j].find(digits);
            if (guard == nullptr || !selectable(*guard)) return;
          }
          for (std::size_t level = 1; level < levels_; ++level) {
            ++counts_.back()[level][key(counts_.size() - 1, level, digits)];
          }
        });
      }
    }

    static bool selectable(const BoundOutcome& out) {
      return out.state == BoundOutcome::VALUE && out.truth != FALSE && !out.denied;
    }

    // A selectable form of expression `a` at these digits is noted.
    void note(std::size_t a, const std::vector<unsigned long>& digits) {
      for (std::size_t level = 1; level < levels_; ++level) {
        auto found = counts_[a][level].find(key(a, level, digits));
        if (found != counts_[a][level].end() && found->second > 0) --found->second;
      }
    }

    // Whether some expression has an unnoted selectable form whose digits
    // from `level` up are those of `digits`.
    bool any(std::size_t level, const std::vector<unsigned long>& digits) const {
      for (std::size_t a = 0; a < counts_.size(); ++a) {
        auto found = counts_[a][level].find(key(a, level, digits));
        if (found != counts_[a][level].end() && found->second > 0) return true;
      }
      return false;
    }

   private:
    // The digits of expression `a`'s positions from `level` up, as one
    // number (each below its domain size).
    std::uint64_t key(std::size_t a, std::size_t level,
                      const std::vector<unsigned long>& digits) const {
      std::uint64_t k = 0;
      for (std::size_t p : positions_[a]) {
        if (p >= level) k = k * sizes_[p] + digits[p];
      }
      return k;
    }

    const std::vector<unsigned long>& sizes_;
    const std::size_t levels_;
    std::vector<std::vector<std::size_t>> positions_;
    std::vector<std::vector<std::unordered_map<std::uint64_t, std::uint64_t>>> counts_;
  };

  // Marks the body forms that `facts` rule out, in place of those marked
  // when they were rewritten.
  static void deny_by(WalkedAction& w, const StaticFacts& facts) {
    for (std::size_t i = 0; i < w.body_size; ++i) {
      w.caches[i].for_each_filled([&](BoundOutcome& out) {
        out.denied = out.state == BoundOutcome::VALUE && facts.denies(out.result);
      });
    }
  }

  static bool denies_any(const StaticFacts& facts, const std::vector<Node*>& body) {
    return std::any_of(body.begin(), body.end(), [&](Node* e) { return facts.denies(e); });
  }

  void make_kept_lifted(Deferred& d, bool denied) {
    if (denied) return;
    auto ground = mf_.make_action(d.action->name(), {}, d.action->is_process(), d.copies,
                                  d.body, d.action->simulated_effects());
    if (cost_metric_) ground_costs_->add_cost(ground, d.cost);
    record(std::move(ground), d.action, {}, kNoNumber);
  }

  // Makes the deferred actions with the facts static per fluent, as
  // without deferral, and defers no more: an action the walk cannot take
  // leaves its writes unknown until it is made.
  void give_up_per_application() {
    for (Deferred& d : deferred_) {
      if (d.walked) {
        make_walked(d.action, *d.walked);
        note_kept_forms(*d.walked, g_.assigned_);
      } else {
        make_kept_lifted(d, statics_ && denies_any(*statics_, d.body));
      }
    }
    deferred_.clear();
    per_application_ = false;
  }

  // With every action's forms known: what the plain pruning grounder's
  // actions assign gives the applications no action changes (S0); what
  // those of them that S0 does not rule out assign gives the larger set
  // (S1) that the planner's relaxation holds static, whose actions it never
  // reaches. The actions S1 rules out are not made.
  void finish_deferred() {
    if (!per_application_) return;
    for (Deferred& d : deferred_) {
      if (!d.walked) continue;
      note_kept_forms(*d.walked, g_.assigned_);
    }
    const StaticFacts first(f_, source_, StaticFacts::Conditions::ANY, g_.assigned_);
    for (Deferred& d : deferred_) {
      if (d.walked) {
        deny_by(*d.walked, first);
        note_selected_writes(*d.walked, g_.assigned_by_kept_);
      } else if (!denies_any(first, d.body)) {
        for (Node* e : d.body) StaticFacts::collect_assigned(f_, e, g_.assigned_by_kept_);
      }
    }
    const StaticFacts second(f_, source_, StaticFacts::Conditions::ANY, g_.assigned_by_kept_);
    // Every action's kept combinations are listed first, so that the lists
    // and the interning table take all the actions at once: grown for each
    // lifted action in turn, they moved what they held to fresh memory each
    // time. Listing makes no node, so the actions come out as before.
    std::vector<Kept> kept(deferred_.size());
    std::size_t actions = 0;
    for (std::size_t k = 0; k < deferred_.size(); ++k) {
      Deferred& d = deferred_[k];
      if (d.walked) {
        deny_by(*d.walked, second);
        kept[k] = kept_of(*d.walked);
        actions += kept[k].size();
      } else {
        ++actions;
      }
    }
    mf_.reserve_actions(actions);
    reserve_more(actions_, actions);
    reserve_more(numbers_, actions);
    reserve_more(g_.records_, actions);
    reserve_more(g_.record_codes_, actions);
    for (std::size_t k = 0; k < deferred_.size(); ++k) {
      Deferred& d = deferred_[k];
      if (d.walked) {
        make_walked(d.action, *d.walked, kept[k]);
        Kept().swap(kept[k]);
      } else {
        make_kept_lifted(d, denies_any(second, d.body));
      }
    }
    deferred_.clear();
    // The second facts hold static all the first do, with the same values.
    g_.pruned_per_application_ = true;
  }

  // A substituted expression with its ground fluents and constants put in,
  // simplified and checked for undefined constants; a condition that its
  // other parts decide without them is kept under the guard that decides
  // it. Without ground fluents that substitution is the identity, which is
  // not walked: its memo would take every form of every action.
  Node* finish_rewrite(Node* bound) {
    Node* simplified = simplifier_(g_.ground_fluents_ ? fun_apply_(bound) : bound);
    if (passes_check(simplified)) return simplified;
    try {
      return checker_(simplified);
    } catch (const UndefinedConstantError&) {
      Node* decided = decided_(simplified);
      if (decided == nullptr) throw;
      return decided;
    }
  }

  // Rewrites the lifted expression of `cache` under the current binding. An
  // undefined constant is recorded, not thrown: it drops the combination.
  // The assignment test follows the kinds: neither a true nor a false result
  // is looked at for an assignment.
  template <typename Rewrite>
  void fill(BoundOutcome& out, BoundExpressionCache& cache, const Rewrite& rewrite,
            bool analyse_effect) {
    Node* r;
    try {
      r = rewrite(cache.lifted());
    } catch (const UndefinedConstantError& error) {
      out.state = BoundOutcome::UNDEFINED;
      out.undefined = cache.add_text(error.what());
      return;
    }
    out.state = BoundOutcome::VALUE;
    out.result = r;
    out.effect_time = nullptr;
    out.effect_target = nullptr;
    Node* truth = f_.is_temporal_expression(r) ? r->child(1) : r;
    out.truth = expression_kind(truth);
    out.denied = analyse_effect && statics_ && statics_->denies(r);
    if (!analyse_effect || out.truth == TRUE || out.truth == FALSE) return;
    const TimedAssignment effect = find_timed_assignment(f_, r);
    if (effect.assignment != nullptr) {
      out.effect_time = effect.time;
      out.effect_target = effect.assignment->child(0);
    }
  }

  // False when the application is already assigned at that time. Bodies
  // assign few applications, so a scan beats a hash set that allocates.
  static bool insert_assignment(std::vector<std::pair<Node*, Node*>>& assigned,
                                const BoundOutcome& out) {
    const std::pair<Node*, Node*> key(out.effect_time, out.effect_target);
    for (const auto& entry : assigned) {
      if (entry == key) return false;
    }
    assigned.push_back(key);
    return true;
  }

  // The combinations of one action dropped for an undefined constant, logged
  // as one line: a line each made the log of a large grounding longer than
  // the grounding itself.
  class Undefined {
   public:
    // `text` is kept when it is the first.
    void note(const std::string& text, std::uint64_t count) {
      if (count_ == 0) first_ = text;
      count_ += count;
    }
    void log(const ActionImpl& action) const {
      if (count_ == 0) return;
      RIDAZ_LOG(LogLevel::DEBUG) << "--> Pruning " << count_ << " combinations of action "
                                 << action.name() << " because they contain a constant that "
                                 << "is not initialized, the first: " << first_;
    }

   private:
    std::uint64_t count_ = 0;
    std::string first_;
  };

  // Room for `more` elements past the size, doubling at least: lifted
  // actions reserving one after another would otherwise copy the list each
  // time.
  template <typename T>
  static void reserve_more(std::vector<T>& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity()) list.reserve(std::max(needed, 2 * list.capacity()));
  }

  // Room for `more` ground actions in the lists.
  void reserve_actions(std::uint64_t more) {
    const std::size_t expected = static_cast<std::size_t>(more);
    actions_.reserve(actions_.size() + expected);
    numbers_.reserve(numbers_.size() + expected);
    g_.records_.reserve(g_.records_.size() + expected);
  }

  // Takes the made action over: the list keeps it without another count.
  // `number` is the one its name ends in after the lifted name and "_",
  // kNoNumber for an action that keeps its lifted name.
  void record(std::shared_ptr<ActionImpl>&& ground, const std::shared_ptr<ActionImpl>& lifted,
              const std::vector<Node*>& values, std::uint64_t number) {
    g_.record(ground, lifted, values);
    actions_.push_back(std::move(ground));
    numbers_.push_back(number);
  }

  Grounder& g_;
  ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // Kept for the whole run, as the checker below: memoised by node id.
  PagedMemoWalker<ExpressionSimplifier> simplifier_;
  FunApplySubstituter fun_apply_;
  // Whether a constant application has a value depends on the node alone,
  // so one checker serves the whole run: the combinations of an action
  // share most of their simplified nodes, which it then checks once.
  PagedMemoWalker<ConstantChecker> checker_;
  DecidedCondition decided_;
  FiniteDomains domains_;
  // The facts a planner drops ground actions for, when it asked for that.
  std::unique_ptr<StaticFacts> statics_;
  // Whether actions are held back for facts static per application.
  bool per_application_ = false;
  std::vector<Deferred> deferred_;

  std::shared_ptr<MinimizeActionCost> cost_metric_;
  std::shared_ptr<MinimizeActionCost> ground_costs_;

  std::vector<std::shared_ptr<ActionImpl>> actions_;
  // The number in each action's name, as given (see record()).
  std::vector<std::uint64_t> numbers_;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<std::shared_ptr<ConstantImpl>> constants_;
  std::vector<std::shared_ptr<InstanceImpl>> instances_;
  std::vector<std::shared_ptr<UserTypeImpl>> user_types_;
  std::vector<Node*> expressions_;
  std::vector<std::pair<Node*, Node*>> orderings_;
  std::vector<std::shared_ptr<PlanQualityMetric>> metrics_;
};

Grounder::Grounder(const std::shared_ptr<ProblemInstanceImpl>& problem, bool ground_fluents,
                   bool prune_actions, StaticPruning static_pruning)
    : BasicTransformer(problem),
      ground_fluents_(ground_fluents),
      prune_actions_(prune_actions),
      static_pruning_(static_pruning) {}

Grounder::~Grounder() = default;

void Grounder::do_computation() { result_problem = Run(*this).ground(); }

void Grounder::record(const std::shared_ptr<ActionImpl>& ground,
                      const std::shared_ptr<ActionImpl>& lifted, const std::vector<Node*>& values) {
  // The ground actions of one lifted action are made together.
  // Every ground action of a lifted action has a value per finite-domain
  // parameter: the block's first tells the count of them all.
  if (blocks_.empty() || blocks_.back().lifted != lifted) {
    blocks_.push_back(
        LiftedBlock{lifted, records_.size(), record_values_.size(), values.size(), {}, {}});
  }
  records_.push_back(ground);
  record_values_.insert(record_values_.end(), values.begin(), values.end());
}

void Grounder::begin_walked_block(const std::shared_ptr<ActionImpl>& lifted,
                                  const std::vector<std::vector<Node*>>& values,
                                  const std::vector<unsigned long>& sizes) {
  blocks_.push_back(LiftedBlock{lifted, records_.size(), record_codes_.size(), values.size(),
                                values, sizes});
}

// In the order the actions were made, which is the order the tables were
// filled in when every action went in as it was made.
void Grounder::make_action_tables() const {
  action_back_.reserve(records_.size());
  action_forward_.reserve(records_.size());
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const LiftedBlock& block = blocks_[b];
    const std::uint64_t end = b + 1 < blocks_.size() ? blocks_[b + 1].first_record : records_.size();
    if (!block.values_by_digit.empty()) {
      for (std::uint64_t r = block.first_record; r < end; ++r) {
        std::uint64_t code = record_codes_[block.first_value + (r - block.first_record)];
        std::vector<Node*> values(block.arity);
        for (std::size_t p = 0; p < values.size(); ++p) {
          values[p] = block.values_by_digit[p][code % block.sizes[p]];
          code /= block.sizes[p];
        }
        GroundKey<ActionImpl> key(block.lifted, std::move(values));
        action_back_[records_[r]] = key;
        action_forward_[std::move(key)] = records_[r];
      }
      continue;
    }
    auto values = record_values_.begin() + static_cast<std::ptrdiff_t>(block.first_value);
    for (std::uint64_t r = block.first_record; r < end; ++r) {
      const auto next = values + static_cast<std::ptrdiff_t>(block.arity);
      GroundKey<ActionImpl> key(block.lifted, std::vector<Node*>(values, next));
      values = next;
      action_back_[records_[r]] = key;
      action_forward_[std::move(key)] = records_[r];
    }
  }
}

const ActionBackTable& Grounder::action_back_table() const {
  // Before the computation there is nothing to table yet.
  if (result_problem) std::call_once(action_tables_made_, [this] { make_action_tables(); });
  return action_back_;
}

const ActionForwardTable& Grounder::action_forward_table() const {
  // Before the computation there is nothing to table yet.
  if (result_problem) std::call_once(action_tables_made_, [this] { make_action_tables(); });
  return action_forward_;
}

std::vector<std::size_t> Grounder::spelling_order(const std::vector<std::uint64_t>& numbers) {
  // A spelling padded with zeros to the width of the longest one orders as
  // the number it spells, a spelling before one it is a prefix of: so a
  // pair of integers sorts them, not the strings.
  std::size_t width = 1;
  std::vector<std::size_t> digits(numbers.size(), 1);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    for (std::uint64_t n = numbers[i]; n >= 10; n /= 10) ++digits[i];
    width = std::max(width, digits[i]);
  }
  // Below 10^19, the widened numbers too: they fit in 64 bits.
  if (width > 19) return {};
  auto widened = [width](std::uint64_t n, std::size_t length) {
    for (std::size_t w = length; w < width; ++w) n *= 10;
    return n;
  };
  const bool increasing =
      std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<std::uint64_t>()) ==
      numbers.end();
  if (increasing) {
    // The usual case (the numbers a grounder gives in turn): the numbers of
    // each length then come in one run, already in spelling order, and the
    // runs (a few, shortest first) are merged; a sort of a key per number
    // cost a large grounding a tenth of its time.
    struct Run {
      std::size_t next;
      std::size_t end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i == 0 || digits[i] != digits[i - 1]) runs.push_back(Run{i, i});
      runs.back().end = i + 1;
    }
    std::vector<std::size_t> order;
    order.reserve(numbers.size());
    for (std::size_t left = numbers.size(); left > 0; --left) {
      // A tie goes to the shorter spelling, the earlier run.
      Run* best = nullptr;
      std::uint64_t best_key = 0;
      for (Run& run : runs) {
        if (run.next == run.end) continue;
        const std::uint64_t key = widened(numbers[run.next], digits[run.next]);
        if (best == nullptr || key < best_key) {
          best = &run;
          best_key = key;
        }
      }
      order.push_back(best->next++);
    }
    return order;
  }
  struct Key {
    std::uint64_t widened;
    std::size_t length;
    std::size_t position;
  };
  std::vector<Key> keys;
  keys.reserve(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    keys.push_back(Key{widened(numbers[i], digits[i]), digits[i], i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.widened != b.widened ? a.widened < b.widened : a.length < b.length;
  });
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys) order.push_back(key.position);
  return order;
}

bool Grounder::spelled_before(std::uint64_t a, std::uint64_t b) {
  // The shorter spelling, padded with zeros to the other's width, orders
  // as its number; equal after padding, it is a prefix and comes first.
  std::size_t a_digits = 1;
  std::size_t b_digits = 1;
  for (std::uint64_t n = a; n >= 10; n /= 10) ++a_digits;
  for (std::uint64_t n = b; n >= 10; n /= 10) ++b_digits;
  if (a_digits == b_digits) return a < b;
  // Twenty digits do not widen within 64 bits.
  if (std::max(a_digits, b_digits) > 19) return std::to_string(a) < std::to_string(b);
  std::uint64_t x = a;
  std::uint64_t y = b;
  for (std::size_t d = a_digits; d < b_digits; ++d) x *= 10;
  for (std::size_t d = b_digits; d < a_digits; ++d) y *= 10;
  return x != y ? x < y : a_digits < b_digits;
}

std::string Grounder::fresh_name(const std::string& lifted, unsigned long& counter) const {
  std::string candidate = lifted + "_" + std::to_string(counter++);
  while (source_problem->has_name(candidate)) {
    candidate = lifted + "_" + std::to_string(counter++);
  }
  return candidate;
}

namespace {

// Calls `visit` with every name of the problem (those has_name knows) that
// starts with `prefix`, until it returns false.
template <typename Visit>
void for_each_name_with_prefix(const ProblemInstanceImpl& p, const std::string& prefix,
                               Visit&& visit) {
  bool more = true;
  auto scan = [&](const auto& map) {
    for (auto it = map.lower_bound(prefix); more && it != map.end(); ++it) {
      const std::string& name = it->first;
      if (name.compare(0, prefix.size(), prefix) != 0) break;
      more = visit(name);
    }
  };
  scan(p.actions);
  scan(p.user_types);
  scan(p.labels());
  scan(p.fluents);
  scan(p.constants);
  scan(p.all_instances());
}

}  // namespace

bool Grounder::names_start_with(const std::string& prefix) const {
  bool found = false;
  for_each_name_with_prefix(*source_problem, prefix, [&](const std::string&) {
    found = true;
    return false;
  });
  return found;
}

std::vector<unsigned long> Grounder::numbers_taken(const std::string& prefix) const {
  std::vector<unsigned long> numbers;
  for_each_name_with_prefix(*source_problem, prefix, [&](const std::string& name) {
    const std::string digits = name.substr(prefix.size());
    // Only the counter's own spelling of a number is ever a candidate.
    if (!digits.empty() && digits.size() < 20 &&
        digits.find_first_not_of("0123456789") == std::string::npos &&
        std::to_string(std::stoul(digits)) == digits) {
      numbers.push_back(std::stoul(digits));
    }
    return true;
  });
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::vector<Node*> Grounder::lifted_arguments(const GroundKey<ActionImpl>& origin,
                                              const std::vector<Node*>& arguments) {
  const ParameterList& parameters = origin.first->parameters();
  const std::vector<Node*>& values = origin.second;
  if (arguments.size() + values.size() != parameters.size()) {
    throw InternalError("Missing parameters initialization in grounder map-back!");
  }
  std::vector<Node*> lifted;
  lifted.reserve(parameters.size());
  std::size_t next_value = 0;
  std::size_t next_argument = 0;
  for (const auto& parameter : parameters) {
    if (parameter->type()->is_finite_domain()) {
      if (next_value == values.size()) break;
      lifted.push_back(values[next_value++]);
    } else {
      if (next_argument == arguments.size()) break;
      lifted.push_back(arguments[next_argument++]);
    }
  }
  // The split of the parameters no longer matching the stored values.
  if (lifted.size() != parameters.size()) {
    throw InternalError("Missing parameters initialization in grounder map-back!");
  }
  return lifted;
}

std::shared_ptr<Plan> Grounder::map_back(std::shared_ptr<Plan> plan) const {
  // Without ground fluents there is nothing to rewrite, and post-conditions
  // come back as they are.
  std::unique_ptr<ExpressionSubstituter> rewriter;
  if (!fluent_references_.empty()) {
    rewriter = std::make_unique<ExpressionSubstituter>(source_problem->env, fluent_references_,
                                                       kNoHeads, false);
  }
  return rewrite_plan(
      plan,
      [this](const std::shared_ptr<InstanceImpl>&, const std::shared_ptr<ActionImpl>& action,
             const std::vector<Node*>& arguments) {
        const ActionBackTable& back = action_back_table();
        auto found = back.find(action);
        if (found == back.end()) {
          throw InternalError("Found an action that is unknown to the grounder!");
        }
        return Step(nullptr, found->second.first, lifted_arguments(found->second, arguments));
      },
      [&rewriter](Node* post) { return rewriter ? (*rewriter)(post) : post; },
      "Unknown plan kind to be converted by grounder");
}

BasicTransformer::Step Grounder::map_back(std::shared_ptr<InstanceImpl> instance,
                                          std::shared_ptr<ActionImpl> action,
                                          std::vector<Node*> arguments) const {
  const ActionBackTable& back = action_back_table();
  auto found = back.find(action);
  if (found == back.end()) {
    throw InternalError("Found an action that is unknown to the transformer!");
  }
  return Step(std::move(instance), found->second.first,
              lifted_arguments(found->second, arguments));
}

// The forward table holds exactly the entries of the back table, so one
// lookup finds the ground action a scan of the back table would.
std::vector<BasicTransformer::CandidateStep> Grounder::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl> action,
    std::vector<Node*> arguments) const {
  const ActionForwardTable& forward = action_forward_table();
  auto found = forward.find(GroundKey<ActionImpl>(std::move(action), std::move(arguments)));
  if (found == forward.end() || found->second->has_parameters()) {
    throw InternalError("Grounder map forward works only with action with only finite parameters!");
  }
  return {CandidateStep(nullptr, found->second, {}, nullptr)};
}

std::shared_ptr<TimeTriggeredPlan> Grounder::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  if (!plan) throw InternalError("Unknown plan kind to be converted by grounder");
  auto result = std::make_shared<TimeTriggeredPlan>(plan->env);
  const ActionForwardTable& forward = action_forward_table();
  GroundKey<ActionImpl> key;
  std::vector<Node*> rest;
  for (const auto& entry : plan->steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      if (!step->action) throw InternalError("Found an action that is unknown to the grounder!");
      const ParameterList& parameters = step->action->parameters();
      if (parameters.size() != step->parameters.size()) {
        InternalError error("Wrong number of arguments for action ");
        error << step->action->name();
        throw error;
      }
      key.first = step->action;
      key.second.clear();
      rest.clear();
      for (std::size_t i = 0; i < parameters.size(); ++i) {
        (parameters[i]->type()->is_finite_domain() ? key.second : rest)
            .push_back(step->parameters[i]);
      }
      auto found = forward.find(key);
      if (found == forward.end()) {
        throw InternalError("Found an action that is unknown to the grounder!");
      }
      result->add_step(step->has_duration
                           ? std::make_shared<TimeTriggeredStep>(step->start, found->second,
                                                                 rest, step->duration, nullptr,
                                                                 nullptr)
                           : std::make_shared<TimeTriggeredStep>(step->start, found->second,
                                                                 rest, nullptr, nullptr));
    }
  }
  return result;
}

}  // namespace model
}  // namespace ridaz
