/*
 * Exercises the state of a search: one value expression per slot, a cost g and a number of f
 * slots. A fluent index maps a fluent's reference to its slot, and reads and writes through it are
 * checked for unknown, unset and doubly set fluents. Equality and hash depend on the values alone.
 * The last tests attach a layout with store_by, which packs the values into a row of bytes, and
 * check that the state still reads and compares as before.
 */
#include "plans/search_state.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/builtin_types.hpp"

namespace ridaz {
namespace {

class SearchStateTest : public ::testing::Test {
 protected:
  // Initialisation follows the declaration order below, and each step needs the ones before it:
  // the factory refers into env, the fluents need the boolean type, the references need the
  // fluents, and the map needs p and q.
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

  // Runs f and compares the whole message, adding the common prefix. A missing error is recorded
  // as a failure, while an exception of another type is not caught here and fails the calling
  // test.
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
  // The f value can be replaced through a const reference, which set_f is not asked to do here.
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
  // Changing the copy must not reach the original, so the two may not share their values.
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
  // Repeats the expected formula by hand: start at 0 and fold in the identifier of each value in
  // slot order. A change to the formula or to the order of the slots shows up here.
  std::uint64_t h = 0;
  h ^= yes->id + c + (h << 6) + (h >> 2);
  h ^= no->id + c + (h << 6) + (h >> 2);
  EXPECT_EQ(s.hash(), h);

  // The same two values in exchanged slots: the fold depends on position, so the hash must differ.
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
  // States with different numbers of values are unequal even though every value in them is null.
  EXPECT_FALSE(SearchState(1, 0) == SearchState(2, 0));
  EXPECT_TRUE(SearchState(0, 0) == SearchState(0, 4));
}

TEST_F(SearchStateTest, ValuesThroughTheMap) {
  SearchState s(2, 0);
  s.set_value(map, q, no);
  EXPECT_EQ(s.value(map, q), no);
  EXPECT_EQ(s.value(1), no);
  // Reading by slot number returns null for an unset value, whereas reading through the map
  // reports it as an error.
  EXPECT_EQ(s.value(0), nullptr);
  s.override_value(map, q, yes);
  EXPECT_EQ(s.value(map, q), yes);
  // Overriding does not need an earlier value: the slot of p was still null.
  s.override_value(map, p, no);
  EXPECT_EQ(s.value(map, p), no);
}

TEST_F(SearchStateTest, LookupErrors) {
  SearchState s(2, 0);
  expect_internal_error([&] { s.value(map, r); }, "Found an unexpected fluent: r");
  expect_internal_error([&] { s.set_value(map, r, yes); }, "Found an unexpected fluent: r");
  expect_internal_error([&] { s.override_value(map, r, yes); },
                        "Found an unexpected fluent: r");
  // Here the fluent is in the map but its slot is still null, which has a message of its own.
  expect_internal_error([&] { s.value(map, p); }, "Found an uninitialized fluent: p");

  s.set_value(map, p, yes);
  expect_internal_error([&] { s.set_value(map, p, no); },
                        "Found a double-initialization of fluent: p");
  // The refused second set must leave the first value in place, and the failed calls above must
  // have written nothing.
  EXPECT_EQ(s.value(map, p), yes);
  EXPECT_EQ(s.assignments(), (SearchState::Values{yes, nullptr}));
}

TEST_F(SearchStateTest, IndexBeyondTheValuesIsRefused) {
  // The map sends q to slot 1 while the state has only slot 0. A map that does not match the
  // state's size is caught by a range check and not as an InternalError.
  SearchState s(1, 0);
  EXPECT_THROW(s.value(map, q), std::out_of_range);
  EXPECT_THROW(s.set_value(map, q, yes), std::out_of_range);
  EXPECT_THROW(s.override_value(map, q, yes), std::out_of_range);
}

TEST_F(SearchStateTest, AsExpression) {
  Node* seven = factory.make_integer_constant(integer(7));
  // Nodes are compared by address, which works because the factory returns the same node for the
  // same expression. With an empty map only the closing equality of the given number with itself
  // remains.
  EXPECT_EQ(SearchState(0, 0).as_expression({}, factory, 7),
            factory.make_and(std::vector<Node*>{factory.make_equals(seven, seven)}));

  SearchState s(2, 0);
  s.set_value(map, p, yes);
  s.set_value(map, q, no);
  // The map decides which values appear: p is set in the state but missing from this map, so the
  // result leaves it out.
  SearchState::FluentIndex one{{q, 1}};
  Node* zero = factory.make_integer_constant(integer(0));
  EXPECT_EQ(s.as_expression(one, factory, 0),
            factory.make_and(
                std::vector<Node*>{factory.make_equals(q, no), factory.make_equals(zero, zero)}));

  Node* both = s.as_expression(map, factory, 0);
  // The count must hold before the last conjunct is taken off, since the steps below rely on the
  // list not being empty.
  ASSERT_EQ(both->num_children, 3u);
  std::vector<Node*> conjuncts = both->children().to_vector();
  EXPECT_EQ(conjuncts.back(), factory.make_equals(zero, zero));
  conjuncts.pop_back();
  // The two fluents may be visited in either order, so both are accepted. Only the place of the
  // closing equality is fixed.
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

// A search stores its states through one layout: a slot no action writes
// keeps its value in the layout, the others cost the fewest bits that code
// every value they may take, and the states read and compare as before.
TEST_F(SearchStateTest, ALayoutKeepsFixedSlotsOnceAndCodesTheOthers) {
  // The arguments are the starting values, the flags for fixed slots and the number of distinct
  // values. Two values and null need three codes, hence two bits a slot.
  auto layout = std::make_shared<SearchStateLayout const>(
      std::vector<Node*>{yes, no, nullptr}, std::vector<bool>{true, false, false}, 2);
  EXPECT_EQ(layout->bits(), 2u);
  EXPECT_EQ(layout->row_bytes(), 1u);  // two stored slots of two bits
  EXPECT_TRUE(layout->is_fixed(0));
  EXPECT_FALSE(layout->is_fixed(1));

  SearchState s(3, 0);
  s.write(0, yes);
  s.write(1, no);
  // Taken before the values are packed, so that the check below compares the hash across the
  // change of storage.
  std::uint64_t const hash = s.hash();
  s.store_by(layout);
  EXPECT_EQ(s.layout(), layout.get());
  EXPECT_EQ(s.row().size(), 1u);
  EXPECT_EQ(s.assignments(), (SearchState::Values{yes, no, nullptr}));
  EXPECT_EQ(s.hash(), hash);

  SearchState copy(s);
  copy.write(2, yes);
  copy.write(1, yes);
  EXPECT_EQ(copy.assignments(), (SearchState::Values{yes, yes, yes}));
  EXPECT_EQ(s.assignments(), (SearchState::Values{yes, no, nullptr}));
  EXPECT_FALSE(copy == s);
  // Going back to the old values must also restore the old codes, so that the rows are equal byte
  // for byte and not only the values read from them.
  copy.write(1, no);
  copy.write(2, nullptr);
  EXPECT_TRUE(copy == s);
  EXPECT_EQ(copy.row(), s.row());

  // A state without the layout, of the same values, is equal too.
  SearchState plain(3, 0);
  // Written without a layout, so equality has to go by the values and not by how they are stored.
  plain.write(0, yes);
  plain.write(1, no);
  EXPECT_TRUE(plain == s);
  expect_internal_error([&] { s.store_by(layout); },
                        "A state layout serves states of its size that have none yet");
}

TEST_F(SearchStateTest, ALayoutRefusesWhatItCannotHold) {
  auto layout = std::make_shared<SearchStateLayout const>(
      std::vector<Node*>{yes, no}, std::vector<bool>{true, false}, 2);
  SearchState s(2, 0);
  s.write(0, yes);
  s.store_by(layout);
  // Writing the value that a fixed slot already has is allowed; only a different one is an error.
  s.write(0, yes);  // the value it keeps
  expect_internal_error([&] { s.write(0, no); },
                        "Found a new value for a fluent that no action changes, in slot 0");
  // Two bits: null and three values.
  for (long i : {1, 2, 3}) s.write(1, factory.make_integer_constant(integer(i)));
  // The layout was built for two distinct values, but its two bits leave room for a third. The
  // fourth has no code left.
  expect_internal_error(
      [&] { s.write(1, factory.make_integer_constant(integer(4))); },
      "Found more values than the states of the search can hold, in slot 1: 4");
  // The refused write leaves the slot with the last value that fitted.
  EXPECT_EQ(s.value(1), factory.make_integer_constant(integer(3)));
  // The layout covers two slots and this state has three, which gives the same error as attaching
  // a second layout.
  expect_internal_error([&] { SearchState(3, 0).store_by(layout); },
                        "A state layout serves states of its size that have none yet");
}

TEST_F(SearchStateTest, LayoutWidthsFollowHowManyValuesThereAre) {
  struct Case {
    std::size_t distinct;
    unsigned bits;
  };
  // Null takes one code, so b bits serve 2^b - 1 values: 3 fit in two bits and 4 do not, 15 fit in
  // four and 16 do not, 255 fit in eight and 256 do not. A count of 0 gets the full 64 bits.
  for (Case c : {Case{3, 2}, Case{4, 4}, Case{15, 4}, Case{16, 8}, Case{255, 8}, Case{256, 16},
                 Case{0, 64}}) {
    SCOPED_TRACE(c.distinct);
    std::size_t const n = 10;
    auto layout = std::make_shared<SearchStateLayout const>(std::vector<Node*>(n, nullptr),
                                                            std::vector<bool>(n, false), c.distinct);
    EXPECT_EQ(layout->bits(), c.bits);
    // Bits are rounded up to whole bytes: ten slots of two bits are 20 bits, and (20 + 7) / 8
    // gives 3 bytes.
    EXPECT_EQ(layout->row_bytes(), (n * c.bits + 7) / 8);
    SearchState s(n, 0);
    s.store_by(layout);
    // A count of 0 sets no number of values to try, so 300 are written, more than eight bits could
    // tell apart.
    std::size_t const values = c.distinct == 0 ? 300 : c.distinct;
    std::vector<Node*> expected(n);
    for (std::size_t i = 0; i < values; ++i) {
      // 7 and 10 share no factor, so the writes visit the slots as 0, 7, 4, 1 and so on, reaching
      // all ten before any repeats.
      std::size_t const slot = (i * 7) % n;
      expected[slot] = factory.make_integer_constant(integer(static_cast<long>(i)));
      s.write(slot, expected[slot]);
      // The whole state is compared after every write, so a write that spills into a neighbouring
      // slot's bits is noticed at once.
      ASSERT_EQ(s.assignments(), expected);
    }
  }
}

}  // namespace
}  // namespace ridaz
