#include "model/mapped_values.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/name_table.hpp"

namespace ridaz {
namespace model {
namespace {

struct Named {
  explicit Named(std::string n) : name_(std::move(n)) {}
  const std::string& name() const { return name_; }
  std::string name_;
};
using Ref = std::shared_ptr<const Named>;

std::vector<std::string> names(const std::vector<Ref>& refs) {
  std::vector<std::string> out;
  for (const Ref& r : refs) out.push_back(r->name());
  return out;
}

// Whatever order the names come in, the values come out as either kind of
// table walks them (byte-wise by name), the very objects tabled.
TEST(MappedValuesTest, ValuesInTheTablesOrder) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a"},
      {"b", "a", "c"},
      {"a_2", "a_10", "a_1", "B", "a"},
  };
  for (const auto& given : cases) {
    std::map<std::string, Ref> map;
    NameTable<Ref> table;
    for (const std::string& name : given) {
      Ref r = std::make_shared<Named>(name);
      map.emplace(name, r);
      table.insert_or_assign(r);
    }
    std::vector<std::string> walked;
    for (const auto& entry : map) walked.push_back(entry.first);

    const std::vector<Ref> from_map = mapped_values(map);
    const std::vector<Ref> from_table = mapped_values(table);
    EXPECT_EQ(names(from_map), walked);
    EXPECT_EQ(names(from_table), walked);
    for (std::size_t i = 0; i < from_map.size(); ++i) {
      EXPECT_EQ(from_map[i], map.at(walked[i]));
      EXPECT_EQ(from_table[i], table.at(walked[i]));
    }
  }
  static_assert(std::is_same<decltype(mapped_values(std::map<std::string, Ref>())),
                             std::vector<Ref>>::value,
                "the values keep the table's type");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
