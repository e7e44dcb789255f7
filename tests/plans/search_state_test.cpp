#include "plans/search_state.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "model/builtin_types.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/fluent.hpp"
#include "model/model_factory.hpp"

namespace ridaz {
namespace {

class SearchStateTest : public ::testing::Test {
 protected:
  SearchStateTest()
      : factory(env.expression_factory),
        boolean(env.model_factory->make_boolean_type()),
        fluents{env.model_factory->make_fluent("p", boolean, {}, {}),
                env.model_factory->make_fluent("q", boolean, {}, {}),
                env.model_factory->make_fluent("r", boolean, {}, {})},
        p(factory.make_fluent_reference(fluents[0], {})),
        q(factory.make_fluent_reference(fluents[1], {})),
        r(factory.make_fluent_reference(fluents[2], {})),
        yes(factory.make_boolean_constant(true)),
        no(factory.make_boolean_constant(false)),
        map{{p, 0}, {q, 1}} {}

  template <class F>
  static void expect_internal_error(F&& f, std::string const& text) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (InternalError const& e) {
      EXPECT_EQ(std::string(e.what()), "InternalError: " + text);
    }
  }

  Environment env;
  model::ExpressionFactory& factory;
  std::shared_ptr<model::BooleanTypeBase> boolean;
  // Expressions refer to fluents weakly: the test keeps them alive.
  std::vector<std::shared_ptr<model::FluentImpl>> fluents;
  Node* p;
  Node* q;
  Node* r;  // not in the map
  Node* yes;
  Node* no;
  SearchState::FluentIndex map;
};

TEST_F(SearchStateTest, NewStateHasNullValuesAndZeroSlots) {
  SearchState s(3, 2);
  EXPECT_EQ(s.assignments(), (SearchState::Values{nullptr, nullptr, nullptr}));
  EXPECT_EQ(s.g(), 0.0);
  EXPECT_EQ(s.f(0), 0.0);
  EXPECT_EQ(s.f(1), 0.0);
  s.set_g(2.5);
  s.set_f(1.5, 1);
  SearchState const& view = s;
  view.override_f(4.0, 0);
  EXPECT_EQ(s.g(), 2.5);
  EXPECT_EQ(s.f(0), 4.0);
  EXPECT_EQ(s.f(1), 1.5);
}

TEST_F(SearchStateTest, CopyKeepsValuesCostAndSlots) {
  SearchState s(2, 1);
  s.set_value(map, p, yes);
  s.set_g(3);
  s.set_f(7, 0);
  SearchState copy(s);
  EXPECT_EQ(copy.assignments(), s.assignments());
  EXPECT_EQ(copy.g(), 3.0);
  EXPECT_EQ(copy.f(0), 7.0);
  copy.override_value(map, p, no);
  EXPECT_EQ(s.value(map, p), yes);
}

TEST_F(SearchStateTest, HashFollowsTheValueIdentifiers) {
  std::uint64_t const c = 0x9e3779b9ULL;
  EXPECT_EQ(SearchState(0, 0).hash(), 0u);
  // A null value still runs the mixing step, as identifier 0.
  EXPECT_EQ(SearchState(1, 0).hash(), c);

  SearchState s(2, 0);
  s.set_value(map, p, yes);
  s.set_value(map, q, no);
  std::uint64_t h = 0;
  h ^= yes->id + c + (h << 6) + (h >> 2);
  h ^= no->id + c + (h << 6) + (h >> 2);
  EXPECT_EQ(s.hash(), h);

  SearchState swapped(2, 0);
  swapped.set_value(map, p, no);
  swapped.set_value(map, q, yes);
  EXPECT_NE(swapped.hash(), s.hash());
}

TEST_F(SearchStateTest, EqualityAndHashIgnoreCostAndSlots) {
  SearchState a(2, 1);
  SearchState b(2, 3);
  for (SearchState* s : {&a, &b}) {
    s->set_value(map, p, yes);
    s->set_value(map, q, no);
  }
  a.set_g(1);
  b.set_g(9);
  b.set_f(5, 2);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hash(), b.hash());

  b.override_value(map, q, yes);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(SearchState(1, 0) == SearchState(2, 0));
  EXPECT_TRUE(SearchState(0, 0) == SearchState(0, 4));
}

TEST_F(SearchStateTest, ValuesThroughTheMap) {
  SearchState s(2, 0);
  s.set_value(map, q, no);
  EXPECT_EQ(s.value(map, q), no);
  EXPECT_EQ(s.value(1), no);
  EXPECT_EQ(s.value(0), nullptr);
  s.override_value(map, q, yes);
  EXPECT_EQ(s.value(map, q), yes);
  s.override_value(map, p, no);
  EXPECT_EQ(s.value(map, p), no);
}

TEST_F(SearchStateTest, LookupErrors) {
  SearchState s(2, 0);
  expect_internal_error([&] { s.value(map, r); }, "Found an unexpected fluent: r");
  expect_internal_error([&] { s.set_value(map, r, yes); }, "Found an unexpected fluent: r");
  expect_internal_error([&] { s.override_value(map, r, yes); },
                        "Found an unexpected fluent: r");
  expect_internal_error([&] { s.value(map, p); }, "Found an uninitialized fluent: p");

  s.set_value(map, p, yes);
  expect_internal_error([&] { s.set_value(map, p, no); },
                        "Found a double-initialization of fluent: p");
  EXPECT_EQ(s.value(map, p), yes);
  EXPECT_EQ(s.assignments(), (SearchState::Values{yes, nullptr}));
}

TEST_F(SearchStateTest, IndexBeyondTheValuesIsRefused) {
  SearchState s(1, 0);
  EXPECT_THROW(s.value(map, q), std::out_of_range);
  EXPECT_THROW(s.set_value(map, q, yes), std::out_of_range);
  EXPECT_THROW(s.override_value(map, q, yes), std::out_of_range);
}

TEST_F(SearchStateTest, AsExpression) {
  Node* seven = factory.make_integer_constant(integer(7));
  EXPECT_EQ(SearchState(0, 0).as_expression({}, factory, 7),
            factory.make_and(std::vector<Node*>{factory.make_equals(seven, seven)}));

  SearchState s(2, 0);
  s.set_value(map, p, yes);
  s.set_value(map, q, no);
  SearchState::FluentIndex one{{q, 1}};
  Node* zero = factory.make_integer_constant(integer(0));
  EXPECT_EQ(s.as_expression(one, factory, 0),
            factory.make_and(
                std::vector<Node*>{factory.make_equals(q, no), factory.make_equals(zero, zero)}));

  Node* both = s.as_expression(map, factory, 0);
  ASSERT_EQ(both->num_children, 3u);
  std::vector<Node*> conjuncts = both->children().to_vector();
  EXPECT_EQ(conjuncts.back(), factory.make_equals(zero, zero));
  conjuncts.pop_back();
  std::vector<Node*> const expected_a = {factory.make_equals(p, yes), factory.make_equals(q, no)};
  std::vector<Node*> const expected_b = {factory.make_equals(q, no), factory.make_equals(p, yes)};
  EXPECT_TRUE(conjuncts == expected_a || conjuncts == expected_b);
}

TEST_F(SearchStateTest, AsExpressionReportsAnUnsetValue) {
  SearchState s(2, 0);
  s.set_value(map, p, yes);
  expect_internal_error([&] { s.as_expression(map, factory, 0); },
                        "Found an uninitialized fluent: q");
}

}  // namespace
}  // namespace ridaz
