/*
 * Tests how statements that give a constant its value are recognised and gathered.
 * get_constant_assign() takes one statement apart into constant, arguments, value and, for a
 * scoped target, instance. ConstantValueTables::add() then checks that result against the
 * declaration and enters it, and rebuild() returns a replacement for each constant that received a
 * value. Expressions are compared by pointer, which relies on equal expressions being one shared
 * node.
 */
#include "parsers/constant_assignment.hpp"

#include "resolver_test_support.hpp"

namespace ridaz {
namespace test {
namespace {

// Constants c() and c2(T, T), fluent f, instances a, b of T; constant d of
// type T, which declares constant k.
class ConstantAssignmentTest : public ResolverTest {
 protected:
  void SetUp() override {
    t = mf.make_user_type("T");
    k = constant(*t, "k", integer_type());
    c = mf.make_constant("c", integer_type(), {}, {}, {});
    c2 = mf.make_constant("c2", integer_type(), {}, {param("p1", t), param("p2", t)}, {});
    d = mf.make_constant("d", t, {}, {}, {});
    fl = mf.make_fluent("f", integer_type(), {}, {});
    a = mf.make_instance("a", t);
    b = mf.make_instance("b", t);
  }

  // Only takes the statement apart; nothing is entered until a test hands the result to
  // ConstantValueTables::add().
  ConstantAssignment recognise(Node* s) { return get_constant_assign(f, s); }

  std::shared_ptr<model::UserTypeImpl> t;
  std::shared_ptr<model::ConstantImpl> k, c, c2, d;
  std::shared_ptr<model::FluentImpl> fl;
  std::shared_ptr<model::InstanceImpl> a, b;
};

TEST_F(ConstantAssignmentTest, RecognisesUntimedAndStartTimedAssignments) {
  Node* plain = assign(ref(c), num(5));
  // No time, the start anchor and the integer 0 all count as the start. The value found is the
  // bare 5, without the timing around it.
  for (Node* s : {plain, at_start(plain), at(num(0), plain)}) {
    ConstantAssignment found = recognise(s);
    EXPECT_EQ(found.constant, c) << print_expression{s};
    EXPECT_TRUE(found.arguments.empty());
    EXPECT_EQ(found.value, num(5));
    EXPECT_FALSE(found.instance);
  }
}

TEST_F(ConstantAssignmentTest, OtherTimesAndTargetsAreNoConstantAssignments) {
  Node* plain = assign(ref(c), num(5));
  // The first four rows wrap an assignment that is recognised on its own, so the time alone rules
  // them out; even zero written as the ratio 0/1 does not count as the start. The others have a
  // target that is no resolved constant, or are no assignment.
  Node* none[] = {
      at(ratio(0, 1), plain),
      at(f.make_end_anchor(), plain),
      at(num(1), plain),
      f.make_temporal_expression(f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()),
                                 plain),
      assign(ref(fl), num(5)),
      assign(sym("c"), num(5)),
      assign(dot(ref(a), ref(fl)), num(5)),
      f.make_increase(ref(c), num(1)),
      f.make_equals(ref(c), num(5)),
  };
  for (Node* s : none) {
    // A null constant is the answer for an ordinary statement; errors are kept for malformed
    // targets of constants.
    EXPECT_FALSE(recognise(s).constant) << print_expression{s};
  }
}

TEST_F(ConstantAssignmentTest, CollectsExplicitArgumentsAndDropsATrailingWildcard) {
  ConstantAssignment full = recognise(assign(ref(c2, {ref(a), ref(b)}), num(1)));
  EXPECT_EQ(full.arguments, (std::vector<Node*>{ref(a), ref(b)}));
  // (a, *) leaves the list {a}. A list shorter than the parameters therefore means that the
  // remaining ones are open, and (*) alone leaves it empty.
  ConstantAssignment wildcard = recognise(assign(ref(c2, {ref(a), sym("*")}), num(2)));
  EXPECT_EQ(wildcard.arguments, (std::vector<Node*>{ref(a)}));
  ConstantAssignment only_wildcard = recognise(assign(ref(c2, {sym("*")}), num(3)));
  EXPECT_TRUE(only_wildcard.arguments.empty());
}

TEST_F(ConstantAssignmentTest, ScopedTargetOnAnInstanceNamesTheInstance) {
  ConstantAssignment found = recognise(at_start(assign(dot(ref(a), ref(k)), num(5))));
  EXPECT_EQ(found.constant, k);
  EXPECT_EQ(found.instance, a);
  EXPECT_EQ(found.value, num(5));
}

TEST_F(ConstantAssignmentTest, MalformedTargetsAreRefused) {
  struct Case {
    Node* statement;
    std::string text;
  };
  // A wildcard is accepted only in last place, and an unresolved name in no place. In the last row
  // d is a constant of type T and not an instance, so d.k is refused although T declares k.
  const Case cases[] = {
      {assign(ref(c2, {sym("q"), ref(b)}), num(1)),
       "InvalidParameterError: Found an invalid initializationof constant: c2(unresolved<q>, b)"},
      {assign(ref(c2, {sym("*"), ref(b)}), num(1)),
       "InvalidParameterError: Found an invalid initializationof constant: c2(unresolved<*>, b)"},
      {assign(dot(ref(a), ref(c2, {sym("*"), ref(b)})), num(1)),
       "InvalidParameterError: Found an invalid initializationof constant: c2(unresolved<*>, b)"},
      {assign(dot(ref(d), ref(k)), num(5)),
       "InvalidParameterError: Found an invalid initializationof constant: (d.k := 5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<InvalidParameterError>([&] { recognise(c.statement); }), c.text);
  }
}

TEST_F(ConstantAssignmentTest, TablesGatherValuesPerConstantAndInstance) {
  ConstantValueTables tables(env);
  auto enter = [&](Node* s) { tables.add(s, recognise(s)); };
  // The three entries for c2 overlap: (a, b) is covered by all of them, (a, a) by the last two and
  // (b, b) by the last alone.
  enter(assign(ref(c2, {ref(a), ref(b)}), num(1)));
  enter(assign(ref(c2, {ref(a), sym("*")}), num(2)));
  enter(assign(ref(c2, {sym("*")}), num(3)));
  enter(assign(dot(ref(a), ref(k)), num(4)));
  enter(assign(ref(k), num(6)));
  enter(assign(ref(c), f.make_plus(num(2), num(3))));

  // Six statements for three constants. The map is keyed by the old constant, and each value is a
  // separate object with the same name and parameters.
  auto replacements = tables.rebuild();
  ASSERT_EQ(replacements.size(), 3u);

  auto new_c2 = replacements.at(c2);
  EXPECT_NE(new_c2, c2);
  EXPECT_EQ(new_c2->name(), "c2");
  EXPECT_EQ(new_c2->parameters(), c2->parameters());
  ASSERT_EQ(new_c2->all_values().size(), 1u);
  auto table = new_c2->value();
  ASSERT_TRUE(table);
  // Entries are stored as they were given and not spread over the instances, which would make four
  // pairs out of a and b.
  EXPECT_EQ(table->assignments().size(), 3u);
  EXPECT_EQ(table->assignment({ref(a), ref(b)}), num(1));
  // The longest matching entry decides: (a, a) has no exact one and falls back to (a, *), while
  // (b, b) is left with the value for (*).
  EXPECT_EQ(table->assignment({ref(a), ref(a)}), num(2));
  EXPECT_EQ(table->assignment({ref(b), ref(b)}), num(3));

  auto new_k = replacements.at(k);
  // Values are kept apart per instance: the 4 given through a.k and the 6 given to k alone do not
  // collide.
  ASSERT_EQ(new_k->all_values().size(), 2u);
  EXPECT_EQ(new_k->value("a")->default_value(), num(4));
  EXPECT_EQ(new_k->value("")->default_value(), num(6));

  // Values are stored simplified.
  EXPECT_EQ(replacements.at(c)->value()->default_value(), num(5));
}

TEST_F(ConstantAssignmentTest, ASecondValueForTheSameEntryIsRefused) {
  const std::string text =
      "InternalError: It is forbidden to assign a value to a constant more than one time";
  {
    ConstantValueTables tables(env);
    tables.add(assign(ref(c), num(5)), recognise(assign(ref(c), num(5))));
    Node* again = assign(ref(c), num(6));
    EXPECT_EQ(error_of<InternalError>([&] { tables.add(again, recognise(again)); }), text);
  }
  {
    ConstantValueTables tables(env);
    Node* first = assign(ref(c2, {ref(a), sym("*")}), num(2));
    tables.add(first, recognise(first));
    // (a) and (a, *) both reduce to the argument list {a}, so they are the same entry although
    // they are written differently.
    Node* again = assign(ref(c2, {ref(a)}), num(4));
    EXPECT_EQ(error_of<InternalError>([&] { tables.add(again, recognise(again)); }), text);
  }
}

TEST_F(ConstantAssignmentTest, ArgumentsAndValuesMustFitTheDeclaration) {
  auto r = mf.make_constant("r", rational_type(), {}, {}, {});
  auto bounded = mf.make_constant("bounded", integer_range(0, 5), {}, {}, {});
  ConstantValueTables tables(env);
  auto enter = [&](Node* s) { tables.add(s, recognise(s)); };
  // A rational constant takes an integer; bounds are not checked here.
  enter(assign(ref(r), num(3)));
  enter(assign(ref(bounded), num(9)));

  // Compatibility runs one way: a rational constant takes the integer 3, but an integer constant
  // does not take 3/2.
  Node* rational_value = assign(ref(c), ratio(3, 2));
  EXPECT_EQ(
      error_of<TypeCheckingError>([&] { enter(rational_value); }),
      "TypeCheckingError: Found an constant assign having non-compatible operands: (c := 3/2)");
  // Recognition lets the argument 1 through, since it is neither an unresolved name nor a
  // wildcard; add() is what compares it with the parameter type T.
  Node* wrong_argument = assign(ref(c2, {num(1), ref(b)}), num(1));
  EXPECT_EQ(error_of<TypeCheckingError>([&] { enter(wrong_argument); }),
            "TypeCheckingError: Found constant assignment having non-compatible parameters: (c2(1, "
            "b) := 1)");
}

TEST_F(ConstantAssignmentTest, SurplusArgumentsAreRefused) {
  ConstantValueTables tables(env);
  // Three arguments for two parameters. Too few are accepted as open places, too many are not.
  Node* s = assign(ref(c2, {ref(a), ref(b), ref(a)}), num(1));
  EXPECT_EQ(error_of<TypeCheckingError>([&] { tables.add(s, recognise(s)); }),
            "TypeCheckingError: Found constant assignment having non-compatible parameters: (c2(a, "
            "b, a) := 1)");
  Node* t0 = assign(ref(c, {ref(a)}), num(1));
  EXPECT_EQ(
      error_of<TypeCheckingError>([&] { tables.add(t0, recognise(t0)); }),
      "TypeCheckingError: Found constant assignment having non-compatible parameters: (c(a) := 1)");
  // A refused statement must leave nothing behind; an entry made before the check would bring c2
  // or c back here.
  EXPECT_TRUE(tables.rebuild().empty());
}

}  // namespace
}  // namespace test
}  // namespace ridaz
