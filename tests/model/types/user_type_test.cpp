/*
 * Checks three things about user types: the graph of base types, the tables of declared members,
 * and how long a type and what it names stay alive. The fixture tests start from a small chain
 * that SetUp links before the test body, then extend, resolve or clear it and query the result.
 * The lifetime tests create their own Environment, because they must choose when the factory goes
 * and when the strong references go. They observe through weak pointers, so their inner scopes are
 * part of the test: a strong local that outlived its scope would hide a type that nothing else
 * keeps.
 */
#include "model/model_objects_fixture.hpp"

#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"

namespace ridaz {
namespace model {
namespace {

using testing::error_text;

// gtest builds a new fixture object for each test, so a link or member that one test adds is not
// seen by another.
class UserTypeTest : public testing::ModelObjectsTest {
 protected:
  // C is the only base of B, B the only base of A.
  void SetUp() override {
    // The three types exist by now, since SetUp runs after the fixture's members are initialized.
    b->add_base_type(c);
    a->add_base_type(b);
  }

  std::shared_ptr<UserTypeImpl> a = user_type("A");
  std::shared_ptr<UserTypeImpl> b = user_type("B");
  std::shared_ptr<UserTypeImpl> c = user_type("C");
};

// The second argument chooses the search: false looks at direct bases, true also follows the bases
// of bases. C is two steps above A, so only the second form finds it.
TEST_F(UserTypeTest, DerivationDirectAndTransitive) {
  EXPECT_TRUE(a->is_derived_from(b, false));
  EXPECT_TRUE(a->is_derived_from(b, true));
  EXPECT_FALSE(a->is_derived_from(c, false));
  EXPECT_TRUE(a->is_derived_from(c, true));
  // Derivation is strict: a type is not derived from itself, even transitively. A null base is
  // answered with false, not with an error.
  EXPECT_FALSE(a->is_derived_from(a, true));
  EXPECT_FALSE(c->is_derived_from(a, true));
  EXPECT_FALSE(a->is_derived_from(nullptr, true));
}

// The chain becomes A < B < C < P < D, so the search has to pass through a base that is itself no
// user type. It must also recognize such a type as the goal, as with boolean.
TEST_F(UserTypeTest, DerivationThroughPlaceholdersAndOtherTypes) {
  auto placeholder = std::make_shared<UnresolvedType>(env, "P");
  auto d = user_type("D");
  placeholder->add_base_type(d);
  c->add_base_type(placeholder);
  c->add_base_type(boolean);
  EXPECT_TRUE(a->is_derived_from(d, true));
  EXPECT_TRUE(a->is_derived_from(boolean, true));
  // D is four steps away from A, so the direct query must still say no.
  EXPECT_FALSE(a->is_derived_from(d, false));
}

TEST_F(UserTypeTest, DerivationThroughSharedAncestors) {
  // A wide lattice where every type of one level derives from every type of
  // the level above: the search must not follow each of the paths.
  std::vector<std::shared_ptr<UserTypeImpl>> level{c};
  // The first level has one base, C, and each later type has three. A type of the last level
  // therefore reaches C by 3^29 paths, about 7 * 10^13, although the lattice has only 90 types
  // besides C.
  for (int depth = 0; depth < 30; ++depth) {
    std::vector<std::shared_ptr<UserTypeImpl>> next;
    for (int i = 0; i < 3; ++i) {
      auto t = user_type("L" + std::to_string(depth) + "_" + std::to_string(i));
      for (const auto& base : level) t->add_base_type(base);
      next.push_back(t);
    }
    level = next;
  }
  // Root is linked to nothing, so the answer false needs the whole lattice searched. A search that
  // forgot which types it had visited would practically never return here, while the positive
  // query below could succeed on its first path.
  auto root = user_type("Root");
  EXPECT_FALSE(level.front()->is_derived_from(root, true));
  EXPECT_TRUE(level.front()->is_derived_from(c, true));
}

TEST_F(UserTypeTest, SameBaseAddedTwiceIsKeptOnce) {
  // SetUp has already linked B, so this call and the one below both repeat a known base, the
  // second through a pointer to TypeBase. The static type of the pointer must not make it count as
  // another base.
  a->add_base_type(b);
  std::shared_ptr<TypeBase> b_as_type = b;
  a->add_base_type(b_as_type);
  EXPECT_EQ(a->base_types().size(), 1u);
}

TEST_F(UserTypeTest, CyclesAreRefused) {
  struct CycleCase {
    const char* label;
    std::shared_ptr<UserTypeImpl> derived;
    std::shared_ptr<UserTypeImpl> base;
    const char* text;
  };
  // Given A < B < C, the cases would close loops of one, two and three types.
  const std::vector<CycleCase> cases = {
      {"itself", a, a,
       "InvalidParameterError: Type 'A' cannot derive from 'A': the base types would form a "
       "cycle"},
      {"direct", b, a,
       "InvalidParameterError: Type 'B' cannot derive from 'A': the base types would form a "
       "cycle"},
      {"indirect", c, a,
       "InvalidParameterError: Type 'C' cannot derive from 'A': the base types would form a "
       "cycle"},
  };
  for (const CycleCase& cycle : cases) {
    SCOPED_TRACE(cycle.label);
    // The size is taken before the attempt so that the check after it shows a refused base was not
    // left in the set.
    const size_t before = cycle.derived->base_types().size();
    EXPECT_EQ(error_text<InvalidParameterError>([&] { cycle.derived->add_base_type(cycle.base); }),
              cycle.text);
    EXPECT_EQ(cycle.derived->base_types().size(), before);
  }
  // Had the last case left its link behind, C would now derive from A.
  EXPECT_FALSE(c->is_derived_from(a, true));
}

TEST_F(UserTypeTest, CycleClosedByResolutionIsRefused) {
  // C's base is a placeholder for A; resolving it would close A < B < C < A.
  auto placeholder = std::make_shared<UnresolvedType>(env, "A");
  // The placeholder is accepted although it bears the name A, because it is a separate object that
  // does not lead back to C. The loop appears only when the real A takes its place.
  c->add_base_type(placeholder);
  EXPECT_EQ(error_text<InvalidParameterError>([&] { c->resolve_base_type(placeholder, a); }),
            "InvalidParameterError: Type 'C' cannot derive from 'A': the base types would form "
            "a cycle");
  // A refused resolution keeps the placeholder. The check is an ASSERT because the next line
  // dereferences begin(), which an empty set would not allow.
  ASSERT_EQ(c->base_types().size(), 1u);
  EXPECT_EQ(*c->base_types().begin(), placeholder);
}

TEST_F(UserTypeTest, ResolveBaseTypeSwapsOnlyListedBases) {
  auto placeholder = std::make_shared<UnresolvedType>(env, "D");
  auto d = user_type("D");
  c->add_base_type(placeholder);
  // D takes the place of the placeholder instead of joining it, so the count stays at one and A
  // reaches D through C.
  c->resolve_base_type(placeholder, d);
  ASSERT_EQ(c->base_types().size(), 1u);
  EXPECT_EQ(*c->base_types().begin(), d);
  EXPECT_TRUE(a->is_derived_from(d, true));

  auto other = user_type("E");
  // Neither first argument is a base of C at this point: the placeholder was swapped out above and
  // A never was one. Both calls must then do nothing, and in particular must not add E.
  c->resolve_base_type(placeholder, other);
  c->resolve_base_type(a, other);
  ASSERT_EQ(c->base_types().size(), 1u);
  EXPECT_EQ(*c->base_types().begin(), d);
}

TEST_F(UserTypeTest, ResolvingDeclarationsReplacesOrAdds) {
  auto first = fluent("f", boolean);
  auto second = fluent("f", boolean);
  a->add_fluent(first);
  // The table is keyed by name, so the second "f" displaces the first. The "g" below finds no
  // entry and is added, which makes two.
  a->resolve_fluent(second);
  EXPECT_EQ(a->fluents.at("f"), second);
  a->resolve_fluent(fluent("g", boolean));
  EXPECT_EQ(a->fluents.size(), 2u);

  auto k = constant("k", boolean);
  a->resolve_constant(k);
  EXPECT_EQ(a->constants.at("k"), k);
  auto act = action("act");
  a->resolve_action(act);
  EXPECT_EQ(a->actions.at("act"), act);
  auto nested = user_type("N");
  a->resolve_user_type(nested);
  EXPECT_EQ(a->user_types.at("N"), nested);
  // Resolution does not check names across tables.
  a->resolve_action(action("f"));
  EXPECT_TRUE(a->has_action("f"));
  EXPECT_TRUE(a->has_fluent("f"));
}

// A type declared afresh keeps nothing of its former declaration: the
// names are free again and it derives from nothing.
TEST_F(UserTypeTest, ClearingDeclarationsLeavesAnEmptyType) {
  // Each table gets an entry, and the base B comes from SetUp, so that the checks after the
  // clearing have something to miss.
  auto nested = user_type("N");
  a->add_fluent(fluent("f", boolean));
  a->add_constant(constant("k", boolean));
  a->add_action(action("act"));
  a->add_user_type(nested);
  a->add_set_type(mf().make_set_type(nested));
  a->clear_declarations();
  EXPECT_TRUE(a->fluents.empty());
  EXPECT_TRUE(a->constants.empty());
  EXPECT_TRUE(a->actions.empty());
  EXPECT_TRUE(a->user_types.empty());
  EXPECT_TRUE(a->set_types.empty());
  EXPECT_TRUE(a->base_types().empty());
  // The bases can be read through two accessors, and clearing has to empty what both of them show.
  EXPECT_TRUE(a->base_types_in_order().empty());
  EXPECT_FALSE(a->is_derived_from(b, true));
  a->add_fluent(fluent("f", boolean));
  a->add_base_type(c);
  EXPECT_TRUE(a->is_derived_from(c, false));
}

TEST_F(UserTypeTest, FeatureQueriesLookIntoNestedTypes) {
  auto inner = user_type("Inner");
  auto middle = user_type("Middle");
  // Inner ends up two levels below A, so a query on A has to descend through Middle to see its
  // actions.
  middle->add_user_type(inner);
  a->add_user_type(middle);
  EXPECT_FALSE(a->has_forall());
  EXPECT_FALSE(a->has_continuous_change());

  auto x = std::make_shared<ParameterImpl>("x", a);
  auto quantified = action("q");
  quantified->add_expression(ef().make_forall({x}, {ef().make_boolean_constant(true)}));
  // The action is added after A was already asked once, so the earlier answer must not have been
  // kept.
  inner->add_action(quantified);
  EXPECT_TRUE(a->has_forall());
  EXPECT_FALSE(a->has_continuous_change());

  auto flow = action("flow", true);
  auto level = fluent("level", std::make_shared<RationalTypeBase>());
  // The assigned value is the time anchor, so it varies with time, which the query reports as
  // continuous change. The forall in "q" did not count as such.
  flow->add_expression(
      ef().make_assign(ef().make_fluent_reference(level, {}), ef().make_time_anchor()));
  middle->add_action(flow);
  EXPECT_TRUE(a->has_continuous_change());
}

TEST_F(UserTypeTest, FeatureQueriesIgnoreFluentsAndConstants) {
  auto x = std::make_shared<ParameterImpl>("x", a);
  Node* forall = ef().make_forall({x}, {ef().make_boolean_constant(true)});
  auto k = constant("k", boolean);
  // The quantifier is reachable from A only as the value of its constant, and the query does not
  // look there.
  auto table = std::make_shared<FunctionValueImpl>(forall);
  k->set_value(table);
  a->add_constant(k);
  EXPECT_FALSE(a->has_forall());
}

TEST(UserTypeLifetimeTest, SharedTypeOutlivingItsFactoryIsDestroyedQuietly) {
  std::shared_ptr<UserTypeImpl> type;
  {
    Environment env;
    type = std::make_shared<UserTypeImpl>(env, "Robot", false);
    // Sets by hand the mark that types made by the factory carry. The environment ends at the
    // brace below while the type lives on, so its destructor must not reach back into the factory.
    type->shared = true;
  }
  EXPECT_EQ(type->reference_name(), "Robot");
  type.reset();
}

TEST(UserTypeLifetimeTest, InternedTypeLeavesTheRegistryWhenReleased) {
  Environment env;
  std::weak_ptr<UserTypeImpl> first;
  {
    auto robot = env.model_factory->make_user_type("Robot");
    first = robot;
    // Asking for the same name while the type lives gives the same object.
    EXPECT_EQ(env.model_factory->make_user_type("Robot"), robot);
  }
  // The factory does not own the type, so releasing the last outside reference destroys it.
  EXPECT_TRUE(first.expired());
  // A stale registry entry would be compared here and read freed memory.
  auto again = env.model_factory->make_user_type("Robot");
  EXPECT_EQ(again->reference_name(), "Robot");
  EXPECT_TRUE(again->shared);
}

// A type keeps what its members name, which their declarations and
// statements hold only weakly: the value and parameter types of its
// fluents and constants, its actions' parameter types, and the fluents,
// constants and instances its statements and its constants' values name,
// with their types. It lets go with the member.
TEST(UserTypeLifetimeTest, WhatItsMembersNameLivesWhileTheTypeHoldsThem) {
  Environment env;
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& ef = env.expression_factory;
  auto holder = mf.make_user_type("H");
  std::vector<std::weak_ptr<const void>> named;
  {
    auto value = mf.make_user_type("Value");
    auto argument = mf.make_user_type("Argument");
    auto step = mf.make_user_type("Step");
    auto place = mf.make_user_type("Place");
    auto where = mf.make_fluent("where", place, {}, {});
    auto site = mf.make_instance("site", place);
    auto owner = mf.make_instance("owner", argument);
    auto table = std::make_shared<FunctionValueImpl>(ef.make_instance_reference(owner));
    holder->add_fluent(
        mf.make_fluent("f", value, {"H"}, {std::make_shared<ParameterImpl>("x", argument)}));
    holder->add_constant(mf.make_constant("k", argument, {"H"}, {}, {{"h1", table}}));
    Node* go =
        ef.make_assign(ef.make_fluent_reference(where, {}), ef.make_instance_reference(site));
    holder->add_action(mf.make_action("a", {"H"}, false,
                                      {std::make_shared<ParameterImpl>("s", step)}, {go}, {}));
    // Weak pointers to const void let types, a fluent and instances share one list. The strong
    // locals end at the brace below, and after that only the holder can keep the seven objects
    // alive.
    named = {value, argument, step, place, where, site, owner};
  }
  for (const auto& weak : named) EXPECT_FALSE(weak.expired());
  // Each replacement has the name of the member it displaces but names none of the seven. All
  // three are needed before the check: "argument", for example, is held through the parameter of
  // "f", the type of "k" and the instance in the value of "k".
  holder->resolve_action(mf.make_action("a", {"H"}, false, {}, {}, {}));
  holder->resolve_constant(mf.make_constant("k", mf.make_integer_type(), {"H"}, {}, {}));
  holder->resolve_fluent(mf.make_fluent("f", mf.make_boolean_type(), {"H"}, {}));
  for (const auto& weak : named) EXPECT_TRUE(weak.expired());
}

// A type whose members name it, or sets of it, does not keep itself; two
// types whose members name each other keep each other until their factory
// goes.
TEST(UserTypeLifetimeTest, ATypeNamedByItsOwnMembersGoesWhenReleased) {
  std::weak_ptr<UserTypeImpl> alone;
  std::weak_ptr<UserTypeImpl> pair;
  {
    Environment env;
    ModelFactory& mf = *env.model_factory;
    {
      auto self = mf.make_user_type("Self");
      auto set = mf.make_set_type(self);
      // Self is named directly here and through a set below. A strong hold in either place would
      // be a cycle of one.
      self->add_fluent(mf.make_fluent("next", self, {"Self"}, {}));
      self->add_fluent(mf.make_fluent("all", set, {"Self"}, {}));
      alone = self;
      auto left = mf.make_user_type("Left");
      auto right = mf.make_user_type("Right");
      // Left and Right come to hold each other, so releasing the locals is not enough to free
      // them.
      left->add_fluent(mf.make_fluent("other", right, {"Left"}, {}));
      right->add_fluent(mf.make_fluent("other", left, {"Right"}, {}));
      pair = left;
    }
    EXPECT_TRUE(alone.expired());
    EXPECT_FALSE(pair.expired());
  }
  // The end of the environment has broken the mutual hold, so the pair does not leak.
  EXPECT_TRUE(pair.expired());
}

}  // namespace
}  // namespace model
}  // namespace ridaz
