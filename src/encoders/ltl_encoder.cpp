/*
 * Turns a planning problem into a linear temporal logic formula over SMV variables and prints a
 * model that specifies its negation, so that a counterexample of the model checker is a plan. The
 * constructor compiles the problem to a simpler form, names a variable for time, the end of time,
 * and the fluents and actions, and groups assignments by fluent. The encoding methods then build
 * separate formulas from that shared state: how time and runs behave, what the problem demands,
 * and which steps may change a fluent. Printing declares the variables and joins these formulas.
 */
#include "encoders/ltl_encoder.hpp"

#include <utility>

#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/variable.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/model_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace ltl {

using model::ActionImpl;
using model::FluentImpl;

namespace {

// Keywords of the SMV language and its LTL and CTL operators. A model name
// equal to one of them would change the meaning of the text (a fluent named
// X would read as the next-state operator), so these names are taken before
// any variable is named.
const char* const kReservedNames[] = {
    "MODULE",    "DEFINE",     "MDEFINE",    "CONSTANTS", "VAR",     "IVAR",       "FROZENVAR",
    "INIT",      "TRANS",      "INVAR",      "SPEC",      "CTLSPEC", "LTLSPEC",    "PSLSPEC",
    "INVARSPEC", "COMPUTE",    "NAME",       "FAIRNESS",  "JUSTICE", "COMPASSION", "ISA",
    "ASSIGN",    "CONSTRAINT", "SIMPWFF",    "CTLWFF",    "LTLWFF",  "PSLWFF",     "COMPWFF",
    "PRED",      "PREDICATES", "IN",         "MIN",       "MAX",     "MIRROR",     "process",
    "array",     "of",         "boolean",    "integer",   "real",    "word",       "word1",
    "bool",      "signed",     "unsigned",   "extend",    "resize",  "sizeof",     "uwconst",
    "swconst",   "toint",      "count",      "abs",       "max",     "min",        "floor",
    "pi",        "exp",        "sin",        "cos",       "tan",     "ln",         "EX",
    "AX",        "EF",         "AF",         "EG",        "AG",      "E",          "F",
    "O",         "G",          "H",          "X",         "Y",       "Z",          "A",
    "U",         "S",          "V",          "T",         "BU",      "EBF",        "ABF",
    "EBG",       "ABG",        "case",       "esac",      "mod",     "next",       "init",
    "union",     "in",         "xor",        "xnor",      "self",    "TRUE",       "FALSE",
    "time",      "clock",      "continuous", "typeof",    "_"};

}  // namespace

// Two fluents of the same name count as one key under this ordering, and the order does not depend
// on addresses. Both pointers are dereferenced, so a null pointer cannot be a key.
bool LtlEncoder::FluentByName::operator()(const std::shared_ptr<FluentImpl>& a,
                                          const std::shared_ptr<FluentImpl>& b) const {
  return a->name() < b->name();
}

// The order of the steps matters. The reserved names must be taken before a variable is named, and
// the problem must reach its final form before anything is keyed on its actions or fluents,
// because compiling replaces `problem_`.
LtlEncoder::LtlEncoder(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem)
    : env_(env),
      problem_(std::move(problem)),
      expression_factory_(&env.expression_factory),
      problem_translator_(env, *this, nullptr) {
  for (const char* name : kReservedNames) used_names_.insert(name);
  normalise();
  // Tested after the compilers have run, so it is the compiled problem that must be free of
  // continuous change and processes.
  if (problem_->has_continuous_change()) {
    throw InternalError("Continuous change is not supported!");
  }
  if (problem_->has_processes()) throw InternalError("Processes are not supported!");
  for (const auto& entry : problem_->actions) {
    // Each translator receives this encoder while it is still being built, before the variables
    // exist. Terms are translated only later, by the encoding methods.
    action_translators_.emplace(entry.second,
                                std::make_shared<AnmlToLtl>(env_, *this, entry.second));
  }
  make_fluent_variables();
  make_action_variables();
  // Named after the fluents and actions, so a model name has precedence: if a fluent is already
  // called t__, it is the time variable that has to take another name.
  time_ = make_variable("t__", env_.model_factory->make_rational_type());
  end_of_time_ = make_variable("end_of_time__", env_.model_factory->make_rational_type());
  // One counter runs over the instances of all types, so two types with two instances each get the
  // numbers 0 to 3 and no number is shared between types.
  long k = 0;
  for (const auto& entry : problem_->all_instances()) {
    instance_constants_.emplace(entry.second, ltl_factory_.make_integer_constant(integer(k++)));
  }
  collect_assignments();
}

LtlEncoder::~LtlEncoder() = default;

// Replaces `problem_` with the compiler's result, so the next compiler works on the output of this
// one. A compiler whose constructor already set a result is not run again.
template <typename Compiler, typename... Args>
void LtlEncoder::apply_compiler(Args&&... args) {
  Compiler compiler(problem_, std::forward<Args>(args)...);
  if (!compiler.result_problem) compiler.do_computation();
  problem_ = compiler.result_problem;
}

// Applies only the compilers the problem needs. Each test reads `problem_` anew and therefore sees
// what the earlier compilers produced, which makes the order of the tests part of the result.
void LtlEncoder::normalise() {
  for (const auto& entry : problem_->user_types) {
    const model::UserTypeImpl& user_type = *entry.second;
    if (!user_type.user_types.empty() || !user_type.fluents.empty() || !user_type.actions.empty()) {
      apply_compiler<model::Flattener>();
      // The loop must stop here: `problem_` has just been replaced, and the map being walked
      // belongs to the former problem, which may no longer exist.
      break;
    }
  }
  if (problem_->has_forall()) apply_compiler<model::ForallCompiler>();
  if (problem_->has_temporal_uncertainty()) apply_compiler<model::TemporalUncertaintyCompiler>();
  if (!problem_->is_ground(false)) apply_compiler<model::Grounder>(true, true);
  if (problem_->has_sets()) apply_compiler<model::SetCompiler>();
}

// Returns a reference node, not the variable itself. The printed name may differ from `base` when
// that is already taken, for instance by a fluent and an action of the same name, so terms are
// looked up by model name and never by printed name.
Node* LtlEncoder::make_variable(const std::string& base, std::shared_ptr<model::TypeBase> type) {
  Variable* v =
      ltl_factory_.make_variable(get_fresh_variable_name(base, used_names_), std::move(type));
  return ltl_factory_.make_variable_reference(v);
}

// A user type's instances are numbered, so its fluents range over integers;
// the bounds of numeric types become domain constraints, not declarations.
void LtlEncoder::make_fluent_variables() {
  for (const auto& entry : problem_->fluents) {
    const std::shared_ptr<FluentImpl>& fluent = entry.second;
    std::shared_ptr<model::TypeBase> type = fluent->type();
    Node* v = nullptr;
    if (type->is_user_defined()) {
      v = make_variable(fluent->name(), env_.model_factory->make_integer_type());
    } else if (type->is_integer()) {
      v = make_variable(fluent->name(), type);
      const auto& range = static_cast<const model::IntegerTypeBase&>(*type);
      if (range.has_lower_bound()) {
        // A fluent with the range 0 to 5 gives the two constraints v >= 0 and v <= 5. They are
        // only collected here; encode_domain makes them hold in every state.
        fluent_bounds_.push_back(
            ltl_factory_.make_ge(v, ltl_factory_.make_integer_constant(range.lower_bound())));
      }
      if (range.has_upper_bound()) {
        fluent_bounds_.push_back(
            ltl_factory_.make_le(v, ltl_factory_.make_integer_constant(range.upper_bound())));
      }
    } else if (type->is_rational()) {
      v = make_variable(fluent->name(), type);
      const auto& range = static_cast<const model::RationalTypeBase&>(*type);
      if (range.has_lower_bound()) {
        fluent_bounds_.push_back(
            ltl_factory_.make_ge(v, ltl_factory_.make_rational_constant(range.lower_bound())));
      }
      if (range.has_upper_bound()) {
        fluent_bounds_.push_back(
            ltl_factory_.make_le(v, ltl_factory_.make_rational_constant(range.upper_bound())));
      }
    } else if (type->is_boolean()) {
      v = make_variable(fluent->name(), type);
    } else {
      throw LtlEncoderError("Fluent type not supported");
    }
    fluent_variables_.emplace(fluent->name(), v);
    // Keeps the same node in a set, so that reads_fluents can tell a fluent's variable from those
    // of time, starts and durations.
    fluent_terms_.insert(v);
  }
}

// Gives each action a boolean that is true while it runs, plus a real start and a real duration.
// The boolean is stored under the key of the problem's map but fetched later by the action's own
// name, so the two must agree.
void LtlEncoder::make_action_variables() {
  for (const auto& entry : problem_->actions) {
    const std::string& name = entry.first;
    const std::shared_ptr<ActionImpl>& action = entry.second;
    actions_by_name_.emplace(name, action);
    action_variables_.emplace(name, make_variable(name, env_.model_factory->make_boolean_type()));
    start_variables_.emplace(
        action, make_variable("start_" + name + "__", env_.model_factory->make_rational_type()));
    duration_variables_.emplace(
        action, make_variable("duration_" + name + "__", env_.model_factory->make_rational_type()));
  }
}

// Returns the fluent that `e` assigns at a single time point or without a time, and null for
// anything else: a condition, an expression over a longer interval, or an assignment to something
// other than a fluent, such as the duration.
std::shared_ptr<FluentImpl> LtlEncoder::assigned_fluent(Node* e) const {
  model::ExpressionFactory& f = *expression_factory_;
  if (f.is_temporal_expression(e)) {
    if (!f.is_point_interval(e->child(0))) return nullptr;
    e = e->child(1);
  }
  if (!f.is_assign(e) || !f.is_fluent_reference(e->child(0))) return nullptr;
  return f.get_fluent_from_reference(e->child(0));
}

// Keeps whole expressions with their time qualifiers, since the encoders still need the time of
// each assignment. Those of an action are stored with the action, whose translator is needed to
// read that time.
void LtlEncoder::collect_assignments() {
  for (Node* e : problem_->expressions) {
    if (std::shared_ptr<FluentImpl> fluent = assigned_fluent(e)) {
      problem_assignments_[fluent].push_back(e);
    }
  }
  for (const auto& entry : actions_by_name_) {
    for (Node* e : entry.second->expressions) {
      if (std::shared_ptr<FluentImpl> fluent = assigned_fluent(e)) {
        action_assignments_[fluent].emplace_back(entry.second, e);
      }
    }
  }
}

// The pointer is compared as well as looked up, so an action object that merely compares equal to
// a key of the map is refused instead of being given another action's variable. duration_term and
// translator do the same.
Node* LtlEncoder::start_term(const std::shared_ptr<ActionImpl>& action) const {
  auto it = start_variables_.find(action);
  if (it == start_variables_.end() || it->first != action) {
    LtlEncoderError error("The action '");
    error << action->name() << "' is not part of the encoded problem";
    throw error;
  }
  return it->second;
}

Node* LtlEncoder::duration_term(const std::shared_ptr<ActionImpl>& action) const {
  auto it = duration_variables_.find(action);
  if (it == duration_variables_.end() || it->first != action) {
    LtlEncoderError error("The action '");
    error << action->name() << "' is not part of the encoded problem";
    throw error;
  }
  return it->second;
}

Node* LtlEncoder::fluent_term(const std::string& fluent_name) const {
  auto it = fluent_variables_.find(fluent_name);
  if (it == fluent_variables_.end()) {
    LtlEncoderError error("The fluent '");
    error << fluent_name << "' is not part of the encoded problem";
    throw error;
  }
  return it->second;
}

// Gives the number that stands for the instance; a fluent of a user type is an integer variable
// and can be compared with it directly.
Node* LtlEncoder::instance_term(const std::shared_ptr<model::InstanceImpl>& instance) const {
  auto it = instance_constants_.find(instance);
  if (it == instance_constants_.end()) {
    LtlEncoderError error("The instance '");
    error << instance->name() << "' is not part of the encoded problem";
    throw error;
  }
  return it->second;
}

// The reference points into an object owned by this encoder, so it must not be kept longer than
// the encoder.
const AnmlToLtl& LtlEncoder::translator(const std::shared_ptr<ActionImpl>& action) const {
  auto it = action_translators_.find(action);
  if (it == action_translators_.end() || it->first != action) {
    LtlEncoderError error("The action '");
    error << action->name() << "' is not part of the encoded problem";
    throw error;
  }
  return *it->second;
}

// An empty list gives true, so a problem without goals or assignments adds no constraint.
Node* LtlEncoder::conjunction(const std::vector<Node*>& list) {
  return list.empty() ? ltl_factory_.make_boolean_constant(true) : ltl_factory_.make_and(list);
}

// An empty list gives false. The frame condition relies on this: a fluent with no possible cause
// of change can then never change.
Node* LtlEncoder::disjunction(const std::vector<Node*>& list) {
  return list.empty() ? ltl_factory_.make_boolean_constant(false) : ltl_factory_.make_or(list);
}

// Conjuncts that are not wrapped in G bind the first state only: time is 0 there and no action is
// running. The others hold throughout.
Node* LtlEncoder::encode_domain() {
  LtlExpressionFactory& l = ltl_factory_;
  Node* T = time_;
  Node* E = end_of_time_;
  Node* zero = l.make_integer_constant(integer(0));
  std::vector<Node*> conjuncts;
  conjuncts.push_back(l.make_equals(T, zero));
  // The end of time keeps one value along the whole trace, so it is in effect chosen once, in the
  // first state.
  conjuncts.push_back(l.make_g(l.make_equals(E, l.make_next(E))));
  conjuncts.push_back(l.make_gt(E, zero));
  // Time strictly grows until it reaches or passes the end. With E = 5 and T = 3, the next state
  // may be at 5 or at 7; in either case time then stands still.
  conjuncts.push_back(l.make_g(l.make_imply(l.make_lt(T, E), l.make_lt(T, l.make_next(T)))));
  for (Node* bound : fluent_bounds_) conjuncts.push_back(l.make_g(bound));

  // From the end of time on nothing changes and no action is under way.
  std::vector<Node*> frozen;
  for (const auto& entry : fluent_variables_) {
    frozen.push_back(l.make_equals(entry.second, l.make_next(entry.second)));
  }
  // Zero values keep runs out of this stretch. A run must finish in a state where T equals start
  // plus duration, which would be 0 here, while T is at least E and so above 0.
  for (const auto& entry : start_variables_) frozen.push_back(l.make_equals(entry.second, zero));
  for (const auto& entry : duration_variables_) {
    frozen.push_back(l.make_equals(entry.second, zero));
  }
  frozen.push_back(l.make_equals(T, l.make_next(T)));
  conjuncts.push_back(l.make_g(l.make_imply(l.make_ge(T, E), conjunction(frozen))));

  // Before the end of time every step changes something.
  std::vector<Node*> changes;
  for (const auto& entry : fluent_variables_) {
    changes.push_back(l.make_not(l.make_equals(entry.second, l.make_next(entry.second))));
  }
  for (const auto& entry : action_variables_) {
    changes.push_back(l.make_not(l.make_equals(entry.second, l.make_next(entry.second))));
  }
  // The test is on the next state, so only steps that land before the end of time must change a
  // fluent or a running flag. The step that reaches the end may change nothing.
  conjuncts.push_back(l.make_g(l.make_imply(l.make_x(l.make_lt(T, E)), disjunction(changes))));

  // With every action off in the first state, each run has a step from not running to running, and
  // both encode_action and encode_effects hang their constraints on that step. As time grows on
  // it, no action starts at time 0.
  for (const auto& entry : action_variables_) conjuncts.push_back(l.make_not(entry.second));
  for (const auto& entry : actions_by_name_) encode_action(entry.second, conjuncts);
  encode_effects(conjuncts);
  return conjunction(conjuncts);
}

// First fixes the shape of a run, then adds the action's conditions and duration constraints.
// Assignments to fluents are passed over here and handled by encode_effects.
void LtlEncoder::encode_action(const std::shared_ptr<ActionImpl>& action,
                               std::vector<Node*>& conjuncts) {
  LtlExpressionFactory& l = ltl_factory_;
  model::ExpressionFactory& f = *expression_factory_;
  const AnmlToLtl& tr = translator(action);
  Node* T = time_;
  Node* a = action_variables_.at(action->name());
  Node* s = start_term(action);
  Node* d = duration_term(action);
  Node* Xa = l.make_x(a);

  // A run starts at the time of its first running state and lasts exactly
  // its duration. Its end lies at its last running state or, when that is
  // earlier (a run whose end changes nothing must stop to take a step), at
  // the state after it; so start and duration hold on every step of the run,
  // and the state that ends it cannot pick its own. A run that ends in its
  // last running state leaves the next state free, so the action may start
  // again right after it.
  Node* within = run_step(action);
  // With start 2 and duration 3, the running states may lie at 2 and 5, or at 2 and 4 with the
  // state at 5 no longer running. In the second case the step from 4 to 5 still counts as part of
  // the run, so the state at 5 also sees 2 and 3.
  conjuncts.push_back(l.make_g(l.make_imply(
      within, l.make_and(l.make_equals(l.make_next(d), d), l.make_equals(l.make_next(s), s)))));
  Node* begins = l.make_and(l.make_not(a), Xa);
  Node* ends = l.make_and(l.make_x(l.make_not(a)), l.make_equals(T, l.make_plus(s, d)));
  // The until also forces the run to finish: a trace in which the action runs forever does not
  // satisfy it.
  conjuncts.push_back(l.make_g(l.make_imply(
      begins, l.make_and(l.make_x(l.make_equals(s, T)), l.make_x(l.make_u(a, ends))))));

  // The step of the run into the first state at or after p (the state that
  // ends the run may be past its last running state), and the running states
  // strictly inside the interval.
  auto reaching = [&](Node* p) {
    // With p = 2 and states at 0 and 2, this holds in the state at 0. A condition attached to it
    // is thus read before the effects at p take place. The step into the first running state
    // counts too, as `within` covers it.
    return l.make_and({within, l.make_lt(T, l.make_next(p)), l.make_x(l.make_ge(T, p))});
  };
  auto passing = [&](Node* p) {
    // Here the comparisons are the other way round: with p = 2 and states at 2 and 4, it holds in
    // the state at 2. A condition over an interval open at p is thus read after the effects at p.
    return l.make_and({within, l.make_le(T, l.make_next(p)), l.make_x(l.make_gt(T, p))});
  };

  for (Node* e : action->expressions) {
    Node* qualifier = nullptr;
    Node* body = e;
    if (f.is_temporal_expression(e)) {
      qualifier = e->child(0);
      body = e->child(1);
    } else {
      // An expression without a time is taken to apply at the start of the action.
      qualifier = f.make_point_interval(f.make_start_anchor());
    }
    if (f.is_contains(qualifier)) throw LtlEncoderError("'contains' is not supported.");
    if (f.is_assign(body)) {
      // A duration assignment becomes a constraint imposed on the step that reaches its time.
      if (f.is_duration_anchor(body->child(0))) {
        conjuncts.push_back(l.make_g(l.make_imply(reaching(tr(qualifier->child(0))), tr(body))));
      }
      continue;
    }
    Node* c = tr(body);
    if (f.is_point_interval(qualifier)) {
      conjuncts.push_back(l.make_g(l.make_imply(reaching(tr(qualifier->child(0))), c)));
    } else if (f.is_closed_interval(qualifier) || f.is_right_open_interval(qualifier)) {
      Node* p = tr(qualifier->child(0));
      Node* r = tr(qualifier->child(1));
      conjuncts.push_back(l.make_g(l.make_imply(reaching(p), c)));
      // The state at r is left out even for a closed interval, because it already shows the
      // effects made at r. The last state before r holds the values that are in force when r is
      // reached.
      conjuncts.push_back(
          l.make_g(l.make_imply(l.make_and({a, l.make_ge(T, p), l.make_lt(T, r)}), c)));
    } else if (f.is_open_interval(qualifier) || f.is_left_open_interval(qualifier)) {
      Node* p = tr(qualifier->child(0));
      Node* r = tr(qualifier->child(1));
      conjuncts.push_back(l.make_g(l.make_imply(passing(p), c)));
      conjuncts.push_back(
          l.make_g(l.make_imply(l.make_and({a, l.make_gt(T, p), l.make_lt(T, r)}), c)));
    }
  }
}

// Once an action begins, it keeps running until a state at the effect's
// time in which the fluent holds the assigned value.
//
// That reads the assigned value in the state after the effect, which is
// right for a value that reads no fluent. A value that reads fluents
// (energy := energy - 2) must be read in the state before the effect, or it
// could never hold; for those the effect is stated one step earlier, as the
// fluent's next value: in the state before the first running one for an
// effect at the start, else in a running state whose successor is at p.
// Until the effect, the run is before its end time: only then are start and
// duration the run's own in the state after (see encode_action).
void LtlEncoder::encode_effects(std::vector<Node*>& conjuncts) {
  LtlExpressionFactory& l = ltl_factory_;
  model::ExpressionFactory& f = *expression_factory_;
  for (const auto& entry : action_assignments_) {
    Node* v = fluent_term(entry.first->name());
    for (const ActionAssignment& assignment : entry.second) {
      const std::shared_ptr<ActionImpl>& action = assignment.first;
      const AnmlToLtl& tr = translator(action);
      Node* a = action_variables_.at(action->name());
      Node* e = assignment.second;
      Node* p = start_term(action);
      if (f.is_temporal_expression(e)) {
        // The time stays the action's start when the assignment has no qualifier.
        p = tr(e->child(0)->child(0));
        e = e->child(1);
      }
      Node* w = tr(e->child(1));
      Node* begins = l.make_and(l.make_not(a), l.make_x(a));
      Node* effect = nullptr;
      if (reads_fluents(w)) {
        // For energy := energy - 2 at time 5, with states at 4 and 5, this holds in the state at
        // 4: the next time is 5, and an energy of 10 there must be followed by 8.
        Node* step =
            l.make_and(l.make_x(l.make_equals(time_, p)), l.make_equals(l.make_next(v), w));
        effect = l.make_or(step, l.make_x(l.make_u(a, l.make_and(before_end(action), step))));
      } else {
        Node* reached = l.make_and(l.make_equals(time_, p), l.make_equals(v, w));
        // `before_end` need not hold in the state that is reached, so an effect at the end can
        // fall in the state after the last running one. With start 2, duration 3 and running
        // states at 2 and 4, it is met at 5.
        effect = l.make_x(l.make_u(before_end(action), reached));
      }
      conjuncts.push_back(l.make_g(l.make_imply(begins, effect)));
    }
  }
}

// True in the running states that do not lie at the end time. A running state exactly at the end
// is excluded because the state after it is no longer bound to this run's start and duration.
Node* LtlEncoder::before_end(const std::shared_ptr<ActionImpl>& action) {
  LtlExpressionFactory& l = ltl_factory_;
  Node* end = l.make_plus(start_term(action), duration_term(action));
  return l.make_and(action_variables_.at(action->name()),
                    l.make_not(l.make_equals(time_, end)));
}

// True in every state whose next step belongs to the run. With start 2, duration 3 and states at
// 0, 2, 4 and 5, it holds at 0, 2 and 4 whether or not the action is still running at 5.
Node* LtlEncoder::run_step(const std::shared_ptr<ActionImpl>& action) {
  return ltl_factory_.make_or(ltl_factory_.make_x(action_variables_.at(action->name())),
                              before_end(action));
}

// Expects a translated term, since it recognises fluents by their variable nodes. A value built
// only from constants, starts and durations gives false.
bool LtlEncoder::reads_fluents(Node* term) const {
  if (ltl_factory_.is_variable_reference(term)) return fluent_terms_.count(term) != 0;
  for (Node* child : term->children()) {
    if (reads_fluents(child)) return true;
  }
  return false;
}

// States for each fluent that its value may change only on a step with exactly one cause, a cause
// being a step into the time of an assignment to it. With `without_problem_assignments`, the
// problem's own assignments do not count as causes.
Node* LtlEncoder::encode_frame_condition(bool without_problem_assignments) {
  LtlExpressionFactory& l = ltl_factory_;
  model::ExpressionFactory& f = *expression_factory_;
  auto time_of = [&](Node* e) {
    return f.is_temporal_expression(e) ? e->child(0)->child(0) : f.make_start_anchor();
  };
  std::vector<Node*> conjuncts;
  for (const auto& entry : problem_->fluents) {
    const std::shared_ptr<FluentImpl>& fluent = entry.second;
    Node* v = fluent_term(fluent->name());
    std::vector<Node*> causes;
    if (!without_problem_assignments) {
      auto it = problem_assignments_.find(fluent);
      if (it != problem_assignments_.end()) {
        for (Node* e : it->second) {
          causes.push_back(l.make_x(l.make_equals(time_, problem_translator_(time_of(e)))));
        }
      }
    }
    // An action's step into its effect's time: the state at an end time may
    // follow the run's last running state, and the change into it must still
    // count as the action's, or a simultaneous assignment would go unseen.
    auto it = action_assignments_.find(fluent);
    if (it != action_assignments_.end()) {
      for (const ActionAssignment& assignment : it->second) {
        // The time is read by the translator of the action that owns the assignment, as it may
        // refer to that action's start or duration.
        Node* t = translator(assignment.first)(time_of(assignment.second));
        causes.push_back(
            l.make_and(run_step(assignment.first), l.make_x(l.make_equals(time_, t))));
      }
    }
    // With two causes A and B, a change implies (A or B) and not (A and B). Every pair is
    // excluded, so four causes give six exclusions. The rule binds only steps that change the
    // value.
    std::vector<Node*> consequences{disjunction(causes)};
    for (std::size_t i = 0; i < causes.size(); ++i) {
      for (std::size_t j = i + 1; j < causes.size(); ++j) {
        consequences.push_back(l.make_not(l.make_and(causes[i], causes[j])));
      }
    }
    Node* changes = l.make_not(l.make_equals(v, l.make_next(v)));
    conjuncts.push_back(l.make_g(l.make_imply(changes, l.make_and(consequences))));
  }
  return conjunction(conjuncts);
}

// Covers both initial values and assignments at later times. Initial values are stated without a
// temporal operator and so apply to the first state alone.
Node* LtlEncoder::encode_tils() {
  LtlExpressionFactory& l = ltl_factory_;
  model::ExpressionFactory& f = *expression_factory_;
  std::vector<Node*> conjuncts;
  for (const auto& entry : problem_assignments_) {
    Node* v = fluent_term(entry.first->name());
    for (Node* e : entry.second) {
      if (!f.is_temporal_expression(e)) {
        conjuncts.push_back(l.make_equals(v, problem_translator_(e->child(1))));
        continue;
      }
      Node* t = e->child(0)->child(0);
      Node* value = problem_translator_(e->child(1)->child(1));
      if (model::is_initial_value_time(f, t)) {
        conjuncts.push_back(l.make_equals(v, value));
        continue;
      }
      Node* at = problem_translator_(t);
      // An assignment of 3 to x at time 5 gives E > 5 and, at some point, a state with T = 5 and x
      // = 3. Some state must therefore fall exactly on that time, before the end of time.
      conjuncts.push_back(l.make_gt(end_of_time_, at));
      conjuncts.push_back(l.make_f(l.make_and(l.make_equals(time_, at), l.make_equals(v, value))));
    }
  }
  return conjunction(conjuncts);
}

// Takes the problem's expressions that are not assignments. Unlike in an action, a condition
// without a time is refused here rather than given a default one.
Node* LtlEncoder::encode_goals() {
  model::ExpressionFactory& f = *expression_factory_;
  std::vector<Node*> conjuncts;
  for (Node* e : problem_->expressions) {
    if (f.is_assign(e)) continue;
    if (!f.is_temporal_expression(e)) {
      LtlEncoderError error("The problem-level condition '");
      error << expression_excerpt(e) << "' has no time qualifier";
      throw error;
    }
    if (f.is_assign(e->child(1))) continue;
    if (f.is_contains(e->child(0))) throw LtlEncoderError("'contains' is not supported.");
    encode_goal(e->child(0), e->child(1), conjuncts);
  }
  return conjunction(conjuncts);
}

void LtlEncoder::encode_goal(Node* qualifier, Node* goal, std::vector<Node*>& conjuncts) {
  LtlExpressionFactory& l = ltl_factory_;
  model::ExpressionFactory& f = *expression_factory_;
  Node* T = time_;
  Node* E = end_of_time_;
  Node* zero = l.make_integer_constant(integer(0));
  Node* p = problem_translator_(qualifier->child(0));
  Node* g = problem_translator_(goal);
  // The last state before time reaches p; and the first state when p is 0,
  // since no state lies before it.
  Node* last_before =
      l.make_g(l.make_imply(l.make_and(l.make_lt(T, p), l.make_x(l.make_ge(T, p))), g));
  Node* initial =
      l.make_g(l.make_imply(l.make_and(l.make_equals(T, p), l.make_equals(T, zero)), g));
  if (f.is_point_interval(qualifier)) {
    // The bound on E is needed because the other two are implications: if time stopped short of p
    // they would hold without the goal ever being tested. With p = 5 and states at 3 and 6, the
    // goal is read at 3.
    conjuncts.insert(conjuncts.end(), {l.make_ge(E, p), last_before, initial});
  } else if (f.is_closed_interval(qualifier) || f.is_right_open_interval(qualifier)) {
    Node* r = problem_translator_(qualifier->child(1));
    Node* inside = l.make_g(l.make_imply(l.make_and(l.make_ge(T, p), l.make_lt(T, r)), g));
    conjuncts.insert(conjuncts.end(), {l.make_ge(E, r), last_before, inside, initial});
  } else if (f.is_open_interval(qualifier) || f.is_left_open_interval(qualifier)) {
    Node* r = problem_translator_(qualifier->child(1));
    // No separate case for the first state is needed here: with p = 0 that state already satisfies
    // T <= p, and the next one lies after it.
    Node* after = l.make_g(l.make_imply(l.make_and(l.make_le(T, p), l.make_x(l.make_gt(T, p))), g));
    Node* inside = l.make_g(l.make_imply(l.make_and(l.make_gt(T, p), l.make_lt(T, r)), g));
    conjuncts.insert(conjuncts.end(), {l.make_ge(E, r), after, inside});
  }
}

Node* LtlEncoder::encode_problem() {
  Node* goals = encode_goals();
  Node* tils = encode_tils();
  return ltl_factory_.make_and(tils, goals);
}

// The variables are declared without initial or transition constraints, so the formula alone
// limits their behaviour. Encoding starts after the declarations are written; if it throws, they
// are already in `os`.
void LtlEncoder::print_smv_planning_model(std::ostream& os) {
  os << "MODULE main" << std::endl;
  os << "VAR" << std::endl;
  os << "  " << print_ltl_expression{time_} << " : real;" << std::endl;
  os << "  " << print_ltl_expression{end_of_time_} << " : real;" << std::endl;
  for (const auto& entry : action_variables_) {
    os << "  " << print_ltl_expression{entry.second} << " : boolean;" << std::endl;
  }
  for (const auto& entry : start_variables_) {
    os << "  " << print_ltl_expression{entry.second} << " : real;" << std::endl;
  }
  for (const auto& entry : duration_variables_) {
    os << "  " << print_ltl_expression{entry.second} << " : real;" << std::endl;
  }
  for (const auto& entry : fluent_variables_) {
    // The type comes from the variable, not from the fluent: a fluent of a user type has an
    // integer variable and must be declared as integer.
    std::shared_ptr<model::TypeBase> type =
        ltl_factory_.get_variable_from_reference(entry.second)->type();
    const char* declared = type->is_boolean()    ? " : boolean;"
                           : type->is_integer()  ? " : integer;"
                           : type->is_rational() ? " : real;"
                                                 : nullptr;
    if (declared != nullptr) {
      os << "  " << print_ltl_expression{entry.second} << declared << std::endl;
    }
  }
  os << "LTLSPEC" << std::endl;
  Node* domain = encode_domain();
  Node* problem = encode_problem();
  // The problem's assignments must count as causes here, or a timed assignment that changes a
  // value, as demanded by encode_tils, would contradict the frame condition.
  Node* frame = encode_frame_condition(false);
  Node* spec = ltl_factory_.make_not(ltl_factory_.make_and({domain, problem, frame}));
  os << print_ltl_expression{spec} << ";" << std::endl;
}

}  // namespace ltl
}  // namespace ridaz
