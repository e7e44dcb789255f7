// A grounder told of static facts makes, of the ground actions of the plain
// pruning grounder, exactly those that no static fact rules out: with the
// same names, the same bodies (the same nodes, in the same order), the same
// values and costs. It makes the expression nodes of the run in the same
// order as the plain grounder, so that nodes made afterwards are numbered
// alike, and logs the same lines but the final count.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/grounding/static_facts.hpp"
#include "parsers/pddl_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Grounder;
using model::StaticFacts;
using Pruning = Grounder::StaticPruning;
using Builder = std::function<std::shared_ptr<ProblemInstanceImpl>(Environment&)>;

// One grounding, in an environment of its own.
struct Grounding {
  Environment env;
  std::shared_ptr<Grounder> grounder;
  std::vector<std::string> log;
  // The number the first node made after the grounding gets.
  std::uint64_t next_node = 0;
};

std::unique_ptr<Grounding> ground(const Builder& build, Pruning pruning) {
  auto run = std::make_unique<Grounding>();
  run->grounder = std::make_shared<Grounder>(build(run->env), false, true, pruning);
  {
    LogCapture capture;
    run->grounder->do_computation();
    for (const std::string& line : capture.messages()) {
      if (line.find("Grounding completed!") == std::string::npos) run->log.push_back(line);
    }
  }
  run->next_node = run->env.expression_factory.make_integer_constant(integer(987654321))->id;
  return run;
}

Builder pddl(const std::string& text) {
  return [text](Environment& env) {
    std::istringstream in(text);
    PddlParser parser(env);
    return parser.parse(in);
  };
}

template <typename Map>
std::vector<std::string> names(const Map& declarations) {
  std::vector<std::string> result;
  for (const auto& entry : declarations) result.push_back(entry.first);
  return result;
}

std::vector<std::uint64_t> ids(const ActionImpl& action) {
  std::vector<std::uint64_t> result;
  for (Node* e : action.expressions) result.push_back(e->id);
  return result;
}

std::vector<std::string> printed(const std::vector<Node*>& nodes) {
  std::vector<std::string> result;
  for (Node* n : nodes) {
    std::ostringstream os;
    os << print_expression{n};
    result.push_back(os.str());
  }
  return result;
}

std::vector<std::string> body_text(const ActionImpl& action) {
  return printed(std::vector<Node*>(action.expressions.begin(), action.expressions.end()));
}

std::string cost_text(const Grounder& grounder, const std::shared_ptr<ActionImpl>& action) {
  for (const auto& metric : grounder.result_problem->metrics()) {
    if (metric->kind != model::MINIMIZE_ACTION_COST) continue;
    const auto& costs = static_cast<const model::MinimizeActionCost&>(*metric).costs;
    auto found = costs.find(action);
    return found == costs.end() ? "none" : printed({found->second}).front();
  }
  return "no metric";
}

struct Comparison {
  std::size_t left_out = 0;  // by the static facts
  std::vector<std::string> log;
};

bool denied_by(const StaticFacts& facts, const ActionImpl& action) {
  return std::any_of(action.expressions.begin(), action.expressions.end(),
                     [&](Node* e) { return facts.denies(e); });
}

// The facts static per application, told from the plain grounder's actions:
// the applications none of them assigns, then those that none of the
// actions those facts leave assigns (`assigned`).
std::unique_ptr<StaticFacts> per_application_facts(Grounding& plain,
                                                   std::unordered_set<Node*>& assigned) {
  model::ExpressionFactory& f = plain.env.expression_factory;
  const ProblemInstanceImpl& source = *plain.grounder->source_problem;
  const auto& actions = plain.grounder->result_problem->actions;
  std::unordered_set<Node*> all;
  for (const auto& entry : actions) {
    for (Node* e : entry.second->expressions) StaticFacts::collect_assigned(f, e, all);
  }
  const StaticFacts first(f, source, StaticFacts::Conditions::ANY, all);
  for (const auto& entry : actions) {
    if (denied_by(first, *entry.second)) continue;
    for (Node* e : entry.second->expressions) StaticFacts::collect_assigned(f, e, assigned);
  }
  return std::make_unique<StaticFacts>(f, source, StaticFacts::Conditions::ANY, assigned);
}

// Grounds the problem both ways and compares.
Comparison compare_groundings(const Builder& build, Pruning pruning) {
  auto plain = ground(build, Pruning::NONE);
  auto pruned = ground(build, pruning);
  const auto& all = plain->grounder->result_problem->actions;
  const auto& kept = pruned->grounder->result_problem->actions;
  std::unordered_set<Node*> assigned_by_kept;
  const std::unique_ptr<StaticFacts> facts =
      pruning == Pruning::ANY_CONDITION_PER_APPLICATION
          ? per_application_facts(*plain, assigned_by_kept)
          : std::make_unique<StaticFacts>(plain->env.expression_factory,
                                          *plain->grounder->source_problem,
                                          pruning == Pruning::AT_OPENING
                                              ? StaticFacts::Conditions::AT_OPENING
                                              : StaticFacts::Conditions::ANY);
  // Nodes are shared by the runs' factories only by number.
  EXPECT_EQ(pruned->grounder->assigned_by_kept_actions().size(), assigned_by_kept.size());
  std::size_t left_out = 0;
  for (const auto& entry : all) {
    SCOPED_TRACE(entry.first);
    const ActionImpl& action = *entry.second;
    const bool denied = denied_by(*facts, action);
    auto found = kept.find(entry.first);
    EXPECT_EQ(found == kept.end(), denied);
    if (found == kept.end()) {
      ++left_out;
      continue;
    }
    EXPECT_EQ(body_text(*found->second), body_text(action));
    EXPECT_EQ(ids(*found->second), ids(action));
    EXPECT_EQ(printed(pruned->grounder->action_back_table().at(found->second).second),
              printed(plain->grounder->action_back_table().at(entry.second).second));
    EXPECT_EQ(cost_text(*pruned->grounder, found->second),
              cost_text(*plain->grounder, entry.second));
  }
  EXPECT_EQ(kept.size() + left_out, all.size());
  EXPECT_EQ(pruned->next_node, plain->next_node);
  EXPECT_EQ(pruned->log, plain->log);
  return {left_out, plain->log};
}

// Trucks drive along static roads between places, and visit pairs of
// places. Type guards, a static road map (one road a loop), an inequality,
// two deletions of one fluent at one time (a drop when both are one place),
// a condition over the whole action and one at its end, and names that the
// ground names must step around: an action whose name starts like another's
// and objects named like ground actions.
const std::string kRoads = R"(
(define (domain roads)
 (:requirements :typing :durative-actions :negative-preconditions :equality)
 (:types obj)
 (:predicates (place ?p - obj) (truck ?t - obj) (road ?a - obj ?b - obj)
              (loc ?t - obj ?p - obj) (free ?p - obj) (seen ?p - obj))
 (:durative-action drive
  :parameters (?t - obj ?from - obj ?to - obj)
  :duration (= ?duration 2)
  :condition (and (at start (truck ?t)) (at start (road ?from ?to))
                  (at start (loc ?t ?from)) (at start (not (= ?from ?to))))
  :effect (and (at start (not (loc ?t ?from))) (at end (loc ?t ?to))))
 (:durative-action drive-back
  :parameters (?t - obj ?from - obj ?to - obj)
  :duration (= ?duration 3)
  :condition (and (at start (road ?to ?from)) (at start (loc ?t ?from))
                  (over all (truck ?t)))
  :effect (and (at start (not (loc ?t ?from))) (at end (loc ?t ?to))))
 (:durative-action visit
  :parameters (?a - obj ?b - obj)
  :duration (= ?duration 1)
  :condition (and (at start (road ?a ?b)) (at start (free ?a)) (at end (place ?b)))
  :effect (and (at start (not (free ?a))) (at start (not (free ?b)))
               (at end (seen ?a)) (at end (seen ?b)))))
(define (problem roads-1)
 (:domain roads)
 (:objects p1 p2 p3 t1 t2 drive-2 visit-0 - obj)
 (:init (place p1) (place p2) (place p3) (truck t1) (truck t2)
        (road p1 p2) (road p2 p3) (road p3 p1) (road p2 p2)
        (loc t1 p1) (loc t2 p3) (free p1) (free p2) (free p3))
 (:goal (and (seen p1) (seen p3))))
)";

TEST(GrounderStaticPruningTest, TheActionsOfThePlainGrounderLessThoseAStaticFactRulesOut) {
  // Of the 7 * 7 * 7 drives, 49 have the same start and end, and 6 go by a
  // road in a truck; the 343 drives back need a road back (28 of them) and
  // a truck all along (8); of the 49 visits, 7 visit one place twice and 3
  // follow a road.
  EXPECT_EQ(compare_groundings(pddl(kRoads), Pruning::AT_OPENING).left_out,
            (294u - 6u) + (343u - 28u) + (42u - 3u));
  EXPECT_EQ(compare_groundings(pddl(kRoads), Pruning::ANY_CONDITION).left_out,
            (294u - 6u) + (343u - 8u) + (42u - 3u));
  // Every place a non-truck could be is one it is never at, at the start
  // and for good, which rules out nothing more.
  EXPECT_EQ(compare_groundings(pddl(kRoads), Pruning::ANY_CONDITION_PER_APPLICATION).left_out,
            (294u - 6u) + (343u - 8u) + (42u - 3u));
}

// Kinds as predicates: any object in any role, and only trucks move. A
// hoist's place is assigned by actions a kind rules out (a hoist driven or
// loaded as a crate) and so is static per hoist: of the 6 loads and 6
// unloads that the kinds leave, those of a hoist at another place go too.
// The planner tests' fixture, domain and problem as one text.
std::string hoists() {
  const std::string base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/ftp/hoists-";
  std::ostringstream text;
  for (const char* part : {"domain.pddl", "problem.pddl"}) {
    std::ifstream in(base + part);
    EXPECT_TRUE(in) << base + part;
    text << in.rdbuf() << "\n";
  }
  return text.str();
}

TEST(GrounderStaticPruningTest, FactsStaticPerApplicationRuleOutMore) {
  // 4 * 3 * 3 drives, 9 of the truck; 4 * 4 * 4 * 3 loads and as many
  // unloads.
  const std::size_t kinds = (36u - 9u) + 2 * (192u - 6u);
  EXPECT_EQ(compare_groundings(pddl(hoists()), Pruning::ANY_CONDITION).left_out, kinds);
  EXPECT_EQ(compare_groundings(pddl(hoists()), Pruning::ANY_CONDITION_PER_APPLICATION).left_out,
            kinds + 2 * 4u);
}

// Players push boxes across a yard of static links. Two pairs of
// assignments to one fluent at one time collide when the player is the
// box (at start where it stands is where the box is, at end where the box
// goes is where it came from); an inequality is false where two places are
// one; an assignment to a fixed place collides with one to a parameter
// place. Static facts pass over blocks at every level, where several of
// these drops overlap.
const std::string kYard = R"(
(define (domain yard)
 (:requirements :typing :durative-actions :negative-preconditions :equality)
 (:types thing place dir)
 (:constants home - place)
 (:predicates (player ?t - thing) (box ?t - thing) (on ?t - thing ?p - place) (clear ?p - place)
              (next ?a - place ?b - place ?d - dir) (goal ?p - place) (done ?t - thing))
 (:durative-action push
  :parameters (?p - thing ?s - thing ?ppos - place ?from - place ?to - place ?d - dir)
  :duration (= ?duration 1)
  :condition (and (at start (player ?p)) (at start (box ?s)) (at start (on ?p ?ppos))
                  (at start (on ?s ?from)) (at start (clear ?to))
                  (over all (next ?ppos ?from ?d)) (over all (next ?from ?to ?d))
                  (over all (not (goal ?to))))
  :effect (and (at start (not (on ?p ?ppos))) (at start (not (on ?s ?from)))
               (at start (not (clear ?to))) (at end (on ?p ?from)) (at end (on ?s ?to))
               (at end (clear ?ppos)) (at start (not (done ?s)))))
 (:durative-action carry
  :parameters (?a - thing ?x - place ?b - thing ?y - place)
  :duration (= ?duration 2)
  :condition (and (at start (not (= ?x ?y))) (at start (box ?b)) (over all (next ?x ?y north))
                  (at start (on ?a ?x)))
  :effect (and (at end (on ?a ?y)) (at end (on ?b home)) (at start (not (clear ?x))))))
(define (problem yard-1)
 (:domain yard)
 (:objects p1 p2 p3 p4 - place north south - dir me you b1 b2 - thing)
 (:init (player me) (player you) (box b1) (box b2) (box you) (goal p4)
        (next p1 p2 north) (next p2 p3 north) (next p3 p4 north) (next home p1 north)
        (next p4 p3 south) (next p3 p2 south) (next p2 p1 south) (next p2 p2 south)
        (next p1 home south)
        (on me p1) (on you p2) (on b1 p2) (on b2 p3) (clear home) (clear p4))
 (:goal (and (on b1 p3))))
)";

TEST(GrounderStaticPruningTest, OverlappingDropsInTheBlocksPassedOverAreCountedOnce) {
  // The names after each block passed over tell whether its drops were
  // counted right, each one once.
  const Comparison comparison = compare_groundings(pddl(kYard), Pruning::ANY_CONDITION);
  EXPECT_EQ(comparison.left_out, 3851u);
}

// The model builders' common ground: robots r1 and r2, places l1 to l3,
// and conditions and effects at the start or the end of an action.
struct RobotsAndPlaces {
  explicit RobotsAndPlaces(Environment& env)
      : f(env.expression_factory),
        mf(*env.model_factory),
        robot(mf.make_user_type("robot")),
        location(mf.make_user_type("location")),
        robots{mf.make_instance("r1", robot), mf.make_instance("r2", robot)},
        locations{mf.make_instance("l1", location), mf.make_instance("l2", location),
                  mf.make_instance("l3", location)} {}

  static std::shared_ptr<ParameterImpl> param(const std::string& name,
                                              std::shared_ptr<TypeBase> type) {
    return std::make_shared<ParameterImpl>(name, std::move(type));
  }
  Node* at_start(Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_start_anchor()), e);
  }
  Node* at_end(Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_end_anchor()), e);
  }
  std::shared_ptr<ProblemInstanceImpl> problem(
      const std::vector<std::shared_ptr<ActionImpl>>& actions,
      const std::vector<std::shared_ptr<model::FluentImpl>>& fluents,
      const std::vector<std::shared_ptr<model::ConstantImpl>>& constants,
      const std::vector<Node*>& init,
      const std::vector<std::shared_ptr<model::PlanQualityMetric>>& metrics) {
    std::vector<std::shared_ptr<InstanceImpl>> instances = robots;
    instances.insert(instances.end(), locations.begin(), locations.end());
    return mf.make_problem_instance(actions, fluents, constants, instances, {robot, location},
                                    init, {}, metrics);
  }

  model::ExpressionFactory& f;
  model::ModelFactory& mf;
  std::shared_ptr<UserTypeImpl> robot;
  std::shared_ptr<UserTypeImpl> location;
  std::vector<std::shared_ptr<InstanceImpl>> robots;
  std::vector<std::shared_ptr<InstanceImpl>> locations;
};

// Built through the model: an integer parameter whose values the grounder
// makes as it reaches them, a boolean one, a constant without a value for
// one robot (those combinations drop), a condition that is false for some
// values, a cost per ground action, and a static link map.
std::shared_ptr<ProblemInstanceImpl> build_links(Environment& env) {
  RobotsAndPlaces world(env);
  model::ExpressionFactory& f = world.f;
  model::ModelFactory& mf = world.mf;
  const auto& param = RobotsAndPlaces::param;
  auto start = [&](Node* e) { return world.at_start(e); };
  auto end = [&](Node* e) { return world.at_end(e); };
  const auto& robot = world.robot;
  const auto& location = world.location;
  const auto& robots = world.robots;
  const auto& locations = world.locations;
  auto boolean = mf.make_boolean_type();
  auto at = mf.make_fluent("at", boolean, {}, {param("r", robot), param("l", location)});
  auto link = mf.make_fluent("link", boolean, {}, {param("a", location), param("b", location)});
  auto speed_table = std::make_shared<FunctionValueImpl>();
  speed_table->add_assignment({f.make_instance_reference(robots[0])},
                              f.make_integer_constant(integer(31)));
  auto speed = mf.make_constant("speed", mf.make_integer_type(integer(0), integer(99)), {},
                                {param("r", robot)}, {{"", speed_table}});

  auto r = param("r", robot);
  auto from = param("from", location);
  auto to = param("to", location);
  auto n = param("n", mf.make_integer_type(integer(30), integer(32)));
  auto fast = param("fast", boolean);
  Node* R = f.make_parameter_reference(r);
  Node* From = f.make_parameter_reference(from);
  Node* To = f.make_parameter_reference(to);
  Node* N = f.make_parameter_reference(n);
  Node* Fast = f.make_parameter_reference(fast);
  auto go = mf.make_action(
      "go", {}, false, {r, from, to, n, fast},
      {start(f.make_fluent_reference(at, {R, From})), start(f.make_fluent_reference(link, {From, To})),
       start(f.make_gt(f.make_constant_reference(speed, {R}), N)),
       start(f.make_or({Fast, f.make_fluent_reference(link, {To, From})})),
       start(f.make_assign(f.make_fluent_reference(at, {R, From}),
                           f.make_boolean_constant(false))),
       end(f.make_assign(f.make_fluent_reference(at, {R, To}), f.make_boolean_constant(true))),
       f.make_assign(f.make_duration_anchor(), N)},
      {});
  auto cost = std::make_shared<model::MinimizeActionCost>();
  cost->add_cost(go, f.make_plus(N, f.make_integer_constant(integer(1))));

  std::vector<Node*> init;
  for (std::size_t a = 0; a < locations.size(); ++a) {
    for (std::size_t b = 0; b < locations.size(); ++b) {
      const bool linked = (a + 1) % locations.size() == b || (a == 0 && b == 0);
      init.push_back(start(f.make_assign(
          f.make_fluent_reference(link, {f.make_instance_reference(locations[a]),
                                         f.make_instance_reference(locations[b])}),
          f.make_boolean_constant(linked))));
    }
  }
  for (const auto& robot_instance : robots) {
    for (const auto& place : locations) {
      init.push_back(start(f.make_assign(
          f.make_fluent_reference(at, {f.make_instance_reference(robot_instance),
                                       f.make_instance_reference(place)}),
          f.make_boolean_constant(place == locations[0]))));
    }
  }
  return world.problem({go}, {at, link}, {speed}, init, {cost});
}

// Of the 108 combinations, those of r2 drop for its speed and those of r1
// at 31 or 32 for being too slow; of the 18 left, 4 fast ones follow a link,
// and one slow one a link that has a link back (slow, the alternative
// simplifies to that static literal).
TEST(GrounderStaticPruningTest, IntegerValuesUndefinedConstantsAndCostsComeOutAlike) {
  const Comparison comparison = compare_groundings(build_links, Pruning::AT_OPENING);
  EXPECT_EQ(comparison.left_out, 13u);
  // r2's places are static per application, but only its dropped
  // combinations read them.
  EXPECT_EQ(compare_groundings(build_links, Pruning::ANY_CONDITION_PER_APPLICATION).left_out,
            compare_groundings(build_links, Pruning::ANY_CONDITION).left_out);
  EXPECT_NE(std::find_if(comparison.log.begin(), comparison.log.end(),
                         [](const std::string& line) {
                           return line.find("--> Pruning 54 combinations of action go") == 0;
                         }),
            comparison.log.end());
}

// Robots go to open places at a speed known for r1 only, which differs by
// place. A closed place passes over a whole block of robots, with r2's
// undefined speed in it, in every round of selection; the plain walk meets
// that undefined constant first, so its text leads the log line.
std::shared_ptr<ProblemInstanceImpl> build_closed_places(Environment& env) {
  RobotsAndPlaces w(env);
  model::ExpressionFactory& f = w.f;
  auto boolean = w.mf.make_boolean_type();
  auto at = w.mf.make_fluent("at", boolean, {}, {w.param("r", w.robot), w.param("l", w.location)});
  auto open = w.mf.make_fluent("open", boolean, {}, {w.param("l", w.location)});
  auto speed_table = std::make_shared<FunctionValueImpl>();
  for (std::size_t l = 0; l < w.locations.size(); ++l) {
    speed_table->add_assignment(
        {f.make_instance_reference(w.robots[0]), f.make_instance_reference(w.locations[l])},
        f.make_integer_constant(integer(static_cast<long>(l) + 1)));
  }
  auto speed =
      w.mf.make_constant("speed", w.mf.make_integer_type(integer(0), integer(9)), {},
                         {w.param("r", w.robot), w.param("l", w.location)}, {{"", speed_table}});
  auto r = w.param("r", w.robot);
  auto l = w.param("l", w.location);
  Node* R = f.make_parameter_reference(r);
  Node* L = f.make_parameter_reference(l);
  auto go = w.mf.make_action(
      "go", {}, false, {r, l},
      {w.at_start(f.make_fluent_reference(open, {L})),
       w.at_start(f.make_gt(f.make_constant_reference(speed, {R, L}),
                            f.make_integer_constant(integer(0)))),
       w.at_end(f.make_assign(f.make_fluent_reference(at, {R, L}), f.make_boolean_constant(true))),
       f.make_assign(f.make_duration_anchor(), f.make_integer_constant(integer(1)))},
      {});
  std::vector<Node*> init;
  for (const auto& place : w.locations) {
    init.push_back(
        w.at_start(f.make_assign(f.make_fluent_reference(open, {f.make_instance_reference(place)}),
                                 f.make_boolean_constant(place != w.locations[0]))));
    for (const auto& robot : w.robots) {
      init.push_back(w.at_start(f.make_assign(
          f.make_fluent_reference(at, {f.make_instance_reference(robot),
                                       f.make_instance_reference(place)}),
          f.make_boolean_constant(false))));
    }
  }
  return w.problem({go}, {at, open}, {speed}, init, {});
}

TEST(GrounderStaticPruningTest, TheFirstUndefinedConstantOfABlockPassedOverInEveryRound) {
  for (Pruning pruning : {Pruning::ANY_CONDITION, Pruning::ANY_CONDITION_PER_APPLICATION}) {
    SCOPED_TRACE(static_cast<int>(pruning));
    const Comparison comparison = compare_groundings(build_closed_places, pruning);
    // r1 at l1, closed.
    EXPECT_EQ(comparison.left_out, 1u);
    const auto line = std::find_if(
        comparison.log.begin(), comparison.log.end(), [](const std::string& text) {
          return text.find("--> Pruning 3 combinations of action go") == 0;
        });
    ASSERT_NE(line, comparison.log.end());
    EXPECT_NE(line->find("l1"), std::string::npos) << *line;
  }
}

TEST(GrounderStaticPruningTest, OnlyAPruningGrounderOfActionsAloneLeavesActionsOut) {
  for (bool ground_fluents : {false, true}) {
    for (bool prune : {false, true}) {
      if (prune && !ground_fluents) continue;  // the case of the tests above
      SCOPED_TRACE(std::to_string(ground_fluents) + std::to_string(prune));
      Environment env;
      auto problem = pddl(kRoads)(env);
      Grounder plain(problem, ground_fluents, prune);
      plain.do_computation();
      Grounder told(problem, ground_fluents, prune, Pruning::ANY_CONDITION);
      told.do_computation();
      EXPECT_EQ(names(told.result_problem->actions), names(plain.result_problem->actions));
    }
  }
}

// Robots go to open places, as above, and wait for a number of ticks: a
// parameter without a finite domain, which keeps the wait off the walk.
std::shared_ptr<ProblemInstanceImpl> build_waits(Environment& env) {
  auto problem = build_closed_places(env);
  RobotsAndPlaces w(env);
  model::ExpressionFactory& f = w.f;
  auto r = w.param("r", w.robot);
  auto ticks = w.param("n", w.mf.make_integer_type());
  auto wait = w.mf.make_action(
      "wait", {}, false, {r, ticks},
      {f.make_assign(f.make_duration_anchor(), f.make_parameter_reference(ticks))}, {});
  std::vector<std::shared_ptr<ActionImpl>> actions{wait};
  for (const auto& entry : problem->actions) actions.push_back(entry.second);
  std::vector<std::shared_ptr<model::FluentImpl>> fluents;
  for (const auto& entry : problem->fluents) fluents.push_back(entry.second);
  std::vector<std::shared_ptr<model::ConstantImpl>> constants;
  for (const auto& entry : problem->constants) constants.push_back(entry.second);
  const std::vector<Node*> init(problem->expressions.begin(), problem->expressions.end());
  return w.problem(actions, fluents, constants, init, {});
}

// Each truck may leave one place only. A block of drives to one place
// holds the write of one truck's arrival there; another truck's arrival
// there comes only in a later block, which the drives already met would
// make look noted if a block's writes counted as noted by its first one.
const std::string kDepartures = R"(
(define (domain departures)
 (:requirements :typing :durative-actions)
 (:types obj)
 (:predicates (may-leave ?t - obj ?p - obj) (road ?a - obj ?b - obj) (loc ?t - obj ?p - obj))
 (:durative-action drive
  :parameters (?t - obj ?from - obj ?to - obj)
  :duration (= ?duration 1)
  :condition (and (at start (may-leave ?t ?from)) (at start (road ?from ?to))
                  (at start (loc ?t ?from)))
  :effect (and (at start (not (loc ?t ?from))) (at end (loc ?t ?to)))))
(define (problem departures-1)
 (:domain departures)
 (:objects t1 t2 p1 p2 p3 - obj)
 (:init (may-leave t1 p1) (may-leave t2 p3) (road p3 p1) (road p1 p2) (road p3 p2)
        (loc t1 p1) (loc t2 p3))
 (:goal (loc t1 p2)))
)";

TEST(GrounderStaticPruningTest, EveryWriteOfTheSelectedActionsIsNoted) {
  // Of the 5 * 5 * 5 drives, t1's from p1 to p2 and t2's from p3 to p1 and
  // to p2 are kept.
  EXPECT_EQ(compare_groundings(pddl(kDepartures), Pruning::ANY_CONDITION_PER_APPLICATION).left_out,
            125u - 3u);
}

// A planner skips its own filter when the grounder says it pruned per
// application: then no action made has a condition that the facts static
// by every write of the plain grounder's actions rule out.
TEST(GrounderStaticPruningTest, OnlyAWalkOfEveryActionPrunesPerApplication) {
  struct Case {
    const char* name;
    Builder build;
    Pruning pruning;
    bool per_application;
  };
  const std::vector<Case> cases = {
      {"roads", pddl(kRoads), Pruning::ANY_CONDITION_PER_APPLICATION, true},
      {"hoists", pddl(hoists()), Pruning::ANY_CONDITION_PER_APPLICATION, true},
      {"links", build_links, Pruning::ANY_CONDITION_PER_APPLICATION, true},
      {"hoists, per fluent", pddl(hoists()), Pruning::ANY_CONDITION, false},
      {"hoists, at opening", pddl(hoists()), Pruning::AT_OPENING, false},
      {"hoists, none", pddl(hoists()), Pruning::NONE, false},
      {"waits", build_waits, Pruning::ANY_CONDITION_PER_APPLICATION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env;
    Grounder grounder(c.build(env), false, true, c.pruning);
    grounder.do_computation();
    EXPECT_EQ(grounder.pruned_per_application(), c.per_application);
    if (!grounder.pruned_per_application()) continue;
    const StaticFacts facts(env.expression_factory, *grounder.source_problem,
                            StaticFacts::Conditions::ANY, grounder.assigned_applications());
    EXPECT_FALSE(facts.empty());
    for (const auto& entry : grounder.result_problem->actions) {
      EXPECT_FALSE(denied_by(facts, *entry.second)) << entry.first;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
