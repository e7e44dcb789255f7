#pragma once

// Training memories: a state as the learner sees it, with the value and the
// vector of each successor the planner made from it.

#include <ostream>
#include <vector>

namespace ridaz {
namespace tp {
namespace ftp {

struct MemorySuccessor {
  // 1 final, 0 not final, -1 no successor at all (its vector then empty).
  double value;
  std::vector<float> state;
};

struct MemoryEntry {
  std::vector<float> state;
  std::vector<MemorySuccessor> successors;
};

// One line per memory: "[v,..];" then "value:[v,..];" or "value:None;" per
// successor. The stream's own default notation, six significant digits.
void dump_memory(std::ostream& out, std::vector<MemoryEntry> const& memories);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
