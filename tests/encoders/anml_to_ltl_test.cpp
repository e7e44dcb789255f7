/*
 * Checks the translation of ANML expression nodes into LTL/SMV terms by building each node with
 * the model factories, translating it and comparing the printed text or the node pointer.
 * AnmlToSmv works from an environment and an expression factory alone and makes variables for the
 * fluents it meets, while AnmlToLtl takes fluents, instances and time anchors from an LtlEncoder
 * built over a problem. The second fixture derives from the first, so both kinds of translator see
 * the same fluents and instances. Unsupported input is checked by its full error text, which
 * includes the error kind.
 */
#include "encoders/anml_to_ltl.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compilers/compiler_fixture.hpp"
#include "encoders/anml_to_smv.hpp"
#include "encoders/ltl_encoder.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/ltl_expression_factory.hpp"
#include "encoders/variable.hpp"

namespace ridaz {
namespace testing {
namespace {

using ltl::AnmlToLtl;
using ltl::AnmlToSmv;
using ltl::LtlEncoder;
using ltl::LtlExpressionFactory;

std::string ltl_text(Node* n) {
  std::ostringstream os;
  os << print_ltl_expression{n};
  return os.str();
}

// Member initialisers run in declaration order, so room has to precede hall, attic and at, which
// are typed by it, and factory has to precede smv, which is constructed from it.
class TranslatorTest : public CompilerTest {
 protected:
  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<InstanceImpl> hall = mf.make_instance("hall", room);
  std::shared_ptr<InstanceImpl> attic = mf.make_instance("attic", room);
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  std::shared_ptr<FluentImpl> x = mf.make_fluent("x", integer_type(0, 9), {}, {});
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", room, {}, {});

  LtlExpressionFactory factory;
  AnmlToSmv smv{env, factory};

  std::string smv_text(Node* e) { return ltl_text(smv(e)); }

  Node* refused(const AnmlToSmv& walker, Node* e) { return walker(e); }
};

TEST_F(TranslatorTest, ConnectivesComparisonsAndArithmetic) {
  Node* fp = app(p);
  Node* fq = app(q);
  Node* fr = app(r);
  Node* fx = app(x);
  // Lists are folded from the left into binary nodes, so p, q, r print as ((p & q) & r). A single
  // operand stands for itself, and an empty list gives the neutral element: TRUE for and, FALSE
  // for or, 0 for plus, 1 for times. Assignment, equality and equivalence all print with the same
  // sign.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {f.make_and(std::vector<Node*>{fp}), "p"},
      {f.make_and(std::vector<Node*>{fp, fq, fr}), "((p & q) & r)"},
      {f.make_or(std::vector<Node*>{fp, fq, fr}), "((p | q) | r)"},
      {f.make_and(std::vector<Node*>{}), "TRUE"},
      {f.make_or(std::vector<Node*>{}), "FALSE"},
      {f.make_not(fp), "!p"},
      {f.make_imply(fp, fq), "(p -> q)"},
      {f.make_iff(fp, fq), "(p = q)"},
      {f.make_equals(fx, num(3)), "(x = 3)"},
      {f.make_assign(fx, num(3)), "(x = 3)"},
      {f.make_lt(fx, num(1)), "(x < 1)"},
      {f.make_le(fx, num(1)), "(x <= 1)"},
      {f.make_gt(fx, num(1)), "(x > 1)"},
      {f.make_ge(fx, num(1)), "(x >= 1)"},
      {f.make_plus(std::vector<Node*>{fx, num(1), num(2)}), "((x + 1) + 2)"},
      {f.make_times(std::vector<Node*>{fx, num(2), num(3), num(4)}), "(((x * 2) * 3) * 4)"},
      {f.make_plus(std::vector<Node*>{}), "0"},
      {f.make_times(std::vector<Node*>{}), "1"},
      {f.make_div(fx, num(2)), "(x / 2)"},
      {f.make_minus(fx, num(2)), "(x - 2)"},
      {f.make_rational_constant(rational(3) / rational(4)), "f'3/4"},
      {truth(true), "TRUE"},
      {truth(false), "FALSE"},
      {ref(hall), "hall"},
  };
  // The expected text doubles as the failure message, since the loop would otherwise not show
  // which case failed.
  for (const auto& c : cases) EXPECT_EQ(smv_text(c.first), c.second) << c.second;
}

TEST_F(TranslatorTest, FluentsGetVariablesOfTheirOwnWithoutAnEncoder) {
  Node* fx = app(x);
  Node* first = smv(fx);
  EXPECT_EQ(smv(fx), first);  // memoised
  EXPECT_EQ(ltl_text(first), "x");
  EXPECT_EQ(factory.get_variable_from_reference(first)->type(), x->type());
  AnmlToSmv other{env, factory};
  // The second translator shares the factory but not the first one's memo, so x gets another
  // variable. The two print alike yet are different nodes, which means that terms from separate
  // AnmlToSmv objects do not speak of the same variable.
  Node* second = other(fx);
  EXPECT_NE(second, first);
  EXPECT_EQ(ltl_text(second), "x");
}

TEST_F(TranslatorTest, ConstantsStandForTheirDefaultValue) {
  auto values = table({});
  // The table has no entries, so the 5 can only come from its default. The translation puts that
  // value in place of the constant, and size leaves no name behind: x + size becomes (x + 5).
  values->default_value(num(5));
  auto size = mf.make_constant("size", integer_type(0, 9), {}, {}, {{"", values}});
  EXPECT_EQ(smv_text(app(size)), "5");
  EXPECT_EQ(smv_text(f.make_plus(app(x), app(size))), "(x + 5)");

  auto bare = mf.make_constant("bare", integer_type(0, 9), {}, {}, {{"", table({})}});
  EXPECT_EQ(error_of<LtlEncoderError>([&] { smv(app(bare)); }),
            "LtlEncoderError: The constant 'bare' has no default value");
  // A constant without any table gets the same message as one whose table lacks a default, so
  // callers cannot tell the two apart by the text.
  auto tableless = mf.make_constant("tableless", integer_type(0, 9), {}, {}, {});
  EXPECT_EQ(error_of<LtlEncoderError>([&] { smv(app(tableless)); }),
            "LtlEncoderError: The constant 'tableless' has no default value");
}

TEST_F(TranslatorTest, KindsOutsideTheLanguageAreRefused) {
  auto param_room = param("r", room);
  // The text names the first piece met that the language lacks: operands
  // are met before the expressions that hold them.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {ref(param_room), "r"},
      {f.make_forall({param_room}, {app(p)}), "forall (Room r ) {p;}"},
      {f.make_set_constant({ref(hall)}), "{hall}"},
      {f.make_in(ref(hall), f.make_set_constant({ref(hall)})), "{hall}"},
      {f.make_increase(app(x), num(1)), "(x :+= 1)"},
      {f.make_decrease(app(x), num(1)), "(x :-= 1)"},
      {f.make_start_anchor(), "start"},
      {f.make_end_anchor(), "end"},
      {f.make_duration_anchor(), "duration"},
      {at_start(app(p)), "start"},
      {f.make_point_interval(num(1)), "[1]"},
      {f.make_unresolved_symbol("u", {}), "unresolved<u>"},
  };
  // The membership case shows the order: hall translates on its own, so the set {hall} is the
  // first piece refused and the error names it instead of the whole expression. Likewise the
  // condition at the start reports only its anchor.
  for (const auto& [e, refused] : cases) {
    EXPECT_EQ(error_of<InternalError>([&] { smv(e); }),
              "InternalError: The SMV encoding cannot translate " + refused)
        << text(e);
  }
}

// Adds a problem with one action and an encoder over it. The encoder needs the finished problem
// and both translators need the encoder, so these members must keep their order.
class EncoderTranslatorTest : public TranslatorTest {
 protected:
  std::shared_ptr<ActionImpl> go = mf.make_action(
      "go", {}, false, {},
      {f.make_assign(f.make_duration_anchor(), num(2)), at_end(f.make_assign(app(at), ref(attic)))},
      {});
  // The fluents q and r are left out on purpose of this list, although the base fixture makes
  // them; the refusal test relies on q being unknown to the encoder.
  std::shared_ptr<ProblemInstanceImpl> problem = ProblemParts{
      {go}, {p, x, at}, {}, {hall, attic}, {room}, {at_start(f.make_assign(app(at), ref(hall)))},
      {},   {}}.make(mf);
  LtlEncoder encoder{env, problem};
  // A null action makes a problem-level translator, for which start is time 0; the one given go
  // reads the same anchors relative to that action's run.
  AnmlToLtl top{env, encoder, nullptr};
  AnmlToLtl in_go{env, encoder, go};
};

TEST_F(EncoderTranslatorTest, AnchorsFluentsAndInstancesBecomeTheEncodersTerms) {
  EXPECT_EQ(ltl_text(top(f.make_start_anchor())), "f'0/1");
  EXPECT_EQ(ltl_text(top(f.make_end_anchor())), "end_of_time__");
  EXPECT_EQ(ltl_text(in_go(f.make_start_anchor())), "start_go__");
  // The end of an action has no variable of its own: it is derived as the sum of the start and
  // duration variables.
  EXPECT_EQ(ltl_text(in_go(f.make_end_anchor())), "(start_go__ + duration_go__)");
  EXPECT_EQ(ltl_text(in_go(f.make_duration_anchor())), "duration_go__");
  EXPECT_EQ(ltl_text(in_go(f.make_plus(f.make_start_anchor(), num(1)))), "(start_go__ + 1)");
  // Instances are numbered in name order: attic 0, hall 1.
  EXPECT_EQ(ltl_text(top(f.make_equals(app(at), ref(hall)))), "(at = 1)");
  EXPECT_EQ(ltl_text(in_go(ref(attic))), "0");
  // Without time anchors, two translators of one encoder agree.
  Node* e = f.make_and(app(p), f.make_gt(app(x), num(2)));
  // This compares node pointers, not texts. Both translators take their variables from the one
  // encoder, so equal expressions give the same node, unlike two separate AnmlToSmv objects.
  EXPECT_EQ(top(e), in_go(e));
  EXPECT_EQ(ltl_text(top(e)), "(p & (x > 2))");
}

TEST_F(EncoderTranslatorTest, WhatTheEncoderDoesNotKnowIsRefusedByName) {
  EXPECT_EQ(error_of<LtlEncoderError>([&] { top(f.make_duration_anchor()); }),
            "LtlEncoderError: 'duration' has no meaning in a problem-level expression");
  EXPECT_EQ(error_of<LtlEncoderError>([&] { top(app(q)); }),
            "LtlEncoderError: The fluent 'q' is not part of the encoded problem");
  // The new instance has the same type as hall and attic, so the refusal depends on the problem's
  // own instances and not on the type.
  auto cellar = mf.make_instance("cellar", room);
  EXPECT_EQ(error_of<LtlEncoderError>([&] { top(ref(cellar)); }),
            "LtlEncoderError: The instance 'cellar' is not part of the encoded problem");
  auto stray = mf.make_action("stray", {}, false, {}, {}, {});
  // Building a translator for an unknown action succeeds; the refusal comes once an anchor needs
  // that action's variables. A throw from the constructor would escape error_of here and fail the
  // test.
  AnmlToLtl in_stray{env, encoder, stray};
  EXPECT_EQ(error_of<LtlEncoderError>([&] { in_stray(f.make_start_anchor()); }),
            "LtlEncoderError: The action 'stray' is not part of the encoded problem");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
