#pragma once

// Small hand-made problems for the relaxation heuristics: a few boolean
// fluents, a room-valued one, a counter and a cell per index, with the
// state variables numbered by the test and ground actions made on the fly.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {

class RelaxationTest : public PlannerTest {
 protected:
  using Dnf = ClassicalAction::Dnf;

  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<InstanceImpl> hall = mf.make_instance("hall", room);
  std::shared_ptr<InstanceImpl> kitchen = mf.make_instance("kitchen", room);
  std::shared_ptr<InstanceImpl> garden = mf.make_instance("garden", room);
  std::shared_ptr<TypeBase> index_type = integer_type(1, 2);
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  std::shared_ptr<FluentImpl> s = mf.make_fluent("s", boolean(), {}, {});
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", room, {}, {});
  std::shared_ptr<FluentImpl> counter = mf.make_fluent("counter", integer_type(0, 10), {}, {});
  // Unbounded: an increment keeps giving it new values.
  std::shared_ptr<FluentImpl> tally = mf.make_fluent("tally", mf.make_integer_type(), {}, {});
  std::shared_ptr<FluentImpl> cell =
      mf.make_fluent("cell", boolean(), {}, {param("i", index_type)});

  Interpretation interpretation;
  std::vector<std::shared_ptr<ActionImpl>> kept;
  std::vector<ClassicalAction> actions;
  std::shared_ptr<ProblemInstanceImpl> problem;

  RelaxationTest() {
    ProblemParts parts;
    parts.instances = {hall, kitchen, garden};
    parts.user_types = {room};
    parts.fluents = {p, q, r, s, at, counter, tally, cell};
    problem = parts.make(mf);
  }

  // The state variables, in slot order.
  void variables(std::vector<Node*> const& references) {
    for (Node* reference : references) interpretation.emplace(reference, interpretation.size());
  }
  zovezud::SearchState state(std::vector<Node*> const& values) {
    zovezud::SearchState result(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) result.write(i, values[i]);
    return result;
  }
  // A ground action of conditions and effects, no duration.
  void add_action(std::string const& name, std::vector<Node*> const& body) {
    kept.push_back(mf.make_action(name, {}, false, {}, body, {}));
    actions.emplace_back(problem, kept.back());
  }
  Node* set(std::shared_ptr<FluentImpl> const& fluent, Node* value, std::vector<Node*> args = {}) {
    return at_end(f.make_assign(app(fluent, std::move(args)), value));
  }
  Node* when(Node* condition) { return at_start(condition); }
  Node* inst(std::shared_ptr<InstanceImpl> const& i) { return f.make_instance_reference(i); }
  Node* in(std::shared_ptr<InstanceImpl> const& i) { return f.make_equals(app(at), inst(i)); }
  Node* no(std::shared_ptr<FluentImpl> const& fluent) { return f.make_not(app(fluent)); }
};

}  // namespace testing
}  // namespace ridaz
