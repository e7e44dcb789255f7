/*
 * Checks the names, finiteness, bounds, equality and lifetime of the model's types. Built-in types
 * are compared through a table of cases, while set types and user types use the shared fixture or
 * an environment of their own. Equality is by object and not by structure, which makes ownership
 * matter: a set keeps its element alive, and the factory hands out one shared set per element for
 * as long as someone holds it. The lifetime tests use inner blocks to control which owner goes
 * first.
 */
#include <functional>
#include <sstream>

#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using testing::error_text;
using testing::ModelObjectsTest;

// The type is held through its base, so rows of different classes fit in one table. The name
// serves twice, for reference_name() and for the streamed text.
struct TypeCase {
  const char* label;
  std::shared_ptr<TypeBase> type;
  const char* name;
  bool finite;
};

// With a single bound, the flag says which side it is: integer(3) with true gives [3, infinity],
// integer(-3) with false gives [-infinity, -3]. An inverted range such as [5, 1] is accepted,
// keeps its bounds as given and counts as finite. A float range is finite only when both bounds
// are equal, because [0, 1] already holds infinitely many rationals.
std::vector<TypeCase> builtin_cases() {
  return {
      {"boolean", std::make_shared<BooleanTypeBase>(), "boolean", true},
      {"string", std::make_shared<StringTypeBase>(), "string", false},
      {"integer unbounded", std::make_shared<IntegerTypeBase>(), "integer", false},
      {"integer range", std::make_shared<IntegerTypeBase>(integer(-5), integer(10)),
       "integer [-5, 10]", true},
      {"integer inverted", std::make_shared<IntegerTypeBase>(integer(5), integer(1)),
       "integer [5, 1]", true},
      {"integer lower only", std::make_shared<IntegerTypeBase>(integer(3), true),
       "integer [3, infinity]", false},
      {"integer upper only", std::make_shared<IntegerTypeBase>(integer(-3), false),
       "integer [-infinity, -3]", false},
      {"float unbounded", std::make_shared<RationalTypeBase>(), "float", false},
      {"float point", std::make_shared<RationalTypeBase>(rational(2), rational(2)),
       "float [2, 2]", true},
      {"float range", std::make_shared<RationalTypeBase>(rational(0), rational(1)),
       "float [0, 1]", false},
      {"float fractions",
       std::make_shared<RationalTypeBase>(rational(integer(1), integer(2)),
                                          rational(integer(3), integer(2))),
       "float [1/2, 3/2]", false},
      {"float lower only", std::make_shared<RationalTypeBase>(rational(integer(1), integer(2)), true),
       "float [1/2, infinity]", false},
      {"float upper only", std::make_shared<RationalTypeBase>(rational(7), false),
       "float [-infinity, 7]", false},
  };
}

TEST(TypeTest, BuiltinNamesAndFiniteness) {
  for (const TypeCase& c : builtin_cases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.type->reference_name(), c.name);
    EXPECT_EQ(c.type->is_finite_domain(), c.finite);
    std::ostringstream text;
    // Streams the shared pointer itself. This relies on an overload for type pointers, as the
    // standard one would print an address.
    text << c.type;
    EXPECT_EQ(text.str(), c.name);
  }
}

TEST(TypeTest, ReferenceNameIsCachedInTheObject) {
  IntegerTypeBase range(integer(0), integer(3));
  const std::string& first = range.reference_name();
  // Equal addresses show that both calls return the same stored string. The reference is therefore
  // good only while the type object lives.
  EXPECT_EQ(&first, &range.reference_name());
}

TEST(TypeTest, KindTestsAnswerOneCodeEach) {
  auto integer_type = std::make_shared<IntegerTypeBase>();
  EXPECT_EQ(integer_type->kind(), TypeBase::INTEGER);
  EXPECT_TRUE(integer_type->is_integer());
  EXPECT_FALSE(integer_type->is_rational());
  EXPECT_TRUE(std::make_shared<RationalTypeBase>()->is_rational());
  EXPECT_TRUE(std::make_shared<BooleanTypeBase>()->is_boolean());
  EXPECT_TRUE(std::make_shared<StringTypeBase>()->is_string());
}

TEST(TypeTest, EqualityIsIdentity) {
  std::shared_ptr<TypeBase> a = std::make_shared<IntegerTypeBase>(integer(0), integer(1));
  std::shared_ptr<TypeBase> b = std::make_shared<IntegerTypeBase>(integer(0), integer(1));
  EXPECT_TRUE(a->is_equal(a));
  // Two ranges with the same bounds are still different types, so code that expects equal types
  // has to share one object.
  EXPECT_FALSE(a->is_equal(b));
  // Comparing with null is allowed and simply gives false.
  EXPECT_FALSE(a->is_equal(nullptr));
}

TEST(TypeTest, MissingBoundsAreRefused) {
  struct BoundCase {
    const char* label;
    std::function<void()> read;
    const char* text;
  };
  IntegerTypeBase upper_only(integer(-3), false);
  IntegerTypeBase lower_only(integer(4), true);
  RationalTypeBase unbounded;
  // The lambdas refer to the three types above, which must therefore be declared first and outlive
  // this table.
  const std::vector<BoundCase> cases = {
      {"integer lower", [&] { upper_only.lower_bound(); },
       "InvalidParameterError: No lower bound exists."},
      {"integer upper", [&] { lower_only.upper_bound(); },
       "InvalidParameterError: No upper bound exists."},
      {"rational lower", [&] { unbounded.lower_bound(); },
       "InvalidParameterError: No lower bound exists."},
      {"rational upper", [&] { unbounded.upper_bound(); },
       "InvalidParameterError: No upper bound exists."},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(error_text<InvalidParameterError>(c.read), c.text);
  }
  // A type with one bound still gives out the bound it has, and the has_ queries tell callers
  // which one is missing before they ask.
  EXPECT_EQ(upper_only.upper_bound(), integer(-3));
  EXPECT_FALSE(upper_only.has_lower_bound());
  EXPECT_EQ(lower_only.lower_bound(), integer(4));
  EXPECT_FALSE(lower_only.has_upper_bound());
}

TEST(TypeTest, TwoSidedRangeKeepsBothBounds) {
  RationalTypeBase range(rational(integer(1), integer(3)), rational(5));
  ASSERT_TRUE(range.has_lower_bound());
  ASSERT_TRUE(range.has_upper_bound());
  // The bound is kept as an exact fraction, so 1/3 comes back without rounding.
  EXPECT_EQ(range.lower_bound(), rational(integer(1), integer(3)));
  EXPECT_EQ(range.upper_bound(), rational(5));
}

// Adds nothing to the fixture. It only gives the set tests a suite name of their own.
class SetTypeTest : public ModelObjectsTest {};

TEST_F(SetTypeTest, NamesAndFinitenessFollowTheElement) {
  auto set_of_t = std::make_shared<SetTypeBase>(env, user_type("T"));
  auto set_of_set = std::make_shared<SetTypeBase>(env, set_of_t);
  // The name is built from the element's name, one level at a time: T, then set(T), then
  // set(set(T)).
  EXPECT_EQ(set_of_set->reference_name(), "set(set(T))");
  EXPECT_TRUE(set_of_set->is_finite_domain());
  EXPECT_TRUE(set_of_set->is_set());
  EXPECT_EQ(set_of_set->type(), set_of_t);

  SetTypeBase over_integers(env, std::make_shared<IntegerTypeBase>());
  EXPECT_EQ(over_integers.reference_name(), "set(integer)");
  EXPECT_FALSE(over_integers.is_finite_domain());
  SetTypeBase over_range(env, std::make_shared<IntegerTypeBase>(integer(0), integer(3)));
  EXPECT_EQ(over_range.reference_name(), "set(integer [0, 3])");
  // A set is finite exactly when its element is. The range [0, 3] has 4 values and so 2^4 = 16
  // possible sets, while the unbounded integer above has no such limit.
  EXPECT_TRUE(over_range.is_finite_domain());
}

TEST_F(SetTypeTest, SetKeepsItsElementAlive) {
  std::weak_ptr<TypeBase> element;
  std::shared_ptr<SetTypeBase> set;
  {
    auto t = std::make_shared<IntegerTypeBase>(integer(1), integer(2));
    element = t;
    set = std::make_shared<SetTypeBase>(env, t);
  }
  // The local pointer is gone by now, so the set is the only owner left. Releasing it below must
  // free the element too.
  EXPECT_FALSE(element.expired());
  set.reset();
  EXPECT_TRUE(element.expired());
}

TEST_F(SetTypeTest, NullElementIsRefused) {
  EXPECT_EQ(error_text<InvalidParameterError>([&] { std::make_shared<SetTypeBase>(env, nullptr); }),
            "InvalidParameterError: A set type needs an element type");
}

// A suite separate from SetTypeTest is needed because GoogleTest does not let TEST and TEST_F
// share a suite name.
TEST(SetTypeLifetimeTest, SharedSetOutlivingItsFactoryIsDestroyedQuietly) {
  std::shared_ptr<SetTypeBase> set;
  {
    Environment env;
    set = std::make_shared<SetTypeBase>(env, std::make_shared<BooleanTypeBase>());
    set->set_shared();
  }
  // The environment was destroyed at the end of the block. Reading the name and releasing the set
  // must both work without reaching into the factory.
  EXPECT_EQ(set->reference_name(), "set(boolean)");
  set.reset();
}

TEST_F(SetTypeTest, SharedSetNotInTheRegistryLeavesTheFactoryAlone) {
  auto set = std::make_shared<SetTypeBase>(env, user_type("T"));
  // The set is marked as shared but was built directly, not by make_set_type, so its release finds
  // no registry entry of its own to remove.
  set->set_shared();
  set.reset();
  // The factory still works after an unregistered removal.
  auto interned = mf().make_set_type(user_type("U"));
  EXPECT_EQ(interned->reference_name(), "set(U)");
}

TEST(SetTypeLifetimeTest, InternedSetLeavesTheRegistryWhenReleased) {
  Environment env;
  auto& mf = *env.model_factory;
  // Robot is held outside the block, so the later request uses the same element and meets whatever
  // entry the first set left behind.
  auto robot = mf.make_user_type("Robot");
  std::weak_ptr<SetTypeBase> first;
  {
    auto set = mf.make_set_type(robot);
    first = set;
    // Asking again for the same element returns the set already in use, not a second one.
    EXPECT_EQ(mf.make_set_type(robot), set);
  }
  // The block held the last owner, which shows that the registry itself does not keep a set alive.
  EXPECT_TRUE(first.expired());
  // A stale registry entry would be compared here and read freed memory.
  auto again = mf.make_set_type(robot);
  EXPECT_EQ(again->reference_name(), "set(Robot)");
  EXPECT_TRUE(again->type()->is_equal(robot));
}

TEST_F(ModelObjectsTest, UserTypesAndPlaceholdersHaveDistinctCodes) {
  auto robot = user_type("Robot");
  auto placeholder = std::make_shared<UnresolvedType>(env, "Robot");
  EXPECT_TRUE(robot->is_user_defined());
  EXPECT_FALSE(robot->is_unresolved());
  EXPECT_EQ(robot->reference_name(), "Robot");
  EXPECT_TRUE(robot->is_finite_domain());
  EXPECT_FALSE(placeholder->is_user_defined());
  EXPECT_TRUE(placeholder->is_unresolved());
  // The reference name marks the placeholder, so it cannot be confused with the real type, while
  // the name field keeps the plain text.
  EXPECT_EQ(placeholder->reference_name(), "unresolved<Robot>");
  EXPECT_EQ(placeholder->name, "Robot");
  EXPECT_TRUE(placeholder->is_finite_domain());
}

TEST_F(ModelObjectsTest, UserTypeComparesEqualThroughEitherView) {
  // The TypeBase part sits at another address than the user type itself.
  auto robot = user_type("Robot");
  std::shared_ptr<TypeBase> as_type = robot;
  EXPECT_TRUE(as_type->is_equal(robot));
  // Equality has to hold in both directions, so both sides must be brought to the same base before
  // their addresses are compared.
  EXPECT_TRUE(robot->is_equal(as_type));
  EXPECT_EQ(std::dynamic_pointer_cast<UserTypeImpl>(as_type), robot);
  std::ostringstream text;
  text << as_type;
  EXPECT_EQ(text.str(), "Robot");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
