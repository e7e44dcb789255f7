#include "model/name_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ridaz {
namespace model {
namespace {

using Table = NameTable<int>;

std::vector<std::pair<std::string, int>> entries(const Table& table) {
  return std::vector<std::pair<std::string, int>>(table.begin(), table.end());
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
          auto at = table.emplace_hint(table.end(), name, value);
          EXPECT_EQ(at->first, name);
          EXPECT_EQ(at->second, expected.at(name));
        } else {
          const bool fresh = table.count(name) == 0;
          auto made = table.emplace(name, value);
          EXPECT_EQ(made.second, fresh);
          EXPECT_EQ(made.first->first, name);
          EXPECT_EQ(made.first->second, expected.at(name));
        }
      }
      const std::vector<std::pair<std::string, int>> in_map(expected.begin(), expected.end());
      EXPECT_EQ(entries(table), in_map);
      EXPECT_EQ(table.size(), expected.size());
      EXPECT_EQ(table.empty(), expected.empty());
    }
  }
}

// Lookups by name: found, missing below, between and above every name.
TEST(NameTableTest, FindsByName) {
  Table table;
  for (const char* name : {"b", "d", "f"}) table.emplace(std::string(name), name[0] - 'a');
  const std::vector<std::pair<std::string, int>> present = {{"b", 1}, {"d", 3}, {"f", 5}};
  for (const auto& entry : present) {
    ASSERT_NE(table.find(entry.first), table.end());
    EXPECT_EQ(table.find(entry.first)->second, entry.second);
    EXPECT_EQ(table.at(entry.first), entry.second);
    EXPECT_EQ(table.count(entry.first), 1u);
    EXPECT_EQ(table.lower_bound(entry.first)->first, entry.first);
  }
  const std::vector<std::pair<std::string, std::string>> missing = {
      {"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", ""}, {"bb", "d"}};
  for (const auto& entry : missing) {
    EXPECT_EQ(table.find(entry.first), table.end());
    EXPECT_EQ(table.count(entry.first), 0u);
    EXPECT_THROW(table.at(entry.first), std::out_of_range);
    auto bound = table.lower_bound(entry.first);
    EXPECT_EQ(bound == table.end() ? std::string() : bound->first, entry.second);
  }
  EXPECT_EQ(table.back().first, "f");
}

// Indexing makes a missing entry with an empty value, in its place, and
// writes through to an existing one.
TEST(NameTableTest, IndexingMakesOrWrites) {
  Table table;
  table["m"] = 1;
  table["c"] = 2;
  table["m"] = 3;
  EXPECT_EQ(table["x"], 0);
  EXPECT_EQ(entries(table),
            (std::vector<std::pair<std::string, int>>{{"c", 2}, {"m", 3}, {"x", 0}}));
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find("m"), table.end());
}

}  // namespace
}  // namespace model
}  // namespace ridaz
