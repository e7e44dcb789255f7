#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/grounding/ground_tables.hpp"
#include "compilers/grounding/static_facts.hpp"

namespace ridaz {
namespace model {

// Replaces every action of a flat problem by one action per combination of
// values of its finite-domain parameters, with the values substituted and
// simplified in, dropping (when pruning) the combinations that can never
// apply; on request it grounds the top-level fluents and constants too.
// Ground objects are named after their lifted object, "_" and a counter.
//
// A planner may also have it leave out the ground actions that a static
// fact rules out (StaticFacts), which it would drop itself: the
// combinations are then enumerated against those facts instead of one by
// one, and the actions kept are the very ones, with the same names and
// bodies, that the plain pruning grounder makes and that the planner keeps.
// Only with pruning and without grounding of fluents.
class Grounder : public BasicTransformer {
 public:
  // Which conditions a static fact rules an action out by; none by default.
  // ANY_CONDITION_PER_APPLICATION also leaves out the actions that a fact
  // rules out which only actions ruled out themselves assign (a hoist's
  // place, when only trucks move): what a planner's relaxation from the
  // remaining actions would hold static and never reach.
  enum class StaticPruning { NONE, AT_OPENING, ANY_CONDITION, ANY_CONDITION_PER_APPLICATION };

  Grounder(const std::shared_ptr<ProblemInstanceImpl>& problem, bool ground_fluents,
           bool prune_actions, StaticPruning static_pruning = StaticPruning::NONE);
  ~Grounder() override;

  RIDAZ_TRANSFORMER_OVERRIDES;

  // The tables the mappings read, made on first use from the ground actions
  // that do_computation lists: two hash-map insertions per ground action,
  // keyed on value vectors, cost a large grounding more than making its
  // actions, and most groundings never map a plan.
  const ActionBackTable& action_back_table() const;
  const ActionForwardTable& action_forward_table() const;
  const FluentGroundTable& fluent_table() const noexcept { return fluents_; }
  const ConstantGroundTable& constant_table() const noexcept { return constants_; }
  // Reference to a ground fluent -> the lifted fluent applied to its values.
  const std::unordered_map<Node*, Node*>& fluent_reference_table() const noexcept {
    return fluent_references_;
  }
  // With static pruning: what the statements of the ground actions of the
  // plain pruning grounder assign (StaticFacts::collect_assigned), those
  // left out included, so that a planner tells what no action changes as it
  // would have from all of them. Empty otherwise.
  const std::unordered_set<Node*>& assigned_applications() const noexcept { return assigned_; }
  // With ANY_CONDITION_PER_APPLICATION: what the actions of the plain
  // pruning grounder that no fact static per application rules out assign,
  // those left out included; what a planner reads as written when it tells
  // again what the remaining actions leave static. Empty otherwise.
  const std::unordered_set<Node*>& assigned_by_kept_actions() const noexcept {
    return assigned_by_kept_;
  }
  // Whether the actions were left out for facts static per application
  // (ANY_CONDITION_PER_APPLICATION, not given up for an action the walk
  // cannot take): then no action made has a condition that contradicts the
  // start value of an application that neither assigned_applications() nor
  // the problem's later statements assign, and a planner need not look.
  bool pruned_per_application() const noexcept { return pruned_per_application_; }

  // The positions of `numbers` in the order of their decimal spellings
  // ("10" before "2"), which is that of the names of the ground actions of
  // one lifted action; equal numbers keep their order. Empty when a
  // number has more than 19 digits.
  static std::vector<std::size_t> spelling_order(const std::vector<std::uint64_t>& numbers);
  // Whether the decimal spelling of `a` comes before that of `b`.
  static bool spelled_before(std::uint64_t a, std::uint64_t b);

 private:
  class Run;

  // The lifted name, "_" and the counter, skipping names the source problem
  // already uses; the counter moves past the name taken.
  std::string fresh_name(const std::string& lifted, unsigned long& counter) const;
  // Whether a name of the source problem starts with `lifted` and "_": only
  // then can a fresh name be taken already (looking each one up is costly
  // when an action has many ground actions).
  bool names_start_with(const std::string& prefix) const;
  // The counter values n for which `prefix` followed by n is a name of the
  // source problem, in increasing order.
  std::vector<unsigned long> numbers_taken(const std::string& prefix) const;
  // The arguments of the lifted step of a ground step: stored values at the
  // finite-domain parameters, the ground step's arguments elsewhere.
  static std::vector<Node*> lifted_arguments(const GroundKey<ActionImpl>& origin,
                                             const std::vector<Node*>& arguments);
  // Lists a ground action made from `lifted` with these values.
  void record(const std::shared_ptr<ActionImpl>& ground, const std::shared_ptr<ActionImpl>& lifted,
              const std::vector<Node*>& values);
  // Starts the block of the ground actions of a walk of `lifted`'s
  // combinations, whose values are `values[p][digit]` for the digit of
  // parameter p in a combination's number (`sizes`: the domain sizes, the
  // first parameter the least significant digit).
  void begin_walked_block(const std::shared_ptr<ActionImpl>& lifted,
                          const std::vector<std::vector<Node*>>& values,
                          const std::vector<unsigned long>& sizes);
  // Lists a ground action of the walked block begun last, by the number of
  // its combination.
  void record_walked(const std::shared_ptr<ActionImpl>& ground, std::uint64_t combination) {
    records_.push_back(ground);
    record_codes_.push_back(combination);
  }
  void make_action_tables() const;

  // The ground actions made in a row from one lifted action: from
  // `first_record` in records_ up to the next block's, each with `arity`
  // values in record_values_ from `first_value` on (as many values for
  // every ground action of one lifted action: one per finite-domain
  // parameter). A ground action's entry is then its reference alone.
  // The actions of a walk keep their combination's number instead, in
  // record_codes_ from `first_value` on, read through the walk's values by
  // digit: one number in place of a value per parameter, for the kind of
  // lifted action that makes a million ground ones.
  struct LiftedBlock {
    std::shared_ptr<ActionImpl> lifted;
    std::uint64_t first_record;
    std::uint64_t first_value;
    std::uint64_t arity;
    std::vector<std::vector<Node*>> values_by_digit;  // empty: values listed
    std::vector<unsigned long> sizes;
  };

  const bool ground_fluents_;
  const bool prune_actions_;
  const StaticPruning static_pruning_;
  unsigned long action_counter_ = 0;
  unsigned long fluent_counter_ = 0;
  unsigned long constant_counter_ = 0;
  std::vector<LiftedBlock> blocks_;
  std::vector<std::shared_ptr<ActionImpl>> records_;
  std::vector<Node*> record_values_;
  std::vector<std::uint64_t> record_codes_;
  mutable std::once_flag action_tables_made_;
  mutable ActionBackTable action_back_;
  mutable ActionForwardTable action_forward_;
  FluentGroundTable fluents_;
  ConstantGroundTable constants_;
  std::unordered_map<Node*, Node*> fluent_references_;
  std::unordered_set<Node*> assigned_;
  std::unordered_set<Node*> assigned_by_kept_;
  bool pruned_per_application_ = false;
};

}  // namespace model
}  // namespace ridaz
