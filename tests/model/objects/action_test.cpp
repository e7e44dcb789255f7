/*
 * Exercises actions mainly through what they derive from their body of expressions: whether the
 * duration is uncertain, which timings lie apart from the plain start and end, and whether there
 * is continuous change or a quantifier. The fixture's helpers build timed expressions and duration
 * constraints, and a fresh action made outside the factory's registry receives them one by one.
 * The lifetime tests go through the model factory instead, to check that interned actions and
 * instances disappear with their last holder.
 */
#include <set>

#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

class ActionTest : public testing::ModelObjectsTest {
 protected:
  Node* start() { return ef().make_start_anchor(); }
  Node* end() { return ef().make_end_anchor(); }
  Node* plus(Node* t, long k) { return ef().make_plus(t, integer_constant(k)); }
  Node* assign_f() { return ef().make_assign(f_ref, integer_constant(1)); }
  Node* at(Node* t, Node* e) { return ef().make_temporal_expression(ef().make_point_interval(t), e); }
  Node* over(Node* lower, Node* upper, Node* e) {
    return ef().make_temporal_expression(ef().make_closed_interval(lower, upper), e);
  }
  // A duration constraint is an in-assignment of an interval to the duration anchor. This is the
  // shape that the uncertainty tests expect an action to recognise.
  Node* duration_in(Node* interval) {
    return ef().make_in_assign(ef().make_duration_anchor(), interval);
  }
  Node* duration_between(long lower, long upper) {
    return duration_in(ef().make_closed_interval(integer_constant(lower), integer_constant(upper)));
  }
  // The order of the given body does not survive in the action, which keeps its expressions in
  // order of creation and without duplicates.
  std::shared_ptr<ActionImpl> with(std::vector<Node*> body) {
    auto a = action("act");
    for (Node* e : body) a->add_expression(e);
    return a;
  }

  // The fluents are held as members because the tests read them through f_ref and c_ref. They must
  // be declared before those references, since members are initialised in order of declaration.
  std::shared_ptr<FluentImpl> f = fluent("f", std::make_shared<IntegerTypeBase>());
  std::shared_ptr<FluentImpl> cond = fluent("c", boolean);
  Node* f_ref = ef().make_fluent_reference(f, {});
  Node* c_ref = ef().make_fluent_reference(cond, {});
};

TEST_F(ActionTest, Shape) {
  auto a = std::make_shared<ActionImpl>(env, "move", std::vector<std::string>{"Robot"}, true);
  EXPECT_EQ(a->name(), "move");
  EXPECT_EQ(a->path(), (std::vector<std::string>{"Robot"}));
  EXPECT_TRUE(a->is_process());
  EXPECT_FALSE(a->has_parameters());
  EXPECT_TRUE(a->simulated_effects().empty());
  auto effect = std::make_shared<SimulatedEffectImpl>();
  // Simulated effects are not deduplicated: the same object added twice counts twice, unlike an
  // expression added twice.
  a->add_simulated_effect(effect);
  a->add_simulated_effect(effect);
  EXPECT_EQ(a->simulated_effects().size(), 2u);
}

// The path, the parameters and the simulated effects are each given alone
// (or not at all): each reads back as given, the others empty, and a second
// action is not touched by the first one's.
TEST_F(ActionTest, PathParametersAndEffectsEachReadBackAlone) {
  auto parameter = std::make_shared<ParameterImpl>("p", boolean);
  auto effect = std::make_shared<SimulatedEffectImpl>();
  // Round 0 gives nothing, round 1 only the path, round 2 only the parameter and round 3 only the
  // effect.
  for (int given = 0; given < 4; ++given) {
    std::vector<std::string> path;
    if (given == 1) path = {"Robot", "Arm"};
    auto a = std::make_shared<ActionImpl>(env, "a", path, false);
    // This action receives nothing in any round, so anything found in it later would have leaked
    // from the other one.
    auto plain = std::make_shared<ActionImpl>(env, "b", std::vector<std::string>{}, false);
    if (given == 2) a->add_parameter(parameter);
    if (given == 3) a->add_simulated_effect(effect);
    EXPECT_EQ(a->path(), path) << given;
    EXPECT_EQ(a->has_parameters(), given == 2) << given;
    EXPECT_EQ(a->parameters(),
              (given == 2 ? std::vector<std::shared_ptr<ParameterImpl>>{parameter}
                          : std::vector<std::shared_ptr<ParameterImpl>>{}))
        << given;
    EXPECT_EQ(a->simulated_effects().size(), given == 3 ? 1u : 0u) << given;
    EXPECT_TRUE(plain->path().empty());
    EXPECT_FALSE(plain->has_parameters());
    EXPECT_TRUE(plain->simulated_effects().empty());
  }
  // A second parameter of the same name is refused, the first kept.
  auto a = std::make_shared<ActionImpl>(env, "a", std::vector<std::string>{}, false);
  a->add_parameter(parameter);
  EXPECT_THROW(a->add_parameter(std::make_shared<ParameterImpl>("p", boolean)), RidazError);
  EXPECT_EQ(a->parameters().size(), 1u);
}

TEST_F(ActionTest, EmptyBodyAnswersNothing) {
  auto a = action("idle");
  EXPECT_FALSE(a->is_temporally_uncertain(false));
  EXPECT_FALSE(a->is_temporally_uncertain(true));
  EXPECT_FALSE(a->has_intermediate_effects());
  EXPECT_TRUE(a->intermediate_expressions().empty());
  EXPECT_FALSE(a->has_continuous_change());
  EXPECT_FALSE(a->has_forall());
}

TEST_F(ActionTest, ScopeKeepsCreationOrderWithoutRepetition) {
  // Creating the nodes in this order fixes the expected result. Adding e3, e1, e2, e1 must read
  // back as e1, e2, e3, with the repeated e1 kept once.
  Node* e1 = ef().make_not(c_ref);
  Node* e2 = ef().make_and(c_ref, e1);
  Node* e3 = ef().make_or(e1, e2);
  auto a = with({e3, e1, e2, e1});
  EXPECT_EQ(std::vector<Node*>(a->expressions.begin(), a->expressions.end()),
            (std::vector<Node*>{e1, e2, e3}));
  EXPECT_EQ(testing::error_text<InvalidParameterError>([&] { a->add_expression(nullptr); }),
            "InvalidParameterError: An expression was expected");
}

TEST_F(ActionTest, TemporalUncertainty) {
  // The field any_interval is the expected answer to is_temporally_uncertain(false), for which a
  // duration assignment of any width is enough. The field real_uncertainty is the answer to
  // is_temporally_uncertain(true), which also needs bounds that differ.
  struct UncertaintyCase {
    const char* label;
    std::vector<Node*> body;
    bool any_interval;
    bool real_uncertainty;
  };
  // The first constraint allows exactly 5 and the second 5 to 7. Creating the fixed one first
  // matters for the case where the first assignment decides: the body is kept in creation order,
  // so the fixed one is met first and the answer is false despite the range after it.
  Node* fixed = duration_between(5, 5);
  Node* ranged = duration_between(5, 7);
  const std::vector<UncertaintyCase> cases = {
      {"equal bounds", {fixed}, true, false},
      {"different bounds", {ranged}, true, true},
      {"wrapped equal bounds", {at(start(), fixed)}, true, false},
      {"wrapped different bounds", {at(start(), ranged)}, true, true},
      // A point interval holds one bound only: the duration is fixed.
      {"point interval", {duration_in(ef().make_point_interval(integer_constant(4)))}, true,
       false},
      {"wrapped point interval",
       {at(start(), duration_in(ef().make_point_interval(integer_constant(4))))}, true, false},
      {"first assignment decides", {fixed, ranged}, true, false},
      {"other expressions skipped", {c_ref, at(start(), assign_f())}, false, false},
  };
  for (const UncertaintyCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = with(c.body);
    EXPECT_EQ(a->is_temporally_uncertain(false), c.any_interval);
    EXPECT_EQ(a->is_temporally_uncertain(true), c.real_uncertainty);
  }
}

TEST_F(ActionTest, IntermediateTimings) {
  // The two expectations are separate because the queries can disagree. An assignment over start
  // to end + 1 makes has_intermediate_effects true but is not listed, while a condition or an
  // increase over the same interval is listed as well.
  struct TimingCase {
    const char* label;
    Node* expression;
    bool intermediate;       // has_intermediate_effects
    bool listed;             // in intermediate_expressions
  };
  // Bounds at the bare start or end are not intermediate; a bound with an offset, such as start +
  // 1 or end + 1, is. Despite its name, has_intermediate_effects also answers true for conditions
  // with such a bound. An effect without a timing counts for neither query.
  const std::vector<TimingCase> cases = {
      {"effect at start", at(start(), assign_f()), false, false},
      {"condition over all", over(start(), end(), c_ref), false, false},
      {"effect after start", at(plus(start(), 1), assign_f()), true, true},
      {"effect with a late end", over(start(), plus(end(), 1), assign_f()), true, false},
      {"condition with a late end", over(start(), plus(end(), 1), c_ref), true, true},
      {"condition from a late start", over(plus(start(), 1), end(), c_ref), true, true},
      {"increase with a late end",
       over(start(), plus(end(), 1), ef().make_increase(f_ref, integer_constant(2))), true, true},
      {"untimed effect", assign_f(), false, false},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = with({c.expression});
    EXPECT_EQ(a->has_intermediate_effects(), c.intermediate);
    EXPECT_EQ(a->intermediate_expressions().count(c.expression), c.listed ? 1u : 0u);
    EXPECT_EQ(a->intermediate_expressions().size(), c.listed ? 1u : 0u);
  }
}

TEST_F(ActionTest, IntermediateExpressionsOfAMixedBody) {
  // Of the four expressions in the body only these two have a shifted bound, so exactly they must
  // be returned.
  Node* inside = at(plus(start(), 1), assign_f());
  Node* during = over(start(), plus(end(), 1), c_ref);
  auto a = with({at(start(), assign_f()), inside, during, over(start(), end(), c_ref)});
  EXPECT_EQ(a->intermediate_expressions(), (std::unordered_set<Node*>{inside, during}));
}

TEST_F(ActionTest, ContinuousChangeAndQuantifiers) {
  // An increase by time multiplied by 2 depends on the time anchor, which makes the change
  // continuous. It has to be found inside the temporal expression and after an unrelated
  // condition.
  Node* timed = ef().make_increase(f_ref, ef().make_times(ef().make_time_anchor(), integer_constant(2)));
  EXPECT_TRUE(with({c_ref, over(start(), end(), timed)})->has_continuous_change());
  EXPECT_FALSE(with({c_ref, at(start(), assign_f())})->has_continuous_change());

  auto x = std::make_shared<ParameterImpl>("x", boolean);
  Node* quantified = ef().make_forall({x}, {ef().make_parameter_reference(x)});
  // The quantifier sits below a conjunction, so looking only at the top node of each expression
  // would miss it.
  EXPECT_TRUE(with({ef().make_and(c_ref, quantified)})->has_forall());
  EXPECT_FALSE(with({c_ref})->has_forall());
  EXPECT_FALSE(with({ef().make_and(c_ref, quantified)})->has_continuous_change());
}

TEST_F(ActionTest, ActionLtOrdersByName) {
  auto a = action("a");
  auto ab = action("ab");
  auto b = action("b");
  auto other_b = action("b");
  // The comparison uses names alone, and a name sorts before its own extensions: a, ab, b. The two
  // actions named b are equivalent, so the set keeps only the first of them and holds three of the
  // four.
  ActionLt lt;
  EXPECT_TRUE(lt(a, ab));
  EXPECT_TRUE(lt(ab, b));
  EXPECT_FALSE(lt(b, a));
  EXPECT_FALSE(lt(b, other_b));
  EXPECT_FALSE(lt(other_b, b));
  std::set<std::shared_ptr<ActionImpl>, ActionLt> ordered{b, a, other_b, ab};
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(*ordered.begin(), a);
}

TEST(ActionLifetimeTest, InternedActionsAndInstancesLeaveTheirRegistries) {
  Environment env;
  auto& mf = *env.model_factory;
  auto t = mf.make_user_type("T");
  Node* goal = env.expression_factory.make_boolean_constant(true);
  // Weak pointers watch the objects without keeping them alive, so they can tell whether the
  // block's own holders were the last.
  std::weak_ptr<ActionImpl> first_action;
  std::weak_ptr<InstanceImpl> first_instance;
  {
    auto a = mf.make_action("go", {}, false, {}, {goal}, {});
    auto i = mf.make_instance("i", t);
    first_action = a;
    first_instance = i;
    // The process flag differs from the first call, yet the same action comes back: the flag plays
    // no part in deciding whether two actions are equal.
    EXPECT_EQ(mf.make_action("go", {}, true, {}, {goal}, {}), a);
    EXPECT_EQ(mf.make_instance("i", t), i);
  }
  // The registries must not own their entries. If they did, both objects would still be alive
  // here.
  EXPECT_TRUE(first_action.expired());
  EXPECT_TRUE(first_instance.expired());
  // Making the same names again must not run into entries left by the destroyed objects.
  EXPECT_EQ(mf.make_action("go", {}, false, {}, {goal}, {})->name(), "go");
  EXPECT_EQ(mf.make_instance("i", t)->name(), "i");
}

TEST(ActionLifetimeTest, ActionOutlivingItsFactoryIsDestroyedQuietly) {
  std::shared_ptr<ActionImpl> a;
  {
    Environment env;
    a = env.model_factory->make_action("go", {}, false, {}, {}, {});
  }
  EXPECT_EQ(a->name(), "go");
  // The destructor runs here with the factory already destroyed, so it must not try to remove the
  // action from a registry that no longer exists. The test passes by getting through this line.
  a.reset();
}

}  // namespace
}  // namespace model
}  // namespace ridaz
