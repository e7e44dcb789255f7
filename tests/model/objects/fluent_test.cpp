/*
 * Covers fluents and constants: their basic shape, the equality that interning relies on, and
 * their lifetime. Both refer to their type weakly, so a test must hold the type for as long as it
 * is read. A constant also carries a table of function values keyed by instance name, and these
 * tables take part in its equality. The last tests use the model factory to check that objects
 * leave its registries when released and survive the factory's own end.
 */
#include "model/model_objects_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using testing::error_text;

class FluentTest : public testing::ModelObjectsTest {};

TEST_F(FluentTest, Shape) {
  auto t = user_type("T");
  auto f = fluent("at", t, {"Outer", "Inner"});
  EXPECT_EQ(f->name(), "at");
  EXPECT_EQ(f->path(), (std::vector<std::string>{"Outer", "Inner"}));
  EXPECT_TRUE(f->type()->is_equal(t));
  EXPECT_EQ(f->arity(), 0u);
  EXPECT_FALSE(f->has_parameters());
  // Parameters can be added after construction, and arity follows them.
  f->add_parameter(std::make_shared<ParameterImpl>("x", t));
  EXPECT_EQ(f->arity(), 1u);
  EXPECT_TRUE(f->has_parameters());
}

TEST_F(FluentTest, TypeOutlivedByTheFluent) {
  // This local pointer is the only owner of the type, so resetting it expires the type for both
  // objects. Asking for it then throws instead of returning null.
  auto t = std::make_shared<IntegerTypeBase>(integer(0), integer(9));
  auto f = fluent("f", t);
  auto k = constant("k", t);
  t.reset();
  EXPECT_EQ(error_text<InternalError>([&] { f->type(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
  EXPECT_EQ(error_text<InternalError>([&] { k->type(); }),
            "InternalError: Trying to lock an expired weak_ptr!");
}

TEST_F(FluentTest, InterningEquality) {
  auto t = user_type("T");
  auto u = user_type("U");
  auto x = std::make_shared<ParameterImpl>("x", t);
  // Passing null for the parameter builds a fluent without any, so that arity can differ while all
  // else stays the same.
  auto make = [&](const std::string& name, std::shared_ptr<TypeBase> type,
                  std::vector<std::string> path, std::shared_ptr<ParameterImpl> p) {
    auto f = fluent(name, std::move(type), std::move(path));
    if (p) f->add_parameter(p);
    return f;
  };
  auto base = make("f", t, {"P"}, x);
  // Each of the lines below changes one thing: name, type, path, then parameter. Parameters
  // compare by identity, so a new one with the same name x and the same type T still makes the
  // fluents different.
  EXPECT_TRUE(*base == *make("f", t, {"P"}, x));
  EXPECT_FALSE(*base == *make("g", t, {"P"}, x));
  EXPECT_FALSE(*base == *make("f", u, {"P"}, x));
  EXPECT_FALSE(*base == *make("f", t, {"Q"}, x));
  EXPECT_FALSE(*base == *make("f", t, {"P"}, std::make_shared<ParameterImpl>("x", t)));
  EXPECT_FALSE(*base == *make("f", t, {"P"}, nullptr));

  // Dead types: equal to each other, different from a live one.
  auto gone1 = make("h", std::make_shared<IntegerTypeBase>(), {}, nullptr);
  // The type is a temporary that dies at the end of the statement, because the fluent does not
  // keep it alive.
  auto gone2 = make("h", std::make_shared<IntegerTypeBase>(), {}, nullptr);
  EXPECT_TRUE(*gone1 == *gone2);
  EXPECT_FALSE(*gone1 == *make("h", t, {}, nullptr));
}

class ConstantTest : public testing::ModelObjectsTest {};

TEST_F(ConstantTest, ValueTablesByInstanceName) {
  auto t = user_type("T");
  auto k = constant("k", boolean, {"T"});
  // Reading a value that was never set gives null and, for a named instance, adds no entry: the
  // table has a single entry after the global value is set below.
  EXPECT_EQ(k->value(), nullptr);
  EXPECT_EQ(k->value("a"), nullptr);

  auto global = std::make_shared<FunctionValueImpl>();
  auto global2 = std::make_shared<FunctionValueImpl>();
  k->set_value(global);
  EXPECT_EQ(k->value(), global);
  // Setting a value again replaces the old one, so the table does not grow.
  k->set_value(global2);
  EXPECT_EQ(k->value(), global2);
  EXPECT_EQ(k->all_values().size(), 1u);
  EXPECT_EQ(k->all_values().begin()->first, "");

  auto a = instance("a", t);
  auto of_a = std::make_shared<FunctionValueImpl>();
  auto of_b = std::make_shared<FunctionValueImpl>();
  // A value can be stored under a name without any instance object. Storing it for an instance
  // uses that instance's name as the key, so value(a) and value("a") reach the same entry.
  k->set_value("b", of_b);
  k->set_value(a, of_a);
  EXPECT_EQ(k->value(a), of_a);
  EXPECT_EQ(k->value("a"), of_a);
  // Reads through a const reference must find the same entries, and the lookup of the unknown name
  // c must return null without inserting it.
  const ConstantImpl& view = *k;
  EXPECT_EQ(view.value(a), of_a);
  EXPECT_EQ(view.value("b"), of_b);
  EXPECT_EQ(view.value(), global2);
  EXPECT_EQ(view.value("c"), nullptr);
  EXPECT_EQ(k->all_values().size(), 3u);

  std::vector<std::string> keys;
  for (const auto& entry : k->all_values()) keys.push_back(entry.first);
  // Iteration follows the names, not the order of insertion: b was stored before a.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(error_text<InvalidParameterError>([&] { k->value(std::shared_ptr<InstanceImpl>()); }),
            "InvalidParameterError: An instance was expected");
}

TEST_F(ConstantTest, InterningEqualityComparesValueTables) {
  Node* one = integer_constant(1);
  Node* two = integer_constant(2);
  Node* arg = integer_constant(7);
  // Builds a constant whose table has a default and one entry, for the argument 7, so that each
  // can be varied alone.
  auto with_table = [&](Node* default_value, Node* entry_value) {
    auto k = constant("k", boolean);
    auto table = std::make_shared<FunctionValueImpl>(default_value);
    table->add_assignment({arg}, entry_value);
    k->set_value(table);
    return k;
  };
  auto base = with_table(one, two);
  // The two constants own different table objects with the same content, so equality has to
  // compare the content and not the pointers.
  EXPECT_TRUE(*base == *with_table(one, two));
  EXPECT_FALSE(*base == *with_table(two, two));
  EXPECT_FALSE(*base == *with_table(one, one));

  // One more instance entry is enough to make the constants differ, even though their global
  // tables are equal.
  auto keyed = with_table(one, two);
  keyed->set_value("a", std::make_shared<FunctionValueImpl>());
  EXPECT_FALSE(*base == *keyed);
  auto same_table = constant("k", boolean);
  same_table->set_value(base->value());
  EXPECT_TRUE(*base == *same_table);
  auto no_table = constant("k", boolean);
  // A null table is a valid stored value, and the comparison must cope with it on one side only.
  no_table->set_value(nullptr);
  EXPECT_FALSE(*base == *no_table);
}

// An interned object removes itself from the factory's registry when its
// last holder lets go; a candidate discarded as a duplicate touches nothing.
TEST(FluentLifetimeTest, InternedObjectsLeaveTheirRegistries) {
  Environment env;
  auto& mf = *env.model_factory;
  auto t = mf.make_user_type("T");
  std::weak_ptr<FluentImpl> first_fluent;
  std::weak_ptr<ConstantImpl> first_constant;
  {
    auto f = mf.make_fluent("f", t, {}, {});
    auto k = mf.make_constant("k", t, {}, {}, {});
    first_fluent = f;
    first_constant = k;
    // The repeated calls return the existing objects. Discarding the duplicate candidate must not
    // remove the registered object's entry.
    EXPECT_EQ(mf.make_fluent("f", t, {}, {}), f);
    EXPECT_EQ(mf.make_constant("k", t, {}, {}, {}), k);
  }
  EXPECT_TRUE(first_fluent.expired());
  EXPECT_TRUE(first_constant.expired());
  auto f = mf.make_fluent("f", t, {}, {});
  auto k = mf.make_constant("k", t, {}, {}, {});
  EXPECT_EQ(f->name(), "f");
  EXPECT_EQ(k->name(), "k");
}

TEST(FluentLifetimeTest, ObjectsOutlivingTheirEnvironment) {
  std::shared_ptr<FluentImpl> f;
  std::shared_ptr<ConstantImpl> k;
  // The type is made outside the environment and held here, which is why the fluent can still read
  // it after the environment is gone.
  std::shared_ptr<TypeBase> t = std::make_shared<BooleanTypeBase>();
  {
    Environment env;
    f = env.model_factory->make_fluent("f", t, {}, {});
    k = env.model_factory->make_constant("k", t, {}, {}, {});
  }
  EXPECT_EQ(f->name(), "f");
  EXPECT_TRUE(f->type()->is_boolean());
  EXPECT_EQ(k->name(), "k");
  // Both destructors run after the factory's end and must leave its registries alone.
  f.reset();
  k.reset();
}

}  // namespace
}  // namespace model
}  // namespace ridaz
