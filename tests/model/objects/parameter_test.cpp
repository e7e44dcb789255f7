/*
 * Tests parameters on their own and as members of actions, fluents and constants: identity, type,
 * repeated names and the reference back to the owner. A parameter holds its type and its owner
 * weakly. Adding one to an owner does not set the back reference; the caller sets it, or the model
 * factory does when it keeps a new object.
 */
#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using testing::error_text;

class ParameterTest : public testing::ModelObjectsTest {};

TEST_F(ParameterTest, ParametersAreNotInterned) {
  auto t = user_type("T");
  auto x1 = std::make_shared<ParameterImpl>("x", t);
  auto x2 = std::make_shared<ParameterImpl>("x", t);
  EXPECT_NE(x1, x2);
  EXPECT_EQ(x1->name(), "x");
  EXPECT_TRUE(x1->type()->is_equal(t));
  EXPECT_TRUE(x1->owner().expired());
}

TEST_F(ParameterTest, EveryOwnerRefusesARepeatedName) {
  auto t = user_type("T");
  auto act = action("move");
  auto f = fluent("at", boolean);
  auto k = constant("dist", boolean);
  struct OwnerCase {
    const char* label;
    std::function<void(std::shared_ptr<ParameterImpl>)> add;
    std::function<const std::vector<std::shared_ptr<ParameterImpl>>&()> list;
    const char* owner;
  };
  // Each case wraps one owner's add and list calls so that the same checks run on all three. The
  // list lambdas spell out a reference return type because a plain lambda would return a copy of
  // the vector, and the std::function would then refer to a destroyed temporary.
  const std::vector<OwnerCase> cases = {
      {"action", [&](std::shared_ptr<ParameterImpl> p) { act->add_parameter(p); },
       [&]() -> const std::vector<std::shared_ptr<ParameterImpl>>& { return act->parameters(); },
       "action"},
      {"fluent", [&](std::shared_ptr<ParameterImpl> p) { f->add_parameter(p); },
       [&]() -> const std::vector<std::shared_ptr<ParameterImpl>>& { return f->parameters(); },
       "fluent"},
      {"constant", [&](std::shared_ptr<ParameterImpl> p) { k->add_parameter(p); },
       [&]() -> const std::vector<std::shared_ptr<ParameterImpl>>& { return k->parameters(); },
       "constant"},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Names are case sensitive, so X is accepted beside x. The later x is refused even though its
    // type differs from that of the first.
    for (const char* n : {"x", "y", "X"}) c.add(std::make_shared<ParameterImpl>(n, t));
    EXPECT_EQ(error_text<RedefinitionError>(
                  [&] { c.add(std::make_shared<ParameterImpl>("x", boolean)); }),
              std::string("RedefinitionError: Parameter 'x' already defined for this ") + c.owner);
    std::vector<std::string> names;
    for (const auto& p : c.list()) names.push_back(p->name());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "X"}));
    EXPECT_TRUE(c.list().front()->owner().expired());
  }
  EXPECT_EQ(error_text<InvalidParameterError>([&] { act->add_parameter(nullptr); }),
            "InvalidParameterError: A parameter was expected");
}

TEST_F(ParameterTest, OwnerIsAWeakReference) {
  auto x = std::make_shared<ParameterImpl>("x", boolean);
  {
    auto f = fluent("f", boolean);
    f->add_parameter(x);
    x->set_owner(std::weak_ptr<ParametricObject>(f));
    // Both sides have to be ParametricObject pointers, as a base subobject may lie at another
    // address than the fluent itself.
    EXPECT_EQ(x->owner().lock().get(), static_cast<ParametricObject*>(f.get()));
  }
  // The owner is gone: the reference remains and locks to null, no error.
  std::weak_ptr<ParametricObject> owner = x->owner();
  EXPECT_EQ(owner.lock(), nullptr);
}

TEST_F(ParameterTest, TypeOutlivedByItsParameter) {
  auto t = user_type("T");
  auto x = std::make_shared<ParameterImpl>("x", t);
  t.reset();
  EXPECT_EQ(error_text<InternalError>([&] { x->type(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
  // A null type is accepted on construction and fails when it is read, with the same message as an
  // expired one.
  ParameterImpl untyped("y", nullptr);
  EXPECT_EQ(error_text<InternalError>([&] { untyped.type(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
}

TEST(ParameterFactoryTest, InterningSetsOwnersOnlyOnTheKeptObject) {
  Environment env;
  auto& mf = *env.model_factory;
  auto t = mf.make_user_type("T");
  auto x = std::make_shared<ParameterImpl>("x", t);
  auto f = mf.make_fluent("f", t, {}, {x});
  EXPECT_EQ(x->owner().lock().get(), static_cast<ParametricObject*>(f.get()));
  // The request matches the interned f, so that object is returned and x has to keep pointing at
  // it.
  auto duplicate = mf.make_fluent("f", t, {}, {x});
  EXPECT_EQ(duplicate, f);
  EXPECT_EQ(x->owner().lock().get(), static_cast<ParametricObject*>(f.get()));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
