#include "model/name_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ridaz {
namespace model {
namespace {

// An object that holds its own name, as the tabled actions do.
struct Named {
  Named(std::string n, int v) : name_(std::move(n)), value(v) {}
  const std::string& name() const { return name_; }
  std::string name_;
  int value;
};
using Ref = std::shared_ptr<const Named>;
using Table = NameTable<Ref>;

Ref named(const std::string& name, int value) { return std::make_shared<Named>(name, value); }

int value_of(const Ref& r) { return r ? r->value : 0; }

std::vector<std::pair<std::string, int>> entries(const Table& table) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& entry : table) out.emplace_back(entry.first, value_of(entry.second));
  return out;
}

// Whatever the order of the names, with or without the end as hint, the
// table holds what a std::map fed the same way holds, in the same order; a
// name met again keeps its first value.
TEST(NameTableTest, HoldsWhatAMapHoldsInItsOrder) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a"},
      {"a_0", "a_1", "a_10", "a_2"},
      {"a_2", "a_10", "a_1", "a_0"},
      {"m", "b", "z", "b", "a", "zz", "m", ""},
      {"lift_9", "drop_3", "lift_10", "drive_0", "drop_3", "lift_9"},
  };
  for (const auto& names : cases) {
    for (bool hinted : {false, true}) {
      Table table;
      std::map<std::string, int> expected;
      int value = 0;
      for (const std::string& name : names) {
        ++value;
        expected.emplace(name, value);
        if (hinted) {
          auto at = table.emplace_hint(table.end(), name, named(name, value));
          EXPECT_EQ(at->first.get(), name);
          EXPECT_EQ(value_of(at->second), expected.at(name));
        } else {
          const bool fresh = table.count(name) == 0;
          auto made = table.emplace(name, named(name, value));
          EXPECT_EQ(made.second, fresh);
          EXPECT_EQ(made.first->first.get(), name);
          EXPECT_EQ(value_of(made.first->second), expected.at(name));
        }
      }
      const std::vector<std::pair<std::string, int>> in_map(expected.begin(), expected.end());
      EXPECT_EQ(entries(table), in_map);
      EXPECT_EQ(table.size(), expected.size());
      EXPECT_EQ(table.empty(), expected.empty());
    }
  }
}

// An entry's name is the object's own, not a copy, wherever the entry has
// moved to since; a name given apart from the object only places it.
TEST(NameTableTest, EntriesReferToTheObjectsOwnNames) {
  Table table;
  const std::vector<Ref> objects = {named("m", 1), named("c", 2), named("x", 3), named("a", 4)};
  for (const Ref& r : objects) table.emplace(std::string(r->name()), r);
  for (const auto& entry : table) EXPECT_EQ(&entry.first.get(), &entry.second->name());
  EXPECT_EQ(entries(table), (std::vector<std::pair<std::string, int>>{
                                {"a", 4}, {"c", 2}, {"m", 1}, {"x", 3}}));
  const Table copy = table;
  EXPECT_TRUE(copy == table);
  Table other;
  for (const Ref& r : objects) other.emplace(r->name(), named(r->name(), r->value));
  EXPECT_FALSE(other == table);
}

// Lookups by name: found, missing below, between and above every name.
TEST(NameTableTest, FindsByName) {
  Table table;
  for (const char* name : {"b", "d", "f"}) table.emplace(name, named(name, name[0] - 'a'));
  const std::vector<std::pair<std::string, int>> present = {{"b", 1}, {"d", 3}, {"f", 5}};
  for (const auto& entry : present) {
    ASSERT_NE(table.find(entry.first), table.end());
    EXPECT_EQ(value_of(table.find(entry.first)->second), entry.second);
    EXPECT_EQ(value_of(table.at(entry.first)), entry.second);
    EXPECT_EQ(table.count(entry.first), 1u);
    EXPECT_EQ(table.lower_bound(entry.first)->first.get(), entry.first);
  }
  const std::vector<std::pair<std::string, std::string>> missing = {
      {"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", ""}, {"bb", "d"}};
  for (const auto& entry : missing) {
    EXPECT_EQ(table.find(entry.first), table.end());
    EXPECT_EQ(table.count(entry.first), 0u);
    EXPECT_THROW(table.at(entry.first), std::out_of_range);
    auto bound = table.lower_bound(entry.first);
    EXPECT_EQ(bound == table.end() ? std::string() : bound->first.get(), entry.second);
  }
  EXPECT_EQ(table.back().first.get(), "f");
}

// Insertion or assignment makes a missing entry in its place, and replaces
// an existing one, whose name is then the new object's.
TEST(NameTableTest, InsertsOrReplaces) {
  Table table;
  table.insert_or_assign(named("m", 1));
  table.insert_or_assign(named("c", 2));
  Ref replacement = named("m", 3);
  table.insert_or_assign(replacement);
  table.insert_or_assign(named("x", 0));
  EXPECT_EQ(entries(table),
            (std::vector<std::pair<std::string, int>>{{"c", 2}, {"m", 3}, {"x", 0}}));
  EXPECT_EQ(&table.find("m")->first.get(), &replacement->name());
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find("m"), table.end());
}

}  // namespace
}  // namespace model
}  // namespace ridaz
