#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/hash_combine.hpp"
#include "planners/classical/planner.hpp"
#include "planners/smt/smt_factory.hpp"
#include "planners/smt/smt_solver.hpp"

namespace ridaz {

struct Effect;
class TimeTriggeredPlan;
class ToSmtWalker;

namespace model {
class ActionImpl;
class ConstantImpl;
class FiniteDomains;
class FunctionValueImpl;
class ExpressionSimplifier;
class FluentImpl;
class InstanceImpl;
class ParameterImpl;
class TypeBase;
}  // namespace model

namespace smt_keys {

using ActionPtr = std::shared_ptr<model::ActionImpl>;
using FluentPtr = std::shared_ptr<model::FluentImpl>;
using ParameterPtr = std::shared_ptr<model::ParameterImpl>;

// Composite keys of the step-variable tables: model objects by identity,
// argument lists element by element (nodes are interned), steps by value.
struct ObjectStep {
  void const* object;
  std::uint64_t step;
  bool operator==(ObjectStep const& o) const { return object == o.object && step == o.step; }
};
struct ArgumentsStep {
  void const* fluent;
  std::vector<Node*> arguments;
  std::uint64_t step;
  bool operator==(ArgumentsStep const& o) const {
    return fluent == o.fluent && step == o.step && arguments == o.arguments;
  }
};
struct ActionParameterStep {
  void const* action;
  void const* parameter;
  std::uint64_t step;
  bool operator==(ActionParameterStep const& o) const {
    return action == o.action && parameter == o.parameter && step == o.step;
  }
};
struct Placement {
  void const* action;
  std::uint64_t state_step, occurrence_step, argument_step, horizon;
  bool abstract_step;
  bool operator==(Placement const& o) const {
    return action == o.action && state_step == o.state_step && occurrence_step == o.occurrence_step &&
           argument_step == o.argument_step && horizon == o.horizon && abstract_step == o.abstract_step;
  }
};

// One happening of the encoding: an occurrence of an action (its step) at
// one of its time points, or a time point of the problem itself (no action,
// occurrence 0). Effects and conditions of one happening do not interfere.
struct Happening {
  void const* action;
  std::uint64_t occurrence;
  Node* time;
  bool operator==(Happening const& o) const {
    return action == o.action && occurrence == o.occurrence && time == o.time;
  }
};

// A formula that holds when its happening falls on a given step and writes
// (or reads) a given fluent instance there; a write keeps the value it
// assigns.
struct Cause {
  Node* formula;
  Happening happening;
  Node* value = nullptr;
};

struct KeyHash {
  std::size_t operator()(ObjectStep const& k) const;
  std::size_t operator()(ArgumentsStep const& k) const;
  std::size_t operator()(ActionParameterStep const& k) const;
  std::size_t operator()(Placement const& k) const;
};

}  // namespace smt_keys

// The bounded-horizon planner: for h = 2, 3, ... it encodes the plans of h
// steps as one formula, asks a fresh solver for a model and reads the model
// into a time-triggered plan; a plan that the validator rejects is excluded
// and the solver asked again. Step variables, their type constraints and
// the translators live across horizons; only the solver is per horizon.
class SmtPlanner : public Planner {
 public:
  using ActionPtr = std::shared_ptr<model::ActionImpl>;
  using FluentPtr = std::shared_ptr<model::FluentImpl>;
  using ParameterPtr = std::shared_ptr<model::ParameterImpl>;
  using InstancePtr = std::shared_ptr<model::InstanceImpl>;
  using TypePtr = std::shared_ptr<model::TypeBase>;
  using SolverPtr = std::shared_ptr<smt::SmtSolver>;

  SmtPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem);
  ~SmtPlanner() override;

  std::string name() const override;
  std::shared_ptr<Plan> solve() override;

  std::shared_ptr<TimeTriggeredPlan> build_plan(unsigned long h, SolverPtr const& solver);
  // A formula that excludes the solver's model of horizon h with every
  // model of its class: the same actions with the same arguments at the
  // same steps, and their time points, the plan's end and the problem's own
  // times in the same order, equal where they are equal. The validator
  // reads the plans of one class alike but for the distances between their
  // times (plan-epsilon, durations): excluding the one model would let the
  // solver answer with its like forever, since times are real, while the
  // class leaves the plans that order their times otherwise, where a fault
  // of the encoding (an instant shared that must not be) usually lies.
  Node* exclusion(unsigned long h, SolverPtr const& solver, model::ExpressionSimplifier& simplifier);
  void print_debug_information(SolverPtr const& solver);

  // Step variables, made on first request and the same node ever after.
  Node* t(unsigned long i);
  Node* action(ActionPtr const& a, unsigned long i);
  Node* dur(ActionPtr const& a, unsigned long i);
  Node* parameter(ParameterPtr const& p, unsigned long i);
  Node* fluent(FluentPtr const& f, unsigned long i);
  Node* fluent_function(FluentPtr const& f, std::vector<Node*> const& args, unsigned long i);
  Node* mod_fluent(FluentPtr const& f);
  Node* mod_fluent_function(FluentPtr const& f, std::vector<Node*> const& args);
  Node* instance(InstancePtr const& o);
  smt::SmtType* smt_type(TypePtr const& type);
  // Null when the type does not restrict the variable.
  Node* smt_type_constraints(Node* x, TypePtr const& type);

  ToSmtWalker* to_smt_walker(ActionPtr const& a, unsigned long state_step,
                             unsigned long occurrence_step, unsigned long argument_step,
                             unsigned long horizon, bool abstract_step);
  Node* to_smt(ActionPtr const& a, Node* expression, unsigned long state_step,
               unsigned long occurrence_step, unsigned long argument_step, unsigned long horizon,
               bool abstract_step);

  void encode(unsigned long h, SolverPtr& solver, model::ExpressionSimplifier& simplifier,
              bool abstract);
  bool encode_optimization_objectives(unsigned long h, std::shared_ptr<smt::SmtOptimizer>& optimizer,
                                      model::ExpressionSimplifier& simplifier);
  void encode_concrete_goal(unsigned long h, model::ExpressionSimplifier& simplifier);
  // Where a concrete plan of horizon h ends: t(h - 1) is 1 after the
  // latest of its happenings and of the problem's timed effects.
  void encode_plan_end(unsigned long h, SolverPtr& solver, model::ExpressionSimplifier& simplifier);
  void encode_density_formula(unsigned long h, SolverPtr& solver);
  void encode_frame_axioms(unsigned long h, SolverPtr& solver, bool abstract);
  // The equalities between the ground tuple `v` and the arguments of a
  // fluent application of the happening of action `a` (none: the problem's)
  // occurring at step k, read in the state before step i; false when a
  // constant argument names another tuple.
  bool tuple_equalities(ActionPtr const& a, std::vector<Node*> const& v,
                        std::vector<Node*> const& arguments, unsigned long i, unsigned long k,
                        unsigned long h, bool abstract, std::vector<Node*>& equalities);
  // The assignments that may write the instance `v` of `f` at step i >= 1,
  // one per effect and occurrence step, as the frame axioms name them.
  std::vector<smt_keys::Cause> causes(FluentPtr const& f, std::vector<Node*> const& v,
                                      unsigned long i, unsigned long h, bool abstract);
  // PDDL 2.1's separation of interfering happenings, as formulas for the
  // encoding of horizon h: at no concrete step does a happening read or
  // write a fluent instance that another one writes there, and two steps
  // at which interfering happenings touch one instance are at least
  // "plan-epsilon" apart. Pairs of the problem's own happenings are
  // exempt, their times being the problem's. Only for a problem whose rule
  // is PDDL 2.1's.
  std::vector<Node*> interference_rules(unsigned long h, model::ExpressionSimplifier& simplifier,
                                        bool abstract);
  void encode_mod_formula(unsigned long h, SolverPtr& solver, bool abstract);
  Node* fluent_encoding(FluentPtr const& f, std::vector<Node*> const& args, unsigned long step,
                        bool abstract);

  // The value lists of the ground tuples of a fluent's parameters, in tuple
  // order (first parameter least significant), as model constants; none for
  // an empty domain. InternalError for a parameter of infinite domain.
  std::vector<std::vector<Node*>> const& ground_tuples(FluentPtr const& f);

  smt::SmtFactory& formula_factory() { return factory_; }
  Node* concrete_goal() const { return concrete_goal_; }

 private:
  enum Outcome { PLAN, NEXT_HORIZON, UNSOLVABLE };
  // Solves what the solver holds and says what the model is worth: a plan of
  // this horizon, none, or (abstract step only) a proof that none exists;
  // with the abstract step a plan is only a relaxed one, which the exact
  // encoding of the horizon then makes concrete.
  Outcome decide(SolverPtr const& solver, bool abstract);
  // One horizon: a solver with its encoding, the separation of interfering
  // happenings included when the problem's rule asks for it; the solver
  // that gave the answer is left in `solver`.
  Outcome solve_horizon(unsigned long h, SolverPtr& solver,
                        model::ExpressionSimplifier& simplifier);
  // Puts in `solver` a fresh one holding the encoding of horizon h, with
  // the objectives when `optimal`, the abstract step when `relaxed` and the
  // objectives call for it, and the separation of interfering happenings
  // when `separate`; says whether it holds the abstract step.
  bool encode_horizon(unsigned long h, SolverPtr& solver, model::ExpressionSimplifier& simplifier,
                      bool optimal, bool relaxed, bool separate);
  void compile();
  void collect_effects();
  // Refuses a problem that reads a fluent application without an initial
  // value, or whose value may hang on a constant application without a
  // value, and fills read_guards_: an action never applies with arguments
  // under which it reads the one or hangs on the other (see UnvaluedFluents
  // and DecidedValue).
  void guard_reads_without_value();
  // The parts of the guards, per action, of the fluent and constant reads.
  void guard_fluent_reads(std::unordered_map<model::ActionImpl const*, std::vector<Node*>>& guards);
  void guard_constant_reads(
      std::unordered_map<model::ActionImpl const*, std::vector<Node*>>& guards);
  // Under which arguments the constant application `read` names a tuple
  // with a value: null when it always does, false when it never does.
  Node* constant_read_guard(Node* read);
  // The tuples of a constant with a value (the table's rows, in a fixed
  // order) and, when its domain is small enough to list, those without.
  struct ConstantTuples {
    std::vector<std::vector<Node*>> valued;
    bool enumerated = false;
    std::vector<std::vector<Node*>> unvalued;
  };
  ConstantTuples const& constant_tuples(std::shared_ptr<model::ConstantImpl> const& constant,
                                        model::FunctionValueImpl const& table);
  // A variable named `name` for the key, or, when another key already holds
  // that name, `name` with the first free suffix "#1", "#2", ...
  std::string unique_name(std::string const& name) const;
  Node* typed_variable(std::string const& name, TypePtr const& type);
  std::vector<std::shared_ptr<Effect>>& effects_of(FluentPtr const& f);

  smt::SmtFactory factory_;
  std::unordered_map<smt_keys::Placement, ToSmtWalker*, smt_keys::KeyHash> walkers_;
  std::unordered_map<std::uint64_t, Node*> t_vars_;
  std::unordered_map<smt_keys::ObjectStep, Node*, smt_keys::KeyHash> dur_vars_;
  std::unordered_map<smt_keys::ObjectStep, Node*, smt_keys::KeyHash> fluent_vars_;
  std::unordered_map<smt_keys::ArgumentsStep, Node*, smt_keys::KeyHash> fluent_function_vars_;
  std::unordered_map<smt_keys::ActionParameterStep, Node*, smt_keys::KeyHash> parameter_vars_;
  std::unordered_map<smt_keys::ObjectStep, Node*, smt_keys::KeyHash> action_vars_;
  std::unordered_map<InstancePtr, Node*> instances_;
  std::unordered_map<FluentPtr, std::vector<std::shared_ptr<Effect>>> effects_;
  std::vector<Node*> type_constraints_;
  // Initial values that a later one of the same fluent replaces: neither
  // encoded nor counted as effects.
  std::unordered_set<Node*> replaced_initial_values_;
  Node* concrete_goal_ = nullptr;
  // Per action, what its arguments must not be at any step it occurs: it
  // would read an application that never has a value (false when it
  // always would).
  std::unordered_map<model::ActionImpl const*, Node*> read_guards_;
  std::unordered_map<model::ConstantImpl const*, ConstantTuples> constant_tuples_;
  std::unordered_map<FluentPtr, Node*> mod_fluent_vars_;
  std::unordered_map<smt_keys::ArgumentsStep, Node*, smt_keys::KeyHash> mod_fluent_function_vars_;
  std::vector<std::vector<Node*>> step_causes_;

  // The model objects of the keys above belong to the compiled problem,
  // which the planner holds, so the keys need not own them.
  std::unordered_set<std::string> claimed_names_;
  // Domains of the compiled problem: the ground tuples of fluents and the
  // objects a user-typed variable may take come from the same instances.
  std::unique_ptr<model::FiniteDomains> domains_;
  std::unordered_map<FluentPtr, std::vector<std::vector<Node*>>> tuples_;

  // Where the problem and its actions read fluents at an instant: a point
  // condition, a closed end of an interval condition, the values and
  // arguments of an assignment, a duration constraint (read at the start).
  struct ReadSite {
    ActionPtr action;  // empty for the problem's own expressions
    Node* time;
    std::vector<Node*> arguments;  // of the fluent application read
  };
  void collect_read_sites(model::ExpressionSimplifier& simplifier);
  std::vector<smt_keys::Cause> reads(FluentPtr const& f, std::vector<Node*> const& v,
                                     unsigned long i, unsigned long h, bool abstract);
  bool read_sites_collected_ = false;
  std::unordered_map<FluentPtr, std::vector<ReadSite>> read_sites_;
};

}  // namespace ridaz
