#pragma once

#include <vector>

namespace ridaz {
namespace model {

// The values of a table (a std::map or a NameTable), in the order it walks
// them: the declarations a compiler hands on unchanged to the problem it
// makes, which keep the order of the source's tables.
template <typename Table>
std::vector<typename Table::mapped_type> mapped_values(const Table& table) {
  std::vector<typename Table::mapped_type> values;
  values.reserve(table.size());
  for (const auto& entry : table) values.push_back(entry.second);
  return values;
}

}  // namespace model
}  // namespace ridaz
