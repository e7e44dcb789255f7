#pragma once

#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

// The substitution of ExpressionSubstituter (rebuilt nodes matched against
// the node map, applications re-headed through the head map), reading maps
// that its caller owns instead of copies of them. Compilers that make one
// substituter per declaration over maps with an entry per instance would
// otherwise copy those maps once per declaration. The maps must outlive the
// walker, and an entry changed after a node was walked does not change that
// node's memoised value.
class BorrowedMapSubstituter : public ExpressionSubstituter {
 public:
  BorrowedMapSubstituter(Environment& env, const Map& substitutions,
                         const Map& head_substitutions)
      : ExpressionSubstituter(Borrowed{}, env, substitutions, head_substitutions, false) {}
  // A temporary map would be gone before the first walk.
  BorrowedMapSubstituter(Environment&, Map&&, const Map&) = delete;
  BorrowedMapSubstituter(Environment&, const Map&, Map&&) = delete;
  BorrowedMapSubstituter(Environment&, Map&&, Map&&) = delete;
};

}  // namespace model
}  // namespace ridaz
