/*
 * Exercises get_effect, which reads an expression into an effect record with a time, fluent,
 * arguments, value and action. An assignment to a fluent yields a record, an expression of another
 * kind yields null, and an assignment that cannot be recorded throws an InternalError. The fixture
 * declares the fluents, constant and action from which each test builds its expression. Nodes are
 * compared as pointers, so the checks rely on the factory returning the same node for equal
 * expressions.
 */
#include "compilers/grounding/effect.hpp"

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

class EffectTest : public CompilerTest {
 protected:
  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("thing");
  std::shared_ptr<InstanceImpl> a = mf.make_instance("a", thing);
  std::shared_ptr<FluentImpl> level =
      mf.make_fluent("level", integer_type(0, 9), {}, {param("x", thing)});
  std::shared_ptr<FluentImpl> done = mf.make_fluent("done", boolean(), {}, {});
  // Has no values: it serves only as an assignment target that is not a fluent.
  std::shared_ptr<ConstantImpl> k = mf.make_constant("k", integer_type(0, 9), {}, {}, {});
  std::shared_ptr<ActionImpl> act = mf.make_action("act", {}, false, {}, {}, {});
};

TEST_F(EffectTest, BareAssignmentIsAtTheStart) {
  auto effect = get_effect(f, f.make_assign(app(level, {ref(a)}), num(3)), act);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->time, f.make_start_anchor());
  EXPECT_EQ(effect->fluent, level);
  EXPECT_EQ(effect->value, num(3));
  EXPECT_EQ(effect->action, act);
  EXPECT_EQ(effect->arguments, std::vector<Node*>{ref(a)});
  EXPECT_TRUE(effect->tag.empty());
}

TEST_F(EffectTest, AssignmentAtAPointTakesThePoint) {
  auto effect = get_effect(f, at_end(f.make_assign(app(done), truth(true))), nullptr);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->time, f.make_end_anchor());
  EXPECT_EQ(effect->fluent, done);
  EXPECT_TRUE(effect->arguments.empty());
  EXPECT_EQ(effect->action, nullptr);
}

TEST_F(EffectTest, NoRecordForWhatIsNoAssignment) {
  Node* duration = f.make_duration_anchor();
  // The duration assignment over an interval gives null, while the same interval around a fluent
  // assignment throws, so the target matters before the interval is judged.
  const std::vector<Node*> cases = {
      f.make_assign(duration, num(2)),
      at_start(f.make_assign(duration, num(2))),
      over_all(f.make_assign(duration, num(2))),
      f.make_increase(app(level, {ref(a)}), num(1)),
      f.make_decrease(app(level, {ref(a)}), num(1)),
      over_all(f.make_increase(app(level, {ref(a)}), num(1))),
      app(done),
      at_start(app(done)),
  };
  for (Node* e : cases) EXPECT_EQ(get_effect(f, e, act), nullptr) << text(e);
}

TEST_F(EffectTest, AssignmentOverAnIntervalIsRefused) {
  EXPECT_EQ(error_of<InternalError>(
                [&] { get_effect(f, over_all(f.make_assign(app(done), truth(true))), act); }),
            "InternalError: Found an effect over a non-punctual interval");
}

TEST_F(EffectTest, TargetThatIsNoFluentIsRefusedWithTheWholeExpression) {
  Node* e = at_start(f.make_assign(app(k), num(1)));
  // The message quotes e with its start interval, not just the assignment inside.
  EXPECT_EQ(error_of<InternalError>([&] { get_effect(f, e, act); }),
            "InternalError: Found an unknown effect kind: " + text(e));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
