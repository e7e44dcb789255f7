#include "model/mapped_values.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

// The declarations a compiler hands on come out byte-wise by name (capitals
// first, "a_10" before "a_2"), whatever order they were tabled in, and are
// the very objects tabled: a result problem lists the source's declarations
// as the source does.
TEST(MappedValuesTest, DeclarationsComeOutByNameAsTheObjectsTabled) {
  struct Case {
    std::vector<std::string> tabled;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"b", "a", "c"}, {"a", "b", "c"}},
      {{"a_2", "a_10", "a_1", "B", "a"}, {"B", "a", "a_1", "a_10", "a_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tabled));
    std::map<std::string, Ref> map;
    NameTable<Ref> table;
    std::map<std::string, const Named*> made;
    for (const std::string& name : c.tabled) {
      Ref r = std::make_shared<Named>(name);
      made[name] = r.get();
      map.emplace(name, r);
      table.insert_or_assign(r);
    }
    for (const std::vector<Ref>& values : {mapped_values(map), mapped_values(table)}) {
      std::vector<std::string> names;
      for (const Ref& r : values) {
        names.push_back(r->name());
        EXPECT_EQ(r.get(), made.at(r->name()));
      }
      EXPECT_EQ(names, c.listed);
    }
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
