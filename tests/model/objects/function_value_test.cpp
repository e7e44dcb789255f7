/*
 * Tests the table that maps argument tuples to value nodes. A lookup tries the exact tuple first;
 * if the arguments are all constants it then falls back to ever shorter prefixes, ending with the
 * default, which is simply the entry of the empty tuple. The last test covers substitution, which
 * builds a new table and leaves the source as it was.
 */
#include <unordered_map>

#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

class FunctionValueTest : public testing::ModelObjectsTest {
 protected:
  // The nodes a, b and c are constant arguments and param is a non-constant one; x, y and d serve
  // as values. The type is stored in a member so that it outlives this method.
  void SetUp() override {
    auto t = user_type("T");
    type = t;
    a = ef().make_instance_reference(instance("a", t));
    b = ef().make_instance_reference(instance("b", t));
    c = ef().make_instance_reference(instance("c", t));
    param = ef().make_parameter_reference(std::make_shared<ParameterImpl>("p", t));
    x = integer_constant(10);
    y = integer_constant(20);
    d = integer_constant(0);
  }

 public:
  // These members are public because LongestPrefixWins takes pointers to them through the name
  // FunctionValueTest, which protected access would not allow from the derived class of a test.
  std::shared_ptr<UserTypeImpl> type;
  Node *a, *b, *c, *param, *x, *y, *d;
};

TEST_F(FunctionValueTest, EmptyTable) {
  FunctionValueImpl table;
  EXPECT_FALSE(table.has_assignments());
  EXPECT_EQ(table.default_value(), nullptr);
  EXPECT_EQ(table.assignment({}), nullptr);
  EXPECT_EQ(table.assignment({a, b}), nullptr);
}

TEST_F(FunctionValueTest, DefaultOnlyTable) {
  FunctionValueImpl table(d);
  EXPECT_TRUE(table.has_assignments());
  // Setting only a default already counts as having an assignment, namely the one for the empty
  // tuple.
  EXPECT_TRUE(table.has_assignments({}));
  EXPECT_EQ(table.default_value(), d);
  EXPECT_EQ(table.assignment({}), d);
  EXPECT_EQ(table.assignment({a, b}), d);
  EXPECT_EQ(table.assignment({integer_constant(3), ef().make_boolean_constant(false)}), d);
  EXPECT_EQ(table.assignment({ef().make_rational_constant(rational(1))}), d);
  // A non-constant or null argument blocks the fallback, so the result is null although a default
  // exists.
  EXPECT_EQ(table.assignment({param}), nullptr);
  EXPECT_EQ(table.assignment({a, param}), nullptr);
  EXPECT_EQ(table.assignment({a, nullptr}), nullptr);
}

TEST_F(FunctionValueTest, LongestPrefixWins) {
  struct LookupCase {
    const char* label;
    std::vector<Node*> arguments;
    bool with_default;
    Node* FunctionValueTest::*expected;  // null member: no value
  };
  // With {a} mapped to x and {a, b} to y, looking up {a, b, c} drops c and finds y, while {a, c}
  // drops c and finds x. {c, c} matches no prefix and ends at the default.
  const std::vector<LookupCase> cases = {
      {"exact long entry", {a, b}, true, &FunctionValueTest::y},
      {"exact short entry", {a}, true, &FunctionValueTest::x},
      {"prefix of one", {a, c}, true, &FunctionValueTest::x},
      {"prefix of two", {a, b, c}, true, &FunctionValueTest::y},
      {"default as last resort", {c, c}, true, &FunctionValueTest::d},
      {"no default", {c, c}, false, nullptr},
      {"non-constant argument", {a, param}, true, nullptr},
      {"empty tuple", {}, true, &FunctionValueTest::d},
      {"empty tuple without default", {}, false, nullptr},
  };
  for (const LookupCase& lookup : cases) {
    SCOPED_TRACE(lookup.label);
    FunctionValueImpl table;
    table.add_assignment({a}, x);
    table.add_assignment({a, b}, y);
    if (lookup.with_default) table.default_value(d);
    // A null member pointer stands for no value and must be tested first, since it cannot be
    // dereferenced.
    Node* expected = lookup.expected == nullptr ? nullptr : this->*lookup.expected;
    EXPECT_EQ(table.assignment(lookup.arguments), expected);
  }
}

TEST_F(FunctionValueTest, ExactEntryForANonConstantTuple) {
  FunctionValueImpl table(d);
  table.add_assignment({param}, x);
  // The exact entry is found before the check for constants applies. has_assignments looks for
  // exact entries only, so it is false for {a} although a lookup of {a} would give the default.
  EXPECT_EQ(table.assignment({param}), x);
  EXPECT_TRUE(table.has_assignments({param}));
  EXPECT_FALSE(table.has_assignments({a}));
}

TEST_F(FunctionValueTest, LaterAssignmentReplaces) {
  FunctionValueImpl table;
  table.add_assignment({a}, x);
  table.add_assignment({a}, y);
  EXPECT_EQ(table.assignment({a}), y);
  EXPECT_EQ(table.assignments().size(), 1u);
  // The empty tuple and the default share one slot, so the second call replaces x with y and the
  // size is 2.
  table.add_assignment({}, x);
  table.default_value(y);
  EXPECT_EQ(table.default_value(), y);
  EXPECT_EQ(table.assignments().size(), 2u);
}

TEST_F(FunctionValueTest, SubstitutionMakesANewTable) {
  auto table = std::make_shared<FunctionValueImpl>(d);
  table->add_assignment({a}, x);
  table->add_assignment({b}, y);

  // Even an empty substitution returns a separate table with equal entries.
  auto same = substitute_function_value(env, table, {});
  ASSERT_NE(same, nullptr);
  EXPECT_NE(same, table);
  EXPECT_EQ(same->assignments(), table->assignments());

  // b becomes a: the two entries collapse into one; the source is untouched.
  auto renamed = substitute_function_value(env, table, {{b, a}, {x, y}, {d, x}});
  // Both {a} -> x and {b} -> y become {a} -> y, so the outcome does not depend on which is written
  // last. The default goes from d to x and stops there: replacements are not applied again to turn
  // x into y.
  EXPECT_EQ(renamed->assignments().size(), 2u);
  EXPECT_EQ(renamed->assignment({a}), y);
  EXPECT_EQ(renamed->default_value(), x);
  EXPECT_EQ(table->assignment({b}), y);
  EXPECT_EQ(table->assignments().size(), 3u);

  EXPECT_EQ(substitute_function_value(env, nullptr, {{a, b}}), nullptr);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
