/*
 * Builds small planning problems in which one fluent, pos, moves over named places, and offers
 * helpers to estimate, solve and inspect them. Place instances are made on first use and kept in
 * one map, from which graph() fills the problem, so edges, start and goal register the places they
 * name. A test turns the parts into a problem, constructs a planner with a heuristic chosen by
 * option or made by by_place(), and passes it to solve(), which gives back a partial-order plan.
 */
#pragma once

// Problems for the tests of the ZOvezud planner: a walk over a graph of
// places, with a heuristic function that reads the current place.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/free_var_params_compiler.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {

class ZOvezudTest : public PlannerTest {
 protected:
  using Planner = zovezud::ZOvezudPlanner;
  using Edge = std::pair<std::string, std::string>;

  std::shared_ptr<UserTypeImpl> place = mf.make_user_type("Place");
  std::shared_ptr<FluentImpl> pos = mf.make_fluent("pos", place, {}, {});
  std::map<std::string, std::shared_ptr<InstanceImpl>> places;

  // operator[] leaves a null entry for an unknown name, which is then filled, so repeated calls
  // with one name refer to the same instance.
  Node* at(std::string const& name) {
    auto& instance = places[name];
    if (!instance) instance = mf.make_instance(name, place);
    return f.make_instance_reference(instance);
  }
  Node* duration_is(long d) { return f.make_assign(f.make_duration_anchor(), num(d)); }
  Node* set(Node* target, Node* value) { return at_end(f.make_assign(target, value)); }

  // "go_<from>_<to>" for every edge; pos starts at `start`, the goal is to be
  // at `goal`. `extra` joins the problem's parts.
  ProblemParts graph(std::vector<Edge> const& edges, std::string const& start,
                     std::string const& goal) {
    ProblemParts parts;
    parts.user_types = {place};
    parts.fluents = {pos};
    for (auto const& edge : edges) {
      parts.actions.push_back(
          mf.make_action("go_" + edge.first + "_" + edge.second, {}, false, {},
                         {duration_is(1), at_start(f.make_equals(app(pos), at(edge.first))),
                          set(app(pos), at(edge.second))},
                         {}));
    }
    // The goal comes last: tests drop it with pop_back() to get a problem without goals.
    parts.expressions = {at_start(f.make_assign(app(pos), at(start))),
                         at_end(f.make_equals(app(pos), at(goal)))};
    // This must follow the actions and expressions above, because at() adds to the map while they
    // are built. A place first named after graph() returns is not among the problem's instances.
    for (auto const& entry : places) parts.instances.push_back(entry.second);
    return parts;
  }

  // A heuristic function giving each place its estimate; `seen` collects
  // the places of the states it is asked about.
  Planner::HeuristicFunction by_place(std::map<std::string, double> estimates,
                                      std::vector<std::string>* seen = nullptr) {
    // The estimates are copied, but the fixture and `seen` are captured by pointer and must
    // outlive the planner. A place without an estimate makes at() throw std::out_of_range, after
    // it was recorded in `seen`.
    return [this, estimates, seen](ridaz::SearchState const* state,
                                   Interpretation const& interpretation) {
      Node* value = state->value(interpretation, app(pos));
      std::string const& name = f.get_instance_from_reference(value)->name();
      if (seen != nullptr) seen->push_back(name);
      return estimates.at(name);
    };
  }

  // The compilers the planner applied, in order.
  static std::vector<std::string> kinds(ridaz::Planner const& planner) {
    std::vector<std::string> result;
    for (auto const& t : planner.transformers) {
      model::BasicTransformer const& transformer = *t;
      if (dynamic_cast<model::Flattener const*>(&transformer)) result.push_back("flatten");
      if (dynamic_cast<model::ForallCompiler const*>(&transformer)) result.push_back("forall");
      if (dynamic_cast<model::FreeVarParamsCompiler const*>(&transformer)) {
        result.push_back("free vars");
      }
      if (dynamic_cast<model::TemporalUncertaintyCompiler const*>(&transformer)) {
        result.push_back("uncertainty");
      }
      if (dynamic_cast<model::Grounder const*>(&transformer)) result.push_back("ground");
      if (dynamic_cast<model::SetCompiler const*>(&transformer)) result.push_back("sets");
    }
    return result;
  }
  // Null means that no plan was found, or, with a failed expectation, that the plan is of another
  // kind.
  std::shared_ptr<POTPlan> solve(Planner& planner) {
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return nullptr;
    auto pot = std::dynamic_pointer_cast<POTPlan>(plan);
    EXPECT_TRUE(pot) << "not a partial-order plan";
    return pot;
  }
};

}  // namespace testing
}  // namespace ridaz
