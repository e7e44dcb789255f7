/*
 * Checks how instances hold their name and type, when two of them compare equal, and how the model
 * factory shares them. The fixture tests build instances through helper functions, while the
 * factory tests own an Environment and call its model factory directly. An instance holds its type
 * weakly, so the order in which shared pointers are released matters.
 */
#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

class InstanceTest : public testing::ModelObjectsTest {};

TEST_F(InstanceTest, NameAndType) {
  auto t = user_type("Robot");
  auto r = instance("r1", t);
  EXPECT_EQ(r->name(), "r1");
  EXPECT_EQ(r->type(), t);
}

TEST_F(InstanceTest, TypeOutlivedByTheInstance) {
  auto t = user_type("Robot");
  auto r = instance("r1", t);
  t.reset();
  EXPECT_EQ(testing::error_text<InternalError>([&] { r->type(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
}

TEST_F(InstanceTest, InterningEquality) {
  auto t = user_type("Robot");
  auto u = user_type("Truck");
  auto r = instance("r", t);
  EXPECT_TRUE(*r == *instance("r", t));
  EXPECT_FALSE(*r == *instance("s", t));
  EXPECT_FALSE(*r == *instance("r", u));
  // Each temporary type dies with its statement, so both instances refer to expired types. Equal
  // names still make them equal, but neither matches an instance of the live t.
  auto dead1 = instance("d", user_type("Gone"));
  auto dead2 = instance("d", user_type("Gone"));
  EXPECT_TRUE(*dead1 == *dead2);
  EXPECT_FALSE(*dead1 == *instance("d", t));
}

TEST(InstanceFactoryTest, SameInstanceWhileAlive) {
  Environment env;
  auto& mf = *env.model_factory;
  auto t = mf.make_user_type("Robot");
  auto r = mf.make_instance("r", t);
  EXPECT_EQ(mf.make_instance("r", t), r);
  EXPECT_NE(mf.make_instance("r", mf.make_user_type("Truck")), r);
}

TEST(InstanceFactoryTest, InstanceOutlivingItsEnvironment) {
  std::shared_ptr<InstanceImpl> r;
  std::shared_ptr<UserTypeImpl> t;
  {
    Environment env;
    t = env.model_factory->make_user_type("Robot");
    r = env.model_factory->make_instance("r", t);
  }
  EXPECT_EQ(r->type(), t);
  // Both handles are released after the environment is gone, so their destruction must not depend
  // on the factory.
  r.reset();
  t.reset();
}

}  // namespace
}  // namespace model
}  // namespace ridaz
