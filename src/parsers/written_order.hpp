#ifndef RIDAZ_PARSERS_WRITTEN_ORDER_HPP
#define RIDAZ_PARSERS_WRITTEN_ORDER_HPP

// The order in which a text made the statements of each body and of the
// problem itself.
//
// A scope keeps its statements in node-creation order, and the printed text
// follows that order. While a text is read its statements are still raw,
// and equal raw statements are one node even where they will mean different
// things (a name bound to a parameter in one action and to a quantified
// variable in another): such a node was made where it was first written,
// perhaps in a body written earlier, and would come too early in the later
// body. Each statement is therefore placed where the text made it for the
// scope at hand, and name resolution makes the resolved statements in that
// order. Reading a printed text back makes them again in the order it was
// printed in: the first print of a text is its normal form. Where an
// earlier reading in the same environment made some of the statements
// already, the clock places them as a new environment would (see
// reading_clock.hpp).

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"
#include "parsers/reading_clock.hpp"

namespace ridaz {

namespace model {
class ExpressionScope;
}  // namespace model

class WrittenOrder {
 public:
  // The text has just made `statement` (again, if the node already existed).
  void made(Node* statement);
  // `statement`, as last made, belongs to `scope`.
  void add(const model::ExpressionScope* scope, Node* statement);
  // `to` is rebuilt from `from` with the same statements.
  void carry(const model::ExpressionScope* from, const model::ExpressionScope* to);
  // The statements of `scope`, each once: in the order they were made where
  // the scope is recorded, then any the record misses in the scope's own
  // order.
  std::vector<Node*> of(const model::ExpressionScope& scope) const;
  // Where the reading's nodes would stand in a new environment; the text's
  // statements are met as they are made.
  ReadingClock& clock() noexcept { return clock_; }
  const ReadingClock& clock() const noexcept { return clock_; }
  void clear();

 private:
  std::uint64_t next_ = 0;
  std::unordered_map<Node*, std::uint64_t> last_made_;
  // Keyed by address only: a scope is looked up, never reached through it.
  std::unordered_map<const model::ExpressionScope*, std::vector<std::pair<std::uint64_t, Node*>>>
      orders_;
  ReadingClock clock_;
};

}  // namespace ridaz

#endif
