/*
 * Checks a user type in its role as a scope: which declarations it accepts, which it refuses, and
 * how its feature queries gather answers from what it holds. Each test declares objects through
 * the add_ methods, then reads either the public tables or the queries. Refusals are compared as
 * full message text through error_text, so rewording a message in the model fails here. The
 * feature tests nest user types to show that a query on the outer one descends through the inner
 * ones, while name lookups stay at one level.
 */
#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using testing::error_text;

// A user type serves as the scope under test; the problem adds only the
// names of its instances and labels to the same rules.
class TypeScopeTest : public testing::ModelObjectsTest {
 protected:
  // duration :in [lower, upper], optionally inside a temporal expression.
  Node* duration_in(long lower, long upper) {
    // Both ends come from the arguments, so duration_in(5, 7) gives the action a choice of
    // durations instead of one fixed value. That choice is what has_temporal_uncertainty reacts
    // to.
    return ef().make_in_assign(
        ef().make_duration_anchor(),
        ef().make_closed_interval(integer_constant(lower), integer_constant(upper)));
  }
  // [start + 1] f := 1: an effect strictly inside the action.
  Node* intermediate_effect() {
    auto f = fluent("f", std::make_shared<IntegerTypeBase>());
    Node* at = ef().make_point_interval(
        ef().make_plus(ef().make_start_anchor(), integer_constant(1)));
    // The empty braces are the argument list of the reference, since f is declared without
    // parameters.
    return ef().make_temporal_expression(
        at, ef().make_assign(ef().make_fluent_reference(f, {}), integer_constant(1)));
  }

  // GoogleTest builds a new fixture object for each test, so names declared in one test cannot
  // clash with those of another.
  std::shared_ptr<UserTypeImpl> scope = user_type("Scope");
};

TEST_F(TypeScopeTest, OneNameOncePerScope) {
  using Add = std::function<void(const std::string&)>;
  // One adder per kind of declaration, all with the same signature, so the loops below can pair
  // kinds freely. Adding a kind changes the number of pairs and so the total expected at the end.
  const std::vector<std::pair<const char*, Add>> adders = {
      {"action", [&](const std::string& n) { scope->add_action(action(n)); }},
      {"user type", [&](const std::string& n) { scope->add_user_type(user_type(n)); }},
      {"fluent", [&](const std::string& n) { scope->add_fluent(fluent(n, boolean)); }},
      {"constant", [&](const std::string& n) { scope->add_constant(constant(n, boolean)); }},
  };
  // Both orders of a pair are tried, and also a kind with itself, because the four tables must
  // share one set of names whichever is filled first.
  for (size_t first = 0; first < adders.size(); ++first) {
    for (size_t second = 0; second < adders.size(); ++second) {
      SCOPED_TRACE(std::string(adders[first].first) + " then " + adders[second].first);
      // The name is built from both indices, for example "n12" for user type then fluent. It is
      // unique to the pair, so the first declaration succeeds and only the second can clash.
      const std::string name = "n" + std::to_string(first) + std::to_string(second);
      adders[first].second(name);
      EXPECT_EQ(error_text<RedefinitionError>([&] { adders[second].second(name); }),
                "RedefinitionError: Name '" + name + "' already defined in this scope");
    }
  }
  // Four kinds give 4 * 4 = 16 pairs, and each pair leaves just its first declaration behind. A
  // larger sum would mean that a refused object still reached a table.
  EXPECT_EQ(scope->actions.size() + scope->user_types.size() + scope->fluents.size() +
                scope->constants.size(),
            16u);
}

TEST_F(TypeScopeTest, FailedDeclarationKeepsTheFirst) {
  auto first = fluent("f", boolean);
  scope->add_fluent(first);
  EXPECT_THROW(scope->add_fluent(fluent("f", boolean)), RedefinitionError);
  // Comparing shared pointers compares the objects, so this would notice a replacement by the
  // second fluent even though both have the same name and type.
  EXPECT_EQ(scope->fluents.at("f"), first);
  EXPECT_EQ(scope->fluents.size(), 1u);
}

TEST_F(TypeScopeTest, ScopesDoNotLookInwardOrOutward) {
  auto nested = user_type("Nested");
  scope->add_user_type(nested);
  scope->add_action(action("go"));
  // The action "go" in the outer scope does not block this fluent, because a name has to be unique
  // only within the scope that declares it.
  nested->add_fluent(fluent("go", boolean));
  EXPECT_TRUE(nested->has_fluent("go"));
  EXPECT_FALSE(scope->has_fluent("go"));
  // A type's own name belongs to the scope that declares it, not to the scope it opens.
  EXPECT_FALSE(nested->has_name("Nested"));
  EXPECT_TRUE(scope->has_name("Nested"));
}

TEST_F(TypeScopeTest, NamesAreWalkedInByteOrder) {
  for (const char* n : {"b", "a", "B", "ab"}) scope->add_fluent(fluent(n, boolean));
  std::vector<std::string> order;
  for (const auto& entry : scope->fluents) order.push_back(entry.first);
  // Uppercase letters have smaller byte values than lowercase ones, so "B" leads, and "a" precedes
  // "ab" as its prefix. The names are inserted in another order, so a table that kept insertion
  // order would fail.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST_F(TypeScopeTest, SetTypesOncePerUserType) {
  auto robot = user_type("Robot");
  auto set = std::make_shared<SetTypeBase>(env, robot);
  EXPECT_FALSE(scope->has_set_type(robot));
  scope->add_set_type(set);
  EXPECT_TRUE(scope->has_set_type(robot));
  // Robot is only the element of the registered set and was not declared here, so its name stays
  // free in this scope.
  EXPECT_FALSE(scope->has_name("Robot"));
  // The second set is a different object over the same element. It is refused because the element
  // is the key, not the set object.
  EXPECT_EQ(error_text<RedefinitionError>(
                [&] { scope->add_set_type(std::make_shared<SetTypeBase>(env, robot)); }),
            "RedefinitionError: Set type 'set(Robot)' already defined in this scope");
  EXPECT_EQ(scope->set_types.at(robot), set);

  auto other = user_type("Other");
  other->add_set_type(set);
  EXPECT_TRUE(other->has_set_type(robot));
}

TEST_F(TypeScopeTest, SetTypeKeyedByTheUserTypeWhateverTheView) {
  // The element is handed over as a TypeBase, whose address differs from
  // the user type's; the table must still find it by the user type.
  auto robot = user_type("Robot");
  std::shared_ptr<TypeBase> robot_as_type = robot;
  scope->add_set_type(std::make_shared<SetTypeBase>(env, robot_as_type));
  EXPECT_TRUE(scope->has_set_type(robot));
  EXPECT_EQ(scope->set_types.begin()->first, robot);
}

TEST_F(TypeScopeTest, SetOfANonUserTypeIsRefused) {
  EXPECT_EQ(error_text<InvalidParameterError>(
                [&] { scope->add_set_type(std::make_shared<SetTypeBase>(env, boolean)); }),
            "InvalidParameterError: Set type 'set(boolean)' is not a set of a user type");
  // The refusal has to come before the table is changed, or an entry with no usable key would
  // remain.
  EXPECT_TRUE(scope->set_types.empty());
}

TEST_F(TypeScopeTest, UserTypeInsideItselfIsRefused) {
  auto nested = user_type("Nested");
  scope->add_user_type(nested);
  EXPECT_EQ(error_text<InvalidParameterError>([&] { scope->add_user_type(scope); }),
            "InvalidParameterError: User type 'Scope' cannot be declared inside itself");
  auto holder = user_type("Holder");
  holder->add_user_type(scope);
  // Holder contains Scope, which contains Nested, so putting Holder into Nested would close a
  // loop. The check therefore has to look through several levels, not just compare the two types
  // at hand.
  EXPECT_EQ(error_text<InvalidParameterError>([&] { nested->resolve_user_type(holder); }),
            "InvalidParameterError: User type 'Holder' cannot be declared inside itself");
  EXPECT_TRUE(nested->user_types.empty());
  // The same name elsewhere is fine.
  nested->add_user_type(user_type("Scope"));
}

TEST_F(TypeScopeTest, EmptyScopeHasNoFeatures) {
  // With nothing declared there is no parameter to break groundness, so it holds for both flag
  // values, while the other queries search for an example and find none.
  EXPECT_TRUE(scope->is_ground(true));
  EXPECT_TRUE(scope->is_ground(false));
  EXPECT_FALSE(scope->has_sets());
  EXPECT_FALSE(scope->has_processes());
  EXPECT_FALSE(scope->has_temporal_uncertainty());
  EXPECT_FALSE(scope->has_intermediate_effects());
}

TEST_F(TypeScopeTest, FeaturesOfActionsTwoLevelsDown) {
  auto middle = user_type("Middle");
  auto inner = user_type("Inner");
  middle->add_user_type(inner);
  scope->add_user_type(middle);
  scope->add_action(action("plain"));

  auto uncertain = action("uncertain");
  uncertain->add_expression(duration_in(5, 7));
  // The action joins after its type was nested two levels deep, so the query must read the current
  // contents and not an answer stored when the types were declared.
  inner->add_action(uncertain);
  EXPECT_TRUE(scope->has_temporal_uncertainty());
  EXPECT_FALSE(scope->has_intermediate_effects());
  EXPECT_FALSE(scope->has_processes());

  auto inside = action("inside");
  inside->add_expression(intermediate_effect());
  inner->add_action(inside);
  // This query returned false a few steps earlier. An implementation that remembered its first
  // answer would fail here.
  EXPECT_TRUE(scope->has_intermediate_effects());

  inner->add_action(action("flow", true));
  EXPECT_TRUE(scope->has_processes());
  // Name lookup stays in the type's own table, although the feature query from the outer scope
  // reached the same action.
  EXPECT_FALSE(middle->has_action("flow"));
}

TEST_F(TypeScopeTest, GroundnessOfActionsFluentsAndConstants) {
  auto t = user_type("T");
  auto f = fluent("f", boolean);
  f->add_parameter(std::make_shared<ParameterImpl>("x", t));
  scope->add_fluent(f);
  scope->add_action(action("a"));
  // With true, only action parameters count, so f(x) does not matter. With false, parameters of
  // fluents and constants count as well, and the same scope is no longer ground.
  EXPECT_TRUE(scope->is_ground(true));
  EXPECT_FALSE(scope->is_ground(false));

  auto nested = user_type("Nested");
  auto k = constant("k", boolean);
  k->add_parameter(std::make_shared<ParameterImpl>("x", t));
  nested->add_constant(k);
  EXPECT_FALSE(nested->is_ground(false));
  EXPECT_TRUE(nested->is_ground(true));

  auto lifted = action("lifted");
  lifted->add_parameter(std::make_shared<ParameterImpl>("x", t));
  nested->add_action(lifted);
  scope->add_user_type(nested);
  // A parameter on an action breaks groundness even with true, and it is found through the nested
  // type.
  EXPECT_FALSE(scope->is_ground(true));
}

TEST_F(TypeScopeTest, SetsOfFluentsAndConstantsOnly) {
  auto t = user_type("T");
  auto set_of_t = std::make_shared<SetTypeBase>(env, t);
  auto lifted = action("a");
  lifted->add_parameter(std::make_shared<ParameterImpl>("s", set_of_t));
  scope->add_action(lifted);
  // A set used only as the type of an action parameter does not count. The query looks at the
  // types of fluents and constants.
  EXPECT_FALSE(scope->has_sets());

  auto nested = user_type("Nested");
  nested->add_constant(constant("members", set_of_t));
  scope->add_user_type(nested);
  EXPECT_TRUE(scope->has_sets());
  EXPECT_TRUE(nested->has_sets());

  auto other = user_type("Other");
  other->add_fluent(fluent("carried", set_of_t));
  EXPECT_TRUE(other->has_sets());
}

TEST_F(TypeScopeTest, SetQueryReportsAFluentWhoseTypeIsGone) {
  auto gone = std::make_shared<IntegerTypeBase>();
  scope->add_fluent(fluent("f", gone));
  // The fluent does not own its type, so dropping the last owner leaves it with an expired
  // reference. Whoever builds a fluent must keep its type alive for as long as the type is
  // queried.
  gone.reset();
  EXPECT_EQ(error_text<InternalError>([&] { scope->has_sets(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
