// How fluent values move between steps: the frame axioms (a value changes
// only when an assignment falls on the step, and never two at once), the
// modification variables of the abstract step, and the value of a fluent
// application whose arguments are formulas.

#include <optional>
#include <unordered_map>

#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/finite_domains.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "planners/smt/smt_planner.hpp"

namespace ridaz {

std::vector<std::shared_ptr<Effect>>& SmtPlanner::effects_of(FluentPtr const& f) {
  return effects_[f];
}

std::vector<std::vector<Node*>> const& SmtPlanner::ground_tuples(FluentPtr const& f) {
  auto it = tuples_.find(f);
  if (it != tuples_.end()) return it->second;
  for (auto const& p : f->parameters()) {
    if (!p->type()->is_finite_domain()) {
      InternalError error("Unsupported infinite-domain parameter: ");
      error << p->name();
      throw error;
    }
  }
  // The count is checked for overflow; an empty domain gives no tuple.
  model::DomainCombinations combinations(*domains_, f->parameters(), f->name());
  std::vector<std::vector<Node*>> tuples;
  for (unsigned long x = 0; x < combinations.count(); ++x) {
    tuples.push_back(combinations.values());
    combinations.next();
  }
  return tuples_.emplace(f, std::move(tuples)).first->second;
}

bool SmtPlanner::tuple_equalities(ActionPtr const& a, std::vector<Node*> const& v,
                                  std::vector<Node*> const& arguments, unsigned long i,
                                  unsigned long k, unsigned long h, bool abstract,
                                  std::vector<Node*>& equalities) {
  smt::SmtFactory& F = factory_;
  for (std::size_t j = 0; j < v.size(); ++j) {
    Node* g = to_smt(a, v[j], 0, 0, 0, h, abstract);
    Node* x = to_smt(a, arguments[j], i - 1, k, i - 1, h, abstract);
    if (F.is_constant(g) && F.is_constant(x)) {
      if (g != x) return false;
    } else {
      equalities.push_back(F.make_equals(g, x));
    }
  }
  return true;
}

namespace {

// Whether a time is a number no later than 0, the time of step 0: every
// later step lies after it, so a happening there (a problem's initial
// value) never falls on one of them.
bool at_or_before_start(smt::SmtFactory& F, Node* time) {
  if (F.is_rational_constant(time)) return F.get_rational_constant(time) <= rational(0);
  if (F.is_integer_constant(time)) return F.get_integer_constant(time) <= integer(0);
  return false;
}

}  // namespace

std::vector<smt_keys::Cause> SmtPlanner::causes(FluentPtr const& f, std::vector<Node*> const& v,
                                                unsigned long i, unsigned long h, bool abstract) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  bool const parametric = f->has_parameters();
  std::vector<smt_keys::Cause> found;
  for (auto const& effect : effects_of(f)) {
    ActionPtr const& a = effect->action;
    std::vector<unsigned long> ks;
    if (!a) {
      ks.push_back(0);
    } else if (model::is_start_point(ef, effect->time)) {
      ks.push_back(i);
    } else {
      for (unsigned long k = 1; k <= i; ++k) ks.push_back(k);
    }
    for (unsigned long k : ks) {
      Node* time = to_smt(a, effect->time, i, a ? k : 0, i, h, abstract);
      // Steps are counted from 1 here: a cause that can never hold there
      // would only give the solver formulas to refute, pairs of them in
      // the exclusions below and in the separation of happenings.
      if (!a && at_or_before_start(F, time)) break;
      std::vector<Node*> parts;
      // A constant argument naming another tuple excludes the effect at
      // every occurrence step alike.
      if (!tuple_equalities(a, v, effect->arguments, i, k, h, abstract, parts)) break;
      Node* at = F.make_equals(t(i), time);
      Node* cause;
      if (parametric) {
        parts.push_back(at);
        if (a) parts.push_back(action(a, k));
        cause = F.make_and(parts);
      } else {
        cause = a ? F.make_and(action(a, k), at) : at;
      }
      found.push_back({cause, {a.get(), a ? k : 0, effect->time}, effect->value});
    }
  }
  return found;
}

void SmtPlanner::encode_frame_axioms(unsigned long h, SolverPtr& solver, bool abstract) {
  smt::SmtFactory& F = factory_;
  model::ExpressionFactory& ef = env.expression_factory;
  std::unordered_map<void const*, ActionPtr> actions;
  for (auto const& entry : problem->actions) actions.emplace(entry.second.get(), entry.second);
  // How long after its step's start a happening of an action lies, where
  // that is one number at every step: empty otherwise.
  auto offset = [&](smt_keys::Cause const& c) -> std::optional<rational> {
    auto const read = model::anchored_time(ef, c.happening.time);
    if (!read) return std::nullopt;
    if (ef.is_start_anchor(read->anchor)) return read->offset;
    Node* d = dur(actions.at(c.happening.action), c.happening.occurrence);
    if (!F.is_rational_constant(d)) return std::nullopt;
    return F.get_rational_constant(d) + read->offset;
  };
  // Two writes that the rest of the encoding already keeps off one step:
  // of different truth values, since the effects that their actions assert
  // there contradict each other, or of one action at different steps as
  // far from their steps' starts, since the steps' times differ. Their
  // exclusions were most of the formula and only slowed the solver.
  auto apart = [&](smt_keys::Cause const& x, smt_keys::Cause const& y) {
    if (ef.is_boolean_constant(x.value) && ef.is_boolean_constant(y.value) && x.value != y.value) {
      return true;
    }
    if (x.happening.action == nullptr || x.happening.action != y.happening.action) return false;
    if (x.happening.occurrence == y.happening.occurrence) return false;
    auto const ox = offset(x);
    return ox && ox == offset(y);
  };
  step_causes_.assign(h, {});
  static std::vector<std::vector<Node*>> const no_arguments{{}};
  for (auto const& entry : problem->fluents) {
    FluentPtr const& f = entry.second;
    bool parametric = f->has_parameters();
    for (unsigned long i = 1; i < h; ++i) {
      auto const& tuples = parametric ? ground_tuples(f) : no_arguments;
      for (auto const& v : tuples) {
        Node* cur = parametric ? fluent_function(f, v, i) : fluent(f, i);
        Node* prev = parametric ? fluent_function(f, v, i - 1) : fluent(f, i - 1);
        Node* changed = F.make_not(F.make_equals(prev, cur));
        std::vector<smt_keys::Cause> const found = this->causes(f, v, i, h, abstract);
        std::vector<Node*> causes;
        for (smt_keys::Cause const& c : found) {
          causes.push_back(c.formula);
          step_causes_[i].push_back(c.formula);
        }
        if (causes.empty()) {
          solver->add_assertion(F.make_not(changed));
        } else if (causes.size() == 1) {
          solver->add_assertion(F.make_imply(changed, causes[0]));
        } else {
          solver->add_assertion(F.make_imply(changed, F.make_or(causes)));
          for (std::size_t j = 0; j < causes.size(); ++j) {
            for (std::size_t k = j + 1; k < causes.size(); ++k) {
              if (apart(found[j], found[k])) continue;
              solver->add_assertion(F.make_not(F.make_and(causes[j], causes[k])));
            }
          }
        }
      }
    }
  }
}

void SmtPlanner::encode_mod_formula(unsigned long h, SolverPtr& solver, bool abstract) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  Node* last = t(h - 1);
  auto witnesses = [&](FluentPtr const& f, std::vector<Node*> const* v) {
    std::vector<Node*> W;
    for (auto const& effect : effects_of(f)) {
      bool skip = false;
      for (std::size_t j = 0; v != nullptr && j < v->size(); ++j) {
        Node* arg = effect->arguments[j];
        if (ef.is_constant(arg) && ef.is_constant((*v)[j]) && arg != (*v)[j]) skip = true;
      }
      if (skip) continue;
      ActionPtr const& a = effect->action;
      if (!a) {
        W.push_back(F.make_gt(to_smt(a, effect->time, 0, 0, 0, h, abstract), last));
        continue;
      }
      for (unsigned long k = 1; k <= h; ++k) {
        // t_k plus the translated time point (itself based on t_k): the
        // witness keeps this sum, so a start effect compares 2·t_k.
        Node* when = F.make_plus(t(k), to_smt(a, effect->time, 0, k, 0, h, abstract));
        W.push_back(F.make_and(action(a, k), F.make_gt(when, last)));
      }
    }
    return F.make_or(W);
  };
  for (auto const& entry : problem->fluents) {
    FluentPtr const& f = entry.second;
    if (!f->has_parameters()) {
      solver->add_assertion(F.make_iff(mod_fluent(f), witnesses(f, nullptr)));
      continue;
    }
    for (auto const& v : ground_tuples(f)) {
      solver->add_assertion(F.make_iff(mod_fluent_function(f, v), witnesses(f, &v)));
    }
  }
}

Node* SmtPlanner::fluent_encoding(FluentPtr const& f, std::vector<Node*> const& args,
                                  unsigned long step, bool abstract) {
  if (!f->has_parameters()) return fluent(f, step);
  smt::SmtFactory& F = factory_;
  for (auto const& p : f->parameters()) {
    if (!p->type()->is_finite_domain()) {
      InternalError error("Unsupported infinite-domain parameter: ");
      error << p->name();
      throw error;
    }
    if (domains_->size(p->type(), p->name()) == 0) {
      InternalError error("A parameter have no possible instances: ");
      error << p->name() << " in fluent " << f->name();
      throw error;
    }
  }
  auto const& tuples = ground_tuples(f);
  if (tuples.empty() || args.size() != f->parameters().size()) {
    InternalError error(
        "Found a fluent function applied to parameters that do not match the formal "
        "specification: ");
    error << f->name();
    throw error;
  }
  Node* result = nullptr;
  for (std::size_t x = 0; x < tuples.size(); ++x) {
    auto const& v = tuples[x];
    Node* cur = fluent_function(f, v, step);
    if (x == 0) {
      result = cur;
      continue;
    }
    std::vector<Node*> E;
    bool cannot_match = false;
    for (std::size_t j = 0; j < v.size(); ++j) {
      Node* g = to_smt(nullptr, v[j], 0, 0, 0, 0, abstract);
      if (F.is_constant(g) && F.is_constant(args[j])) {
        if (g != args[j]) {
          cannot_match = true;
          break;
        }
      } else {
        E.push_back(F.make_equals(args[j], g));
      }
    }
    if (cannot_match) continue;
    if (E.empty()) return cur;
    result = F.make_ite(F.make_and(E), cur, result);
  }
  return result;
}

}  // namespace ridaz
