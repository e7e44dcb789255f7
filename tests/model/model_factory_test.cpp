/*
 * Checks that the model factory hands back the same object for equal requests, distinct objects
 * for different ones, and lets released objects go. Shared pointers are compared by address, and
 * weak pointers show whether the factory itself keeps an object alive. The tests start with types,
 * go on to fluents, actions, constants and instances, and end with whole problems assembled from
 * them. Most share a fixture with an environment of its own per test; tests that destroy the
 * factory or count owners build their environment locally.
 */
#include "model/model_factory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hash_combine.hpp"
#include "factory_support.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::parameter;

// GoogleTest builds a new fixture for each test, so nothing interned in one test is found in the
// next. The members depend on their order: the references and the boolean type are taken from the
// environment, which must therefore be declared first. Destruction runs backwards, so the boolean
// type is released before the environment goes.
class ModelFactoryTest : public ::testing::Test {
 protected:
  Environment env;
  // Bound to the object behind the environment's pointer, so it would dangle if a test reset that
  // pointer.
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& ef = env.expression_factory;
  std::shared_ptr<TypeBase> boolean = mf.make_boolean_type();
};

// ------------------------------------------------------------ cached types

TEST_F(ModelFactoryTest, BuiltinTypesAreMadeOnce) {
  EXPECT_EQ(mf.make_boolean_type(), boolean);
  // Both temporaries live until the end of the statement, so equal addresses mean one object and
  // not a freed address used again.
  EXPECT_EQ(mf.make_integer_type(), mf.make_integer_type());
  EXPECT_EQ(mf.make_rational_type(), mf.make_rational_type());
  EXPECT_EQ(mf.make_integer_type()->reference_name(), "integer");
  EXPECT_EQ(mf.make_rational_type()->reference_name(), "float");
}

// The bool beside a single bound chooses the side: true makes 0 the lower bound, giving [0,
// infinity], and false makes it the upper bound, giving [-infinity, 0]. Three requests that
// mention 0 must therefore give three types, and repeating each must find the one made before.
TEST_F(ModelFactoryTest, NumericTypesAreCachedByBoundsAndSidedness) {
  auto closed = mf.make_integer_type(integer(0), integer(1));
  auto lower = mf.make_integer_type(integer(0), true);
  auto upper = mf.make_integer_type(integer(0), false);
  EXPECT_NE(closed, lower);
  EXPECT_NE(closed, upper);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(closed->reference_name(), "integer [0, 1]");
  EXPECT_EQ(lower->reference_name(), "integer [0, infinity]");
  EXPECT_EQ(upper->reference_name(), "integer [-infinity, 0]");
  EXPECT_EQ(mf.make_integer_type(integer(0), integer(1)), closed);
  EXPECT_EQ(mf.make_integer_type(integer(0), true), lower);
  EXPECT_EQ(mf.make_integer_type(integer(0), false), upper);
  // The same bounds give different rational and integer types.
  EXPECT_NE(static_cast<TypeBase*>(mf.make_rational_type(rational(0), rational(1)).get()),
            static_cast<TypeBase*>(closed.get()));
}

// Keys are compared by the number and not by how it was written: 2/4 finds the type made for 1/2,
// with two bounds as well as with one. Equal hashes are not enough for a match, as the pair 3 and
// -3 shows.
TEST_F(ModelFactoryTest, RationalKeysCompareByValue) {
  EXPECT_EQ(mf.make_rational_type(rational(1, 2), rational(1)),
            mf.make_rational_type(rational(2, 4), rational(1)));
  EXPECT_EQ(mf.make_rational_type(rational(1, 2), true),
            mf.make_rational_type(rational(2, 4), true));
  // 3 and -3 hash alike but are different keys.
  EXPECT_NE(mf.make_rational_type(rational(3), rational(3)),
            mf.make_rational_type(rational(-3), rational(3)));
}

// Bounds are neither swapped nor refused: 5 and 1 are printed as [5, 1], and the same inverted
// pair finds the same type again.
TEST_F(ModelFactoryTest, InvertedBoundsAreStoredUnchanged) {
  auto inverted = mf.make_integer_type(integer(5), integer(1));
  EXPECT_EQ(inverted->reference_name(), "integer [5, 1]");
  EXPECT_EQ(mf.make_integer_type(integer(5), integer(1)), inverted);
}

// The name alone identifies a placeholder, and its printed form wraps that name as
// unresolved<Robot>.
TEST_F(ModelFactoryTest, UnresolvedTypesAreCachedByName) {
  auto robot = mf.make_unresolved_type("Robot");
  EXPECT_EQ(mf.make_unresolved_type("Robot"), robot);
  EXPECT_NE(mf.make_unresolved_type("Truck"), robot);
  EXPECT_EQ(robot->reference_name(), "unresolved<Robot>");
  EXPECT_TRUE(robot->is_unresolved());
}

TEST_F(ModelFactoryTest, SetsOverPlaceholdersAreCachedByPlainName) {
  auto robot = mf.make_unresolved_type("Robot");
  auto set = mf.make_set_type(robot);
  EXPECT_EQ(mf.make_set_type(robot), set);
  // Another placeholder object of the same name gets the same set type.
  auto other = std::make_shared<UnresolvedType>(env, "Robot");
  // The second placeholder was built directly and has another address, so a cache keyed by the
  // element's address would make a second set type here.
  EXPECT_EQ(mf.make_set_type(other), set);
  EXPECT_EQ(set->reference_name(), "set(unresolved<Robot>)");
}

TEST_F(ModelFactoryTest, SetsOverValueTypesLiveAsLongAsTheFactory) {
  // The returned shared pointer dies at the end of this statement. The weak pointer can stay alive
  // only because the factory holds the set type, in contrast to sets over user types, which go
  // with their last holder.
  std::weak_ptr<SetTypeBase> weak = mf.make_set_type(boolean);
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(mf.make_set_type(boolean), weak.lock());
  auto nested = mf.make_set_type(mf.make_set_type(mf.make_integer_type(integer(0), integer(3))));
  EXPECT_EQ(nested->reference_name(), "set(set(integer [0, 3]))");
}

// Whether anything beyond the environment owns a type, counted from its
// owners: the environment's nodes, its factory's caches, and types and set
// types that nothing outside holds are its own; the asker's reference (the
// test's `type`) is counted as such.
TEST(ModelFactoryHoldersTest, ATypeIsHeldOutsideWhileAnOwnerBeyondTheEnvironmentLives) {
  using Owners = std::vector<std::shared_ptr<const void>>;
  using Type = std::shared_ptr<UserTypeImpl>;
  // A node typed by `type`, of an instance that is gone again.
  auto typed_node = [](Environment& env, const Type& type) {
    // The instance pointer is local, so it ends with the call. What remains is what the
    // environment recorded when the type checker ran on the reference node.
    auto instance = env.model_factory->make_instance(type->name + "_1", type);
    env.type_checker(env.expression_factory.make_instance_reference(instance));
  };
  // One way of owning the type, with the answer expected while that owner lives. The function
  // returns the owners that must outlive the question; an empty list means that whatever it built
  // is left to the environment.
  struct Case {
    std::string name;
    // What stays alive through the question besides the type itself.
    std::function<Owners(Environment&, const Type&)> hold;
    bool held;
  };
  const std::vector<Case> cases = {
      {"nothing else", [](Environment&, const Type&) { return Owners{}; }, false},
      {"a caller's reference", [](Environment&, const Type& t) { return Owners{t}; }, true},
      {"nodes typed by it",
       [&](Environment& env, const Type& t) {
         // Done twice to show that repeating the request does not turn the environment's own
         // references into outside ones.
         typed_node(env, t);
         typed_node(env, t);
         return Owners{};
       },
       false},
      {"a problem",
       [](Environment& env, const Type& t) {
         // The problem lists the type among its user types, and the returned pointer keeps that
         // problem, and so its table, alive.
         return Owners{env.model_factory->make_problem_instance({}, {}, {}, {}, {t}, {}, {}, {})};
       },
       true},
      {"a type a caller holds, as a nested type",
       [](Environment& env, const Type& t) {
         // The caller holds the outer type and not the type asked about; ownership has to be
         // followed through the nested type to give true.
         auto outer = env.model_factory->make_user_type("Outer");
         outer->add_user_type(t);
         return Owners{outer};
       },
       true},
      {"a type a caller holds, as a base",
       [](Environment& env, const Type& t) {
         auto derived = env.model_factory->make_user_type("Derived");
         derived->add_base_type(t);
         return Owners{derived};
       },
       true},
      {"a type only its nodes hold, as a nested type and a base",
       [&](Environment& env, const Type& t) {
         // The outer type reaches the type in three ways: nested, through a set type and as a
         // base. Once this local pointer ends, the outer type itself is held by the environment
         // alone, so none of the three counts as outside.
         auto outer = env.model_factory->make_user_type("Outer");
         outer->add_user_type(t);
         outer->add_set_type(env.model_factory->make_set_type(t));
         outer->add_base_type(t);
         typed_node(env, outer);
         return Owners{};
       },
       false},
      {"a set type a caller holds",
       [](Environment& env, const Type& t) { return Owners{env.model_factory->make_set_type(t)}; },
       true},
      {"a type a caller holds, whose member names it",
       [](Environment& env, const Type& t) {
         // Here the type is reached through a member: the fluent has it as its value type, and the
         // held type owns the fluent.
         auto named = env.model_factory->make_user_type("Named");
         named->add_fluent(env.model_factory->make_fluent("f", t, {"Named"}, {}));
         return Owners{named};
       },
       true},
      {"a type only its nodes hold, whose member names it",
       [&](Environment& env, const Type& t) {
         // Same shape as the row before, but without a caller: after the return the type checker's
         // record for the node is what keeps the outer type, so the answer turns to false.
         auto named = env.model_factory->make_user_type("Named");
         named->add_fluent(env.model_factory->make_fluent("f", t, {"Named"}, {}));
         typed_node(env, named);
         return Owners{};
       },
       false},
      {"a placeholder of the factory, as a base",
       [](Environment& env, const Type& t) {
         // The factory caches placeholders by name, so this one lives on after the statement and
         // keeps the type as its base. Being the factory's own, it must not count as an outside
         // holder.
         env.model_factory->make_unresolved_type("Either")->add_base_type(t);
         return Owners{};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment per row, so that nodes and cached types of one row cannot act as owners in
    // the next.
    Environment env;
    Type type = env.model_factory->make_user_type("T");
    // Must stay a named variable: as a temporary the owners would be gone before the question is
    // asked. The type is passed by reference, which adds no owner of its own.
    const Owners owners = c.hold(env, type);
    // The 1 stands for the local pointer named type, which would otherwise count as an outside
    // owner. In the row with a caller's reference there are two such pointers, one more than
    // declared, so the answer is true.
    EXPECT_EQ(env.model_factory->is_held_outside(*type, 1), c.held);
  }
}

// Unlike a set over a boolean, a set over a user type is not kept by the factory: it is found
// again while someone holds it and expires with the last holder.
TEST_F(ModelFactoryTest, SetsOverUserTypesAreInternedWhileHeld) {
  auto robot = mf.make_user_type("Robot");
  auto set = mf.make_set_type(robot);
  EXPECT_EQ(mf.make_set_type(robot), set);
  EXPECT_EQ(set->reference_name(), "set(Robot)");
  std::weak_ptr<SetTypeBase> weak = set;
  // The last owner lets go here, so the check below fails if the factory or the element type still
  // held a strong reference.
  set.reset();
  EXPECT_TRUE(weak.expired());
  auto again = mf.make_set_type(robot);
  EXPECT_TRUE(again);
  // Compared with the new object and not with the old one, whose address may have been reused.
  EXPECT_EQ(mf.make_set_type(robot), again);
}

// ------------------------------------------------------------ user types

TEST_F(ModelFactoryTest, UserTypesAreInternedByName) {
  // While this pointer lives, the name leads to this one object, and the shared flag marks it as
  // made through the registry.
  auto robot = mf.make_user_type("Robot");
  EXPECT_EQ(mf.make_user_type("Robot"), robot);
  EXPECT_NE(mf.make_user_type("Truck"), robot);
  EXPECT_TRUE(robot->shared);
  EXPECT_TRUE(robot->is_user_defined());

  std::weak_ptr<UserTypeImpl> weak = robot;
  // The registry must not own what it lists: dropping the last pointer ends the type, and the next
  // request for the name has to make a new one without touching the dead entry.
  robot.reset();
  EXPECT_TRUE(weak.expired());
  auto fresh = mf.make_user_type("Robot");
  EXPECT_EQ(mf.make_user_type("Robot"), fresh);
}

// The built-in object type is made once but is kept apart from the named types, with a clear
// shared flag. Asking for a user type that happens to be called object therefore gives another
// type, which is interned under that name as usual.
TEST_F(ModelFactoryTest, TheObjectTypeStaysOutOfTheRegistry) {
  auto object = mf.make_object_type();
  EXPECT_EQ(mf.make_object_type(), object);
  EXPECT_EQ(object->name, "object");
  EXPECT_FALSE(object->shared);
  auto named_object = mf.make_user_type("object");
  EXPECT_NE(named_object, object);
  EXPECT_EQ(mf.make_user_type("object"), named_object);
}

// ------------------------------------------------------------ fluents

TEST_F(ModelFactoryTest, FluentsAreInternedByNamePathParametersAndType) {
  // The reference point for the requests below, each of which changes one part of the key: the
  // value type, the path, then the name. The fluent stays held so that those requests have
  // something to be confused with.
  auto f = mf.make_fluent("f", boolean, {}, {});
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {}), f);
  EXPECT_NE(mf.make_fluent("f", mf.make_integer_type(), {}, {}), f);
  EXPECT_NE(mf.make_fluent("f", boolean, {"Robot"}, {}), f);
  EXPECT_NE(mf.make_fluent("g", boolean, {}, {}), f);
}

TEST_F(ModelFactoryTest, ALastingFluentOutlivesItsUsers) {
  // Neither this fluent nor the plain one below is held by the test past its own statement, so the
  // difference in expiry comes from what the factory keeps.
  std::weak_ptr<FluentImpl> lasting = mf.make_lasting_fluent("phase", boolean, {}, {});
  std::weak_ptr<FluentImpl> plain = mf.make_fluent("plain", boolean, {}, {});
  EXPECT_TRUE(plain.expired());
  ASSERT_FALSE(lasting.expired());
  // Made again, lasting or not, it is the same fluent.
  EXPECT_EQ(mf.make_fluent("phase", boolean, {}, {}), lasting.lock());
  EXPECT_EQ(mf.make_lasting_fluent("phase", boolean, {}, {}), lasting.lock());
}

// A parameter counts by identity and not by name and type: two parameters called x of the same
// type lead to two fluents. Asking again with the same parameter object finds the fluent made for
// it.
TEST_F(ModelFactoryTest, FreshParametersMakeDistinctFluents) {
  auto p1 = parameter("x", boolean);
  auto p2 = parameter("x", boolean);
  auto f1 = mf.make_fluent("f", boolean, {}, {p1});
  auto f2 = mf.make_fluent("f", boolean, {}, {p2});
  EXPECT_NE(f1, f2);
  // Both are registered: each is found again with its own parameters.
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {p1}), f1);
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {p2}), f2);
  // The cast makes both sides base-class pointers, the form in which an owner is kept. Each
  // parameter points to the fluent that was built from it.
  EXPECT_EQ(p1->owner().lock().get(), static_cast<ParametricObject*>(f1.get()));
  EXPECT_EQ(p2->owner().lock().get(), static_cast<ParametricObject*>(f2.get()));
}

// A parameter's owner is the object most recently registered with it. Here the owner goes from the
// action to the fluent, and a further request for the equal action must not move it back: the
// action is found, the candidate is dropped, and the owner stays the fluent.
TEST_F(ModelFactoryTest, ADiscardedCandidateSetsNoOwner) {
  auto q = parameter("y", boolean);
  auto a = mf.make_action("a", {}, false, {q}, {}, {});
  EXPECT_EQ(q->owner().lock().get(), static_cast<ParametricObject*>(a.get()));
  auto g = mf.make_fluent("g", boolean, {}, {q});
  EXPECT_EQ(q->owner().lock().get(), static_cast<ParametricObject*>(g.get()));
  // The equal action is found; its candidate's parameters keep their owner.
  EXPECT_EQ(mf.make_action("a", {}, false, {q}, {}, {}), a);
  EXPECT_EQ(q->owner().lock().get(), static_cast<ParametricObject*>(g.get()));
  // A parameter that was not given to any object has an empty owner.
  EXPECT_TRUE(parameter("z", boolean)->owner().expired());
}

// The clash is between two distinct parameter objects with the same name, and the message names
// the kind of object being built. The three calls cover fluents, actions and constants.
TEST_F(ModelFactoryTest, ARepeatedParameterNameFailsAndRegistersNothing) {
  auto x = parameter("x", boolean);
  auto other_x = parameter("x", boolean);
  EXPECT_EQ(error_text([&] {
              mf.make_fluent("f", boolean, {}, {x, other_x});
            }),
            "RedefinitionError: Parameter 'x' already defined for this fluent");
  EXPECT_EQ(error_text([&] {
              mf.make_action("a", {}, false, {x, other_x}, {}, {});
            }),
            "RedefinitionError: Parameter 'x' already defined for this action");
  EXPECT_EQ(error_text([&] {
              mf.make_constant("c", boolean, {}, {x, other_x}, {});
            }),
            "RedefinitionError: Parameter 'x' already defined for this constant");
  // An expired owner means that it was unset or that the owner is gone. Either way, no parameter
  // is left pointing to a live object from a failed attempt.
  EXPECT_TRUE(x->owner().expired());
  EXPECT_TRUE(other_x->owner().expired());
}

// Expiry shows that the registry holds no strong reference. Asking twice afterwards shows that the
// name can be used again and that the new fluent is registered in turn.
TEST_F(ModelFactoryTest, ReleasedFluentsLeaveTheRegistry) {
  auto f = mf.make_fluent("f", boolean, {}, {});
  std::weak_ptr<FluentImpl> weak = f;
  f.reset();
  EXPECT_TRUE(weak.expired());
  auto again = mf.make_fluent("f", boolean, {}, {});
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {}), again);
}

TEST_F(ModelFactoryTest, RemovalTakesOutOnlyThatObjectAmongEqualHashes) {
  // Same name and parameter names: one hash code, two entries.
  auto p1 = parameter("x", boolean);
  // The three parameters share a name and type but are separate objects. The hash uses the name,
  // so the fluents collide, while equality tells them apart.
  auto p2 = parameter("x", boolean);
  auto p3 = parameter("x", boolean);
  auto f1 = mf.make_fluent("f", boolean, {}, {p1});
  auto f2 = mf.make_fluent("f", boolean, {}, {p2});
  auto f3 = mf.make_fluent("f", boolean, {}, {p3});
  FluentHash hash;
  // Checks the premise: without equal hash codes, the removal below would not have to choose among
  // colliding entries.
  ASSERT_EQ(hash(f1.get()), hash(f2.get()));
  std::weak_ptr<FluentImpl> weak2 = f2;
  // Releases the middle one of three colliding fluents. Removal has to go by the object itself,
  // since taking the first entry with this hash could drop the first or the third fluent instead.
  f2.reset();
  ASSERT_TRUE(weak2.expired());
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {p1}), f1);
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {p3}), f3);
  // The entry for the second parameter is gone, so a fluent is made anew; returning one of the two
  // survivors would mean that the parameters were not compared.
  auto f2_again = mf.make_fluent("f", boolean, {}, {p2});
  EXPECT_NE(f2_again, f1);
  EXPECT_NE(f2_again, f3);
}

// Interleaves removal and look-up at a size where the registry has to grow. The even half of 2000
// fluents is released, the odd half must still be found, and the even half is then made again
// among the survivors.
TEST_F(ModelFactoryTest, ManyObjectsComeAndGo) {
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  for (int i = 0; i < 2000; ++i)
    fluents.push_back(mf.make_fluent("f" + std::to_string(i), boolean, {}, {}));
  std::vector<std::weak_ptr<FluentImpl>> released;
  for (int i = 0; i < 2000; i += 2) {
    released.push_back(fluents[i]);
    fluents[i].reset();
  }
  for (const auto& w : released) EXPECT_TRUE(w.expired());
  for (int i = 0; i < 2000; ++i) {
    auto made = mf.make_fluent("f" + std::to_string(i), boolean, {}, {});
    // Odd fluents were held throughout and must come back as the same objects: number 3 returns
    // the pointer kept in slot 3, while number 4 was released and is new.
    if (i % 2 == 1) {
      EXPECT_EQ(made, fluents[i]);
    } else {
      // Storing the new fluent keeps it alive to the end, so the registry fills up again while the
      // remaining odd ones are looked up.
      fluents[i] = made;
      EXPECT_EQ(mf.make_fluent("f" + std::to_string(i), boolean, {}, {}), made);
    }
  }
}

TEST_F(ModelFactoryTest, UnregisteredAddressesChangeNothing) {
  auto f = mf.make_fluent("f", boolean, {}, {});
  {
    // Built directly: equal key, clear shared flag, never registered.
    FluentImpl direct(mf, "f", boolean, {});
    // The address belongs to an object whose key equals the registered fluent's, so removal by key
    // would take out the wrong entry. The object's destructor also runs before the final check.
    mf.remove_fluent(&direct);
  }
  // Null is accepted and leaves the registry as it was.
  mf.remove_fluent(nullptr);
  EXPECT_EQ(mf.make_fluent("f", boolean, {}, {}), f);
}

// An action's hash covers its expressions, so adding one after registration changes the hash that
// would be computed from it. Removal at its death must still reach the entry filed under the
// earlier hash; otherwise the registry would keep an entry for a dead object.
TEST_F(ModelFactoryTest, AnObjectChangedAfterRegistrationStillLeavesWhenItDies) {
  Node* e1 = ef.make_boolean_constant(true);
  Node* e2 = ef.make_boolean_constant(false);
  auto a = mf.make_action("a", {}, false, {}, {e1}, {});
  a->add_expression(e2);  // its interning key no longer matches its entry
  std::weak_ptr<ActionImpl> weak = a;
  a.reset();
  ASSERT_TRUE(weak.expired());
  auto again = mf.make_action("a", {}, false, {}, {e1}, {});
  // One expression shows that this is a new action: the changed one had two.
  EXPECT_EQ(again->expressions.size(), 1u);
  EXPECT_EQ(mf.make_action("a", {}, false, {}, {e1}, {}), again);
}

// ------------------------------------------------------------ actions

TEST_F(ModelFactoryTest, ActionsIgnoreTheProcessFlagAndSimulatedEffects) {
  Node* e = ef.make_boolean_constant(true);
  auto p = parameter("x", boolean);
  auto action = mf.make_action("a", {"T"}, false, {p}, {e}, {});
  auto effect = std::make_shared<SimulatedEffectImpl>();
  // Differs from the first request in the process flag and the effect, neither of which belongs to
  // the key. The first action is returned as it is, so a caller gets the flag and effects of
  // whoever asked first.
  auto same = mf.make_action("a", {"T"}, true, {p}, {e}, {effect});
  EXPECT_EQ(same, action);
  EXPECT_FALSE(same->is_process());
  EXPECT_TRUE(same->simulated_effects().empty());
  // The body does belong to the key: one more expression gives another action. So does the path,
  // tested next.
  EXPECT_NE(mf.make_action("a", {"T"}, false, {p}, {e, ef.make_boolean_constant(false)}, {}),
            action);
  EXPECT_NE(mf.make_action("a", {}, false, {p}, {e}, {}), action);
}

// The list second, first, second is stored as first, second: ordered by creation and without the
// repeat. A list that differs in order or repeats alone therefore finds the same action.
TEST_F(ModelFactoryTest, ActionBodiesKeepOneCopyOfEachNodeInCreationOrder) {
  Node* first = ef.make_boolean_constant(true);
  Node* second = ef.make_boolean_constant(false);
  auto action = mf.make_action("a", {}, false, {}, {second, first, second}, {});
  ASSERT_EQ(action->expressions.size(), 2u);
  EXPECT_EQ(*action->expressions.begin(), first);
  EXPECT_EQ(mf.make_action("a", {}, false, {}, {first, second}, {}), action);
}

// Bodies of every size, below and past the largest room an action's block
// has for them, repeated and out of order: each node once in creation
// order, the same action for the same body, and nodes added later kept.
TEST_F(ModelFactoryTest, BodiesOfEverySizeKeepEachNodeOnceInCreationOrder) {
  std::vector<Node*> nodes;
  for (long i = 0; i < 41; ++i) nodes.push_back(ef.make_integer_constant(500 + i));
  // Includes 0 and 41. For size 0 the loops below do not run, so the modulo by size is not
  // evaluated with zero.
  for (std::size_t size = 0; size <= nodes.size(); ++size) {
    // 43 is prime to every size: each node once, scrambled, then some again.
    std::vector<Node*> body;
    // For size 5 the indices come out as 3, 1, 4, 2, 0: each once, out of order. The next loop
    // then appends nodes 0 and 4 again, so seven entries must shrink to five.
    for (std::size_t i = 0; i < size; ++i) body.push_back(nodes[(i * 43 + 3) % size]);
    for (std::size_t i = 0; i < size; i += 4) body.push_back(nodes[i]);
    // A name per size keeps the actions apart, which matters because each is changed further down.
    const std::string name = "a" + std::to_string(size);
    auto action = mf.make_action(name, {}, false, {}, body, {});
    const std::vector<Node*> expected(nodes.begin(), nodes.begin() + static_cast<long>(size));
    EXPECT_EQ(std::vector<Node*>(action->expressions.begin(), action->expressions.end()),
              expected)
        << size;
    // The tidy list must find the action made from the scrambled one. This has to come before the
    // added expression, which changes the action's contents.
    EXPECT_EQ(mf.make_action(name, {}, false, {}, expected, {}), action) << size;
    // Created after the body's nodes, and with a value not used before, so it belongs at the end
    // of the creation order.
    Node* later = ef.make_integer_constant(900 + static_cast<long>(size));
    action->add_expression(later);
    std::vector<Node*> grown = expected;
    grown.push_back(later);
    EXPECT_EQ(std::vector<Node*>(action->expressions.begin(), action->expressions.end()), grown)
        << size;
  }
}

// Ground actions keyed ahead of being made are the actions make_action
// interns: the same object for an equal one made either way, a fresh one
// once the last owner let go (it left the registry), and none past the
// factory's life reaches the factory.
TEST_F(ModelFactoryTest, GroundActionsKeyedAheadAreInternedAsMadeActions) {
  std::vector<Node*> body;
  for (long i = 0; i < 3; ++i) body.push_back(ef.make_integer_constant(700 + i));
  const std::vector<std::string> names = {"g_0", "g_1", "g_10"};
  std::vector<std::size_t> keys;
  // The keys of the whole list are computed before the first action exists, from name and body
  // alone. They are handed back below with the same name and body.
  for (const std::string& name : names) keys.push_back(mf.key_ground_action(name, body));
  std::vector<std::shared_ptr<ActionImpl>> made;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The second action alone is a process, so the flag can be seen to go to the right action.
    made.push_back(mf.make_ground_action(names[i], i == 1, body, keys[i]));
    EXPECT_EQ(made.back()->name(), names[i]);
    EXPECT_EQ(made.back()->is_process(), i == 1);
    EXPECT_EQ(std::vector<Node*>(made.back()->expressions.begin(), made.back()->expressions.end()),
              body);
  }
  // Asks through the general route with the body shuffled and the process flag clear, and still
  // finds the process made above: neither body order nor the flag separates actions.
  EXPECT_EQ(mf.make_action("g_1", {}, false, {}, {body[2], body[0], body[1]}, {}), made[1]);
  EXPECT_NE(mf.make_action("g_1", {}, false, {}, {body[0]}, {}), made[1]);
  EXPECT_EQ(mf.make_ground_action("g_10", false, body, mf.key_ground_action("g_10", body)),
            made[2]);
  std::weak_ptr<ActionImpl> gone = made[0];
  // Drops the last owner of the first action. The remaining elements move down by one, so the
  // indices used above no longer fit after this line.
  made.erase(made.begin());
  ASSERT_TRUE(gone.expired());
  // A new action is made and registered although the name and body, and so the key, match those of
  // the one that died.
  auto again = mf.make_ground_action("g_0", false, body, mf.key_ground_action("g_0", body));
  EXPECT_EQ(again->name(), "g_0");
  EXPECT_EQ(mf.make_action("g_0", {}, false, {}, body, {}), again);
}

// Actions may outlive the factory that registered them. Their destruction must then not reach back
// into it, which is tried with and without expressions in the body. A separate environment is used
// because the shared fixture keeps a reference to its factory.
TEST(ModelFactoryLifeTest, ActionsKeptPastTheirFactoryDieAlone) {
  std::shared_ptr<ActionImpl> kept;
  std::shared_ptr<ActionImpl> roomless;
  {
    Environment env;
    Node* e = env.expression_factory.make_boolean_constant(true);
    kept = env.model_factory->make_action("a", {}, false, {}, {e}, {});
    roomless = env.model_factory->make_action("b", {}, false, {}, {}, {});
    auto dropped = env.model_factory->make_action("c", {}, false, {}, {e}, {});
    // From here on three actions are alive without a factory. Reading a name must still work, so
    // an action cannot depend on the factory for it.
    env.model_factory.reset();
    EXPECT_EQ(kept->name(), "a");
    dropped.reset();  // no factory to leave
    kept.reset();
    roomless.reset();
  }
}

// Fixes the recipe of the action key: the hash of the name, then those of the path parts, the
// parameter names and finally the expression ids, in this order. Code that computes keys ahead has
// to follow the same steps, or equal actions would be filed under different hashes.
TEST_F(ModelFactoryTest, InterningKeysFollowTheHashCombination) {
  auto p = parameter("x", boolean);
  Node* e = ef.make_boolean_constant(true);
  auto action = mf.make_action("a", {"T", "U"}, false, {p}, {e}, {});
  std::hash<std::string> s;
  std::uint64_t expected = s("a");
  hash_combine(expected, s("T"));
  hash_combine(expected, s("U"));
  hash_combine(expected, s("x"));
  // The id goes in and not the node's address, so this part of the key follows creation order.
  hash_combine(expected, e->id);
  EXPECT_EQ(ActionHash()(action.get()), expected);
  auto robot = mf.make_user_type("Robot");
  EXPECT_EQ(UserTypeHash()(robot.get()), s("Robot"));
  // A set type is hashed by its element's address. The cast to the base class comes first so that
  // the address is that of the base part, which is the pointer a set type is made from.
  EXPECT_EQ(SetTypeHash()(mf.make_set_type(robot).get()),
            reinterpret_cast<std::size_t>(static_cast<TypeBase*>(robot.get())));
}

// ------------------------------------------------------------ constants

TEST_F(ModelFactoryTest, ConstantsCompareTheirValueTables) {
  auto x = parameter("x", boolean);
  Node* t = ef.make_boolean_constant(true);
  Node* f = ef.make_boolean_constant(false);
  auto table = std::make_shared<FunctionValueImpl>(t);
  table->add_assignment({t}, f);
  auto c = mf.make_constant("c", boolean, {}, {x}, {{"", table}});
  EXPECT_EQ(c->value(), table);

  // A separate object with the same contents, to rule out a comparison by table address.
  auto equal_table = std::make_shared<FunctionValueImpl>(t);
  equal_table->add_assignment({t}, f);
  EXPECT_EQ(mf.make_constant("c", boolean, {}, {x}, {{"", equal_table}}), c);

  auto other_value = std::make_shared<FunctionValueImpl>(t);
  other_value->add_assignment({t}, t);
  auto different = mf.make_constant("c", boolean, {}, {x}, {{"", other_value}});
  EXPECT_NE(different, c);
  EXPECT_NE(mf.make_constant("c", boolean, {}, {x}, {}), c);
  EXPECT_NE(mf.make_constant("c", boolean, {}, {x}, {{"i", table}}), c);
}

// ------------------------------------------------------------ instances

TEST_F(ModelFactoryTest, InstancesAreInternedByNameAndType) {
  auto robot = mf.make_user_type("Robot");
  auto truck = mf.make_user_type("Truck");
  auto r1 = mf.make_instance("r1", robot);
  EXPECT_EQ(mf.make_instance("r1", robot), r1);
  EXPECT_NE(mf.make_instance("r1", truck), r1);
  std::weak_ptr<InstanceImpl> weak = r1;
  r1.reset();
  EXPECT_TRUE(weak.expired());
  auto again = mf.make_instance("r1", robot);
  EXPECT_EQ(mf.make_instance("r1", robot), again);
}

// ------------------------------------------------------------ problems

class ProblemAssemblyTest : public ModelFactoryTest {
 protected:
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("Robot");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<FluentImpl> ready = mf.make_fluent("ready", boolean, {}, {});
  std::shared_ptr<ActionImpl> go = mf.make_action("go", {}, false, {}, {}, {});
  Node* goal = ef.make_fluent_reference(ready, {});

  // Fixes everything but the orderings and the metrics. Since those two are no part of a problem's
  // key, any two calls ask for the same problem while the first is still held.
  std::shared_ptr<ProblemInstanceImpl> make(
      const std::vector<std::pair<Node*, Node*>>& orderings,
      const std::vector<std::shared_ptr<PlanQualityMetric>>& metrics) {
    return mf.make_problem_instance({go}, {ready}, {}, {r1}, {robot}, {goal}, orderings, metrics);
  }
};

TEST_F(ProblemAssemblyTest, FillsEveryTable) {
  auto p = make({}, {});
  EXPECT_EQ(p->actions.at("go"), go);
  EXPECT_EQ(p->fluents.at("ready"), ready);
  EXPECT_EQ(p->all_instances().at("r1"), r1);
  EXPECT_EQ(p->user_types.at("Robot"), robot);
  // No set type was passed in: assembly derives one entry per user type, and it is the very set
  // type the factory returns for Robot.
  ASSERT_EQ(p->set_types.count(robot), 1u);
  EXPECT_EQ(p->set_types.at(robot), mf.make_set_type(robot));
  ASSERT_EQ(p->expressions.size(), 1u);
  EXPECT_EQ(*p->expressions.begin(), goal);
  // A shared problem can enumerate its ground fluents.
  EXPECT_EQ(p->all_ground_fluents(false).size(), 1u);
}

TEST_F(ProblemAssemblyTest, MetricsAndOrderingsTakeNoPartInTheKey) {
  Node* a = ef.make_label_reference("a");
  Node* b = ef.make_label_reference("b");
  auto makespan = std::make_shared<MinimizeMakespan>();
  auto first = make({{a, b}}, {makespan});
  // The reversed ordering and the missing metrics are ignored because an equal problem exists. The
  // problem returned keeps the pair a, b and the makespan metric from the first call.
  auto second = make({{b, a}}, {});
  EXPECT_EQ(second, first);
  ASSERT_EQ(first->metrics().size(), 1u);
  EXPECT_EQ(first->metrics()[0], makespan);
  EXPECT_EQ(first->labels_orderings().count({a, b}), 1u);
  EXPECT_EQ(first->labels_orderings().count({b, a}), 0u);
  // Leaves out the goal. Expressions belong to the key, so this is a different problem.
  auto other = mf.make_problem_instance({go}, {ready}, {}, {r1}, {robot}, {}, {}, {});
  EXPECT_NE(other, first);
}

TEST_F(ProblemAssemblyTest, LabelledContainsExpressionsBecomeLabels) {
  // The label sits on the inner contains node, while the table entry leads to the whole temporal
  // expression around it, as the last check shows.
  Node* c = ef.make_contains(ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor()),
                             nullptr, "l1");
  Node* timed = ef.make_temporal_expression(c, goal);
  Node* unlabelled = ef.make_temporal_expression(
      ef.make_contains(ef.make_point_interval(ef.make_end_anchor()), nullptr, ""), goal);
  auto p = mf.make_problem_instance({}, {ready}, {}, {}, {}, {timed, unlabelled}, {}, {});
  ASSERT_EQ(p->labels().size(), 1u);
  EXPECT_EQ(p->labels().at("l1"), timed);
}

// Goes through four clashes: a fluent against an action, a type against an instance, a label
// against a fluent, and an instance against an instance. The message tells which table refused the
// name.
TEST_F(ProblemAssemblyTest, NameClashesFailAndRegisterNothing) {
  auto clash = mf.make_fluent("go", boolean, {}, {});
  EXPECT_EQ(error_text([&] {
              mf.make_problem_instance({go}, {clash}, {}, {r1}, {robot}, {goal}, {}, {});
            }),
            "RedefinitionError: Name 'go' already defined in this scope");
  auto named_like_instance = mf.make_user_type("r1");
  EXPECT_EQ(error_text([&] {
              mf.make_problem_instance({}, {}, {}, {r1}, {named_like_instance}, {}, {}, {});
            }),
            "RedefinitionError: Name 'r1' already defined in this scope");
  Node* labelled = ef.make_temporal_expression(
      ef.make_contains(ef.make_point_interval(ef.make_end_anchor()), nullptr, "ready"), goal);
  EXPECT_EQ(error_text([&] {
              mf.make_problem_instance({}, {ready}, {}, {}, {robot}, {labelled}, {}, {});
            }),
            "RedefinitionError: Label 'ready' already defined");
  // Interning returns the existing instance, so the list below holds one object twice. Listing the
  // same object again is refused just like another object of the same name.
  auto same_instance = mf.make_instance("r1", robot);
  EXPECT_EQ(error_text([&] {
              mf.make_problem_instance({}, {}, {}, {r1, same_instance}, {}, {}, {}, {});
            }),
            "RedefinitionError: Instance 'r1' already defined");
  // Nothing of the failed attempts is left: a valid problem is made afresh
  // and found again.
  auto p = make({}, {});
  EXPECT_EQ(make({}, {}), p);
  std::weak_ptr<ProblemInstanceImpl> weak = p;
  // If a failed attempt or the second request had left an owner behind, the problem would not
  // expire here.
  p.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(ProblemAssemblyTest, ReleasedProblemsLeaveTheRegistry) {
  auto makespan = std::make_shared<MinimizeMakespan>();
  auto p = make({}, {makespan});
  std::weak_ptr<ProblemInstanceImpl> weak = p;
  p.reset();
  EXPECT_TRUE(weak.expired());
  auto again = make({}, {});
  // Metrics are no part of the key, so a leftover of the released problem would match this request
  // and show up by its makespan metric. An empty list proves that the problem is new.
  EXPECT_TRUE(again->metrics().empty());
}

// Every live problem is known, interned or made apart (as a reader makes
// its raw problem), and leaves when it dies; a candidate dropped for an
// equal problem leaves at once.
TEST_F(ProblemAssemblyTest, LiveProblemsAreKnownUntilTheyDie) {
  const auto& live = mf.live_problems();
  EXPECT_TRUE(live.empty());
  auto interned = make({}, {});
  auto again = make({}, {});
  auto apart = std::make_shared<ProblemInstanceImpl>(env);
  // Three pointers but two problems: the second request returned the first problem, and its
  // dropped candidate has already left the set.
  EXPECT_EQ(live.size(), 2u);
  EXPECT_EQ(live.count(interned.get()), 1u);
  EXPECT_EQ(live.count(apart.get()), 1u);
  interned.reset();
  // The problem is still owned through the second pointer, so releasing the first changes nothing.
  EXPECT_EQ(live.size(), 2u);
  again.reset();
  apart.reset();
  EXPECT_TRUE(live.empty());
}

// Actions come in any order; the table holds them by name, and two of one
// name clash wherever the second comes.
TEST_F(ProblemAssemblyTest, ActionsInAnyOrderAreTabledByName) {
  auto stop = mf.make_action("stop", {}, false, {}, {goal}, {});
  auto again = mf.make_action("again", {}, false, {}, {}, {});
  struct Case {
    std::vector<std::shared_ptr<ActionImpl>> actions;
  };
  for (const Case& c :
       {Case{{again, go, stop}}, Case{{stop, go, again}}, Case{{go, again, stop}}}) {
    // Local to the loop, so the problem of one order is gone before the next is made. Otherwise
    // the later orders would be answered with the interned problem and not be tabled at all.
    auto p = mf.make_problem_instance(c.actions, {ready}, {}, {}, {}, {}, {}, {});
    std::vector<std::string> names;
    for (const auto& entry : p->actions) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"again", "go", "stop"}));
    EXPECT_EQ(p->actions.at("stop"), stop);
  }
  // The body differs, so this is a second action object named go and not the interned one.
  auto other_go = mf.make_action("go", {}, false, {}, {goal}, {});
  for (const Case& c : {Case{{go, stop, other_go}}, Case{{again, go, other_go}},
                        Case{{go, other_go}}}) {
    EXPECT_EQ(error_text([&] {
                mf.make_problem_instance(c.actions, {}, {}, {}, {}, {}, {}, {});
              }),
              "RedefinitionError: Name 'go' already defined in this scope");
  }
  // Of two clashes, the one met first in the order given is reported.
  auto other_stop = mf.make_action("stop", {}, false, {}, {}, {});
  // The third entry repeats stop before the fourth repeats go, so stop is reported. A check made
  // after sorting by name would meet go first.
  EXPECT_EQ(error_text([&] {
              mf.make_problem_instance({go, stop, other_stop, other_go}, {}, {}, {}, {}, {}, {}, {});
            }),
            "RedefinitionError: Name 'stop' already defined in this scope");
}

// Numbered names in creation order ("a_9" before "a_10") end up in byte-wise
// order, each with its own action.
TEST_F(ProblemAssemblyTest, NumberedActionsInCreationOrderAreTabledByName) {
  // Byte-wise order differs from creation order from the third name on: a_10 and a_11 sort before
  // a_2, because 1 comes before 2 at the third character.
  std::vector<std::shared_ptr<ActionImpl>> actions;
  for (int k = 0; k < 12; ++k) {
    actions.push_back(mf.make_action("a_" + std::to_string(k), {}, false, {}, {}, {}));
  }
  auto p = mf.make_problem_instance(actions, {}, {}, {}, {}, {}, {}, {});
  std::vector<std::string> names;
  for (const auto& entry : p->actions) {
    names.push_back(entry.first);
    EXPECT_EQ(entry.second->name(), entry.first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a_0", "a_1", "a_10", "a_11", "a_2", "a_3", "a_4",
                                             "a_5", "a_6", "a_7", "a_8", "a_9"}));
  // Guards against names being sorted without their actions: the entry a_10 must lead to the
  // eleventh action created.
  EXPECT_EQ(p->actions.at("a_10"), actions[10]);
}

// A list handed over (moved in) leaves the table the only holder of its
// references, whether its names come in order or not; a list passed as it
// stands keeps its own. The table is the same either way.
TEST_F(ProblemAssemblyTest, AHandedOverListGivesItsReferencesToTheTable) {
  // The lists cover names already in byte-wise order, names that need sorting and a single name,
  // since moving the references must work with and without rearranging.
  struct Case {
    std::vector<std::string> names;
    bool handed_over;
  };
  for (const Case& c : {Case{{"a_0", "a_1", "a_10", "a_2"}, true},
                        Case{{"a_0", "a_10", "a_1", "a_2"}, true}, Case{{"b_7"}, true},
                        Case{{"c_0", "c_1", "c_10", "c_2"}, false},
                        Case{{"c_0", "c_10", "c_1", "c_2"}, false}}) {
    std::vector<std::shared_ptr<ActionImpl>> list;
    // Weak pointers watch the actions without adding to the count that is checked below.
    std::vector<std::weak_ptr<ActionImpl>> made;
    for (const std::string& name : c.names) {
      list.push_back(mf.make_action(name, {}, false, {}, {}, {}));
      made.push_back(list.back());
    }
    auto p = c.handed_over ? mf.make_problem_instance(std::move(list), {}, {}, {}, {}, {}, {}, {})
                           : mf.make_problem_instance(list, {}, {}, {}, {}, {}, {}, {});
    std::vector<std::string> sorted = c.names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> names;
    for (const auto& entry : p->actions) names.push_back(entry.first);
    EXPECT_EQ(names, sorted);
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(p->actions.at(c.names[i]), made[i].lock()) << c.names[i];
      // The count is 1 when the table is the sole owner and 2 when the caller's list still holds
      // its copy. The locked pointer of the line before is gone by now and does not count.
      EXPECT_EQ(made[i].use_count(), c.handed_over ? 1 : 2) << c.names[i];
      if (!c.handed_over) {
        // The list is read again only in the rows where it was not moved from.
        EXPECT_EQ(list[i], made[i].lock()) << c.names[i];
      }
    }
  }
}

// Looking up a problem compares tables and returns the registered one, or null; it does not
// register the problem it is given.
TEST_F(ProblemAssemblyTest, FindsTheLiveProblemAnEqualOneWouldBeInternedAs) {
  auto p = make({}, {});
  EXPECT_EQ(mf.find_problem_instance(*p), p);
  // An unregistered problem with the same tables finds the registered one;
  // one with other tables finds none.
  ProblemInstanceImpl same(env);
  same.add_action(go);
  same.add_fluent(ready);
  same.add_instance(r1);
  same.add_user_type(robot);
  same.add_expressions({goal});
  EXPECT_EQ(mf.find_problem_instance(same), p);
  ProblemInstanceImpl other(env);
  other.add_action(go);
  EXPECT_EQ(mf.find_problem_instance(other), nullptr);
  std::weak_ptr<ProblemInstanceImpl> weak = p;
  p.reset();
  ASSERT_TRUE(weak.expired());
  // The directly built problem is still alive with the same tables, yet the answer is null: it was
  // not registered, by its making or by the earlier look-up.
  EXPECT_EQ(mf.find_problem_instance(same), nullptr);
}

// Large problems that differ only in an action between the ends of the
// table, by its name or by the action itself, are distinct; the same tables
// give the same problem.
TEST_F(ProblemAssemblyTest, LargeProblemsDifferingInTheMiddleAreDistinct) {
  auto numbered = [&](const std::string& middle) {
    std::vector<std::shared_ptr<ActionImpl>> actions;
    for (int k = 0; k < 40; ++k) {
      // Adding 100 keeps the numbers at three digits, so byte-wise order equals creation order.
      // The replaced name a_120x falls between a_119 and a_121, which leaves the two tables
      // different at position 20 alone.
      const std::string name = k == 20 ? middle : "a_" + std::to_string(100 + k);
      actions.push_back(mf.make_action(name, {}, false, {}, {}, {}));
    }
    return actions;
  };
  const auto first = numbered("a_120");
  const auto renamed = numbered("a_120x");
  auto p = mf.make_problem_instance(first, {}, {}, {}, {}, {}, {}, {});
  auto q = mf.make_problem_instance(renamed, {}, {}, {}, {}, {}, {}, {});
  EXPECT_NE(p, q);
  EXPECT_EQ(p->actions.count("a_120"), 1u);
  EXPECT_EQ(q->actions.count("a_120x"), 1u);
  EXPECT_EQ(mf.find_problem_instance(*q), q);
  // The same name for another action: a different object in the table.
  std::vector<std::shared_ptr<ActionImpl>> other = first;
  // Keeps the name a_120 but has the goal in its body, so the tables agree in their names and
  // differ in one action object.
  other[20] = mf.make_action("a_120", {}, false, {}, {goal}, {});
  auto r = mf.make_problem_instance(other, {}, {}, {}, {}, {}, {}, {});
  EXPECT_NE(r, p);
  // The first problem is still found after two near copies were registered beside it.
  EXPECT_EQ(mf.make_problem_instance(first, {}, {}, {}, {}, {}, {}, {}), p);
}

// Once the inner scope ends, the problem is the one remaining owner of the user type and its set
// type. Both must still be found by the factory, as the objects in the problem's tables and not as
// new ones with the same name.
TEST_F(ModelFactoryTest, AProblemOutlivingItsSetTypesKeepsThem) {
  std::shared_ptr<ProblemInstanceImpl> p;
  {
    auto robot = mf.make_user_type("Robot");
    p = mf.make_problem_instance({}, {}, {}, {}, {robot}, {}, {}, {});
  }
  ASSERT_EQ(p->set_types.size(), 1u);
  auto robot = p->user_types.at("Robot");
  EXPECT_EQ(mf.make_user_type("Robot"), robot);
  EXPECT_EQ(mf.make_set_type(robot), p->set_types.begin()->second);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
