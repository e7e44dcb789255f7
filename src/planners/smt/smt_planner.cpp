#include "planners/smt/smt_planner.hpp"

#include <iostream>

#include "compilers/basic_transformer.hpp"
#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/finite_domains.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/objects/action.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/interference_rule.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "plans/plan_epsilon.hpp"
#include "plans/time_triggered_plan.hpp"
#include "planners/classical/initial_values.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/classical/unsupported_features.hpp"
#include "planners/smt/to_smt_walker.hpp"

namespace ridaz {

SmtPlanner::SmtPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem)
    : Planner(env, std::move(problem)), factory_(env) {
  try {
    compile();
    replaced_initial_values_ = replaced_initial_values(env, *this->problem);
    collect_effects();
    domains_.reset(new model::FiniteDomains(env, this->problem->all_instances()));
    unsigned long k = 0;
    for (auto const& entry : this->problem->all_instances()) {
      instances_.emplace(entry.second, factory_.make_rational_constant(rational(k++)));
    }
  } catch (...) {
    for (auto& w : walkers_) delete w.second;
    walkers_.clear();
    throw;
  }
}

SmtPlanner::~SmtPlanner() {
  for (auto& w : walkers_) delete w.second;
  walkers_.clear();
}

std::string SmtPlanner::name() const { return "SMT Planner"; }

void SmtPlanner::compile() {
  // Said in the user's terms, as the other planners say it, before the
  // compilers, and the translation of each step, meet it in theirs.
  refuse_increments(env.expression_factory, *problem);
  for (auto const& entry : problem->user_types) {
    model::UserTypeImpl const& user_type = *entry.second;
    if (!user_type.actions.empty() || !user_type.user_types.empty() || !user_type.fluents.empty()) {
      apply_compiler<model::Flattener>();
      break;
    }
  }
  if (problem->has_forall()) apply_compiler<model::ForallCompiler>();
  if (problem->has_temporal_uncertainty()) apply_compiler<model::TemporalUncertaintyCompiler>();
  if (problem->has_sets()) {
    if (!problem->is_ground(true)) apply_compiler<model::Grounder>(false, true);
    apply_compiler<model::SetCompiler>();
  }
  if (problem->has_continuous_change()) throw InternalError("Continuous change is not supported!");
  if (problem->has_processes()) throw InternalError("Processes are not supported!");
}

void SmtPlanner::collect_effects() {
  model::ExpressionSimplifier simplifier(env);
  model::ExpressionFactory& ef = env.expression_factory;
  auto add = [&](Node* e, ActionPtr const& a) {
    std::shared_ptr<Effect> effect = get_effect(ef, simplifier(e), a);
    if (effect) effects_[effect->fluent].push_back(effect);
  };
  for (Node* e : problem->expressions) {
    if (replaced_initial_values_.count(e) == 0) add(e, nullptr);
  }
  for (auto const& entry : problem->actions) {
    for (Node* e : entry.second->expressions) add(e, entry.second);
  }
}

SmtPlanner::Outcome SmtPlanner::decide(SolverPtr const& solver, bool abstract) {
  smt::SmtResult result = solver->solve();
  if (!abstract) return result == smt::SAT ? PLAN : NEXT_HORIZON;
  // Only an unsatisfiable relaxation proves that no plan exists; an
  // undecided one leaves the next horizon to try. A satisfiable one only
  // says that a plan of this horizon may exist.
  if (result == smt::UNSAT) return UNSOLVABLE;
  return result == smt::SAT ? PLAN : NEXT_HORIZON;
}

bool SmtPlanner::encode_horizon(unsigned long h, SolverPtr& solver,
                                model::ExpressionSimplifier& simplifier, bool optimal,
                                bool relaxed, bool separate) {
  solver = factory_.make_smt_solver(optimal);
  bool abstract = false;
  if (optimal) {
    auto optimizer = std::static_pointer_cast<smt::SmtOptimizer>(solver);
    abstract = encode_optimization_objectives(h, optimizer, simplifier) && relaxed;
  }
  encode(h, solver, simplifier, abstract);
  // The separation is part of the encoding from the start: checking models
  // after the fact and encoding again with the rules they broke costs
  // several solver runs at the horizons that matter most.
  if (separate) {
    for (Node* rule : interference_rules(h, simplifier, abstract)) solver->add_assertion(rule);
  }
  return abstract;
}

SmtPlanner::Outcome SmtPlanner::solve_horizon(unsigned long h, SolverPtr& solver,
                                              model::ExpressionSimplifier& simplifier) {
  bool const separate = problem->interference_rule() == model::InterferenceRule::kEpsilonApart;
  bool const optimal = env.configuration.get_boolean_value("smt-optimal");
  bool const abstract = encode_horizon(h, solver, simplifier, optimal, true, separate);
  Outcome const outcome = decide(solver, abstract);
  if (outcome == UNSOLVABLE && separate) {
    // A relaxation made unsatisfiable by the rules proves nothing about
    // longer plans; the same one without them still may.
    bool const bare_abstract = encode_horizon(h, solver, simplifier, optimal, true, false);
    return decide(solver, bare_abstract) == UNSOLVABLE ? UNSOLVABLE : NEXT_HORIZON;
  }
  if (outcome != PLAN || !abstract) return outcome;
  // The relaxation ends its concrete part anywhere after the last step and
  // leaves the problem's end effects to the abstract step, so its model may
  // not replay. The plan comes from the exact encoding of this horizon,
  // whose end is where the plan's replay puts it, optimised alike: its
  // last time point is the plan's end.
  encode_horizon(h, solver, simplifier, true, false, separate);
  return decide(solver, false);
}

namespace {

// How many models whose plans the validator rejects a solve excludes before
// it gives up. Each horizon has finitely many classes of models for
// arguments of finite domains, and the horizons are bounded; the number
// bounds the rest (an argument of a numeric type) and the time a fault of
// the encoding that every model shares can take.
constexpr unsigned long kRejectedModels = 64;

}  // namespace

std::shared_ptr<Plan> SmtPlanner::solve() {
  // Read as every planner reads it, so a value they refuse is refused here
  // too, though only a problem with PDDL's separation uses it.
  plan_epsilon(env.configuration);
  guard_reads_without_value();
  model::ExpressionSimplifier simplifier(env);
  long m = env.configuration.get_integer_value("smt-max-horizon");
  if (m <= 2) return nullptr;
  PlanReplay replay(env, transformers.empty() ? problem : transformers.front()->source_problem,
                    name());
  unsigned long rejected = 0;
  for (unsigned long h = 2; h < static_cast<unsigned long>(m); ++h) {
    RIDAZ_LOG(LogLevel::INFO) << "[SMTPlanner] h: " << h;
    SolverPtr solver;
    Outcome outcome = solve_horizon(h, solver, simplifier);
    // A model whose plan the validator rejects is excluded with every model
    // of its class, and the same solver asked again; none left, the next
    // horizon.
    while (outcome == PLAN) {
      std::shared_ptr<Plan> plan = map_back(build_plan(h, solver));
      if (replay.accepts(plan)) return plan;
      if (++rejected == kRejectedModels) replay.refuse_rejected();
      RIDAZ_LOG(LogLevel::DEBUG) << "[SMTPlanner] The validator rejects the plan of a model of "
                                    "horizon "
                                 << h << ": excluded";
      solver->add_assertion(exclusion(h, solver, simplifier));
      outcome = decide(solver, false);
    }
    if (outcome == UNSOLVABLE) {
      RIDAZ_LOG(LogLevel::INFO)
          << "[SMTPlanner] The formula with the abstract step is unsatisfiable: problem unsolvable.";
      break;
    }
  }
  replay.refuse_rejected();
  return nullptr;
}

std::shared_ptr<TimeTriggeredPlan> SmtPlanner::build_plan(unsigned long h, SolverPtr const& solver) {
  model::ExpressionFactory& ef = env.expression_factory;
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // Step 0 is the initial state: the encoding starts no action there.
  for (unsigned long i = 1; i < h; ++i) {
    rational start = factory_.get_rational_constant(solver->get_value(t(i)));
    for (auto const& entry : problem->actions) {
      ActionPtr const& a = entry.second;
      if (!factory_.is_true(solver->get_value(action(a, i)))) continue;
      rational duration = factory_.get_rational_constant(solver->get_value(dur(a, i)));
      std::vector<Node*> values;
      for (auto const& p : a->parameters()) {
        Node* v = solver->get_value(parameter(p, i));
        auto type = p->type();
        if (type->is_boolean()) {
          values.push_back(ef.make_boolean_constant(factory_.is_true(v)));
        } else if (type->is_rational() || type->is_integer()) {
          values.push_back(factory_.is_integer_constant(v)
                               ? ef.make_integer_constant(factory_.get_integer_constant(v))
                               : ef.make_rational_constant(factory_.get_rational_constant(v)));
        } else if (type->is_user_defined()) {
          Node* reference = nullptr;
          for (auto const& o : instances_) {
            if (o.second == v) reference = ef.make_instance_reference(o.first);
          }
          if (reference == nullptr) {
            InvalidParameterError error("Found an unknown instance ");
            error << "in the SMT model: " << p->name();
            throw error;
          }
          values.push_back(reference);
        } else {
          InvalidParameterError error("Unknown parameter type: ");
          error << p->name();
          throw error;
        }
      }
      plan->add_step(std::make_shared<TimeTriggeredStep>(start, a, values, duration, nullptr, nullptr));
    }
  }
  return plan;
}

void SmtPlanner::print_debug_information(SolverPtr const& solver) {
  std::ostream& out = std::cout;
  std::string const rule(40, '/');
  auto line = [&](Node* v) {
    out << smt::print_formula{v} << " = " << smt::print_formula{solver->get_value(v)} << std::endl;
  };
  out << std::endl << rule << std::endl;
  out << "T FORMULAE:" << std::endl;
  for (auto const& e : t_vars_) line(e.second);
  out << std::endl << "DUR FORMULAE:" << std::endl;
  for (auto const& e : dur_vars_) line(e.second);
  out << std::endl << "FLUENT FORMULAE:" << std::endl;
  for (auto const& e : fluent_vars_) line(e.second);
  out << std::endl << "FLUENT FUNCTION FORMULAE:" << std::endl;
  for (auto const& e : fluent_function_vars_) line(e.second);
  out << std::endl << "PARAM FORMULAE:" << std::endl;
  for (auto const& e : parameter_vars_) line(e.second);
  out << std::endl << "ACTION FORMULAE:" << std::endl;
  for (auto const& e : action_vars_) line(e.second);
  out << std::endl << "INSTANCES:" << std::endl;
  for (auto const& e : instances_) {
    out << e.first->name() << " = " << smt::print_formula{solver->get_value(e.second)} << std::endl;
  }
  out << std::endl << "CONCRETE GOAL:" << std::endl;
  if (concrete_goal_ != nullptr) out << smt::print_formula{concrete_goal_} << std::endl;
  out << std::endl << "MOD FLUENTS:" << std::endl;
  for (auto const& e : mod_fluent_vars_) line(e.second);
  out << std::endl << "MOD FLUENT FUNCTIONS:" << std::endl;
  for (auto const& e : mod_fluent_function_vars_) line(e.second);
  out << rule << std::endl << std::endl;
}

}  // namespace ridaz
