#pragma once

#include <cstddef>
#include <vector>

#include "model/expressions/expression_factory.hpp"
#include "model/expressions/expression_set.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

// The first of `statements`, in their order, for which `found(statement)`
// holds, or null. A quantified block stands for the statements of its body,
// taken in order, at any depth: the compilers make its instances later, and
// each is judged as they will be. A block under an interval is judged as a
// whole first (a time over it is its statements' time), then each untimed
// statement of its body under that interval, as the compilers place it.
template <class Found>
Node* find_opened_statement(model::ExpressionFactory& f, model::ExpressionSet const& statements,
                            Found found) {
  std::vector<Node*> pending;
  for (Node* top : statements) {
    pending.assign(1, top);
    while (!pending.empty()) {
      Node* statement = pending.back();
      pending.pop_back();
      if (f.is_forall(statement)) {
        NodeChildren const body = statement->children();
        for (std::size_t i = body.size(); i-- > 0;) pending.push_back(body[i]);
        continue;
      }
      if (found(statement)) return statement;
      if (f.is_temporal_expression(statement) && f.is_forall(statement->child(1))) {
        Node* interval = statement->child(0);
        NodeChildren const body = statement->child(1)->children();
        for (std::size_t i = body.size(); i-- > 0;) {
          // A statement with a time of its own under it is refused by the
          // compilers; judged as written meanwhile.
          pending.push_back(f.is_temporal_expression(body[i])
                                ? body[i]
                                : f.make_temporal_expression(interval, body[i]));
        }
      }
    }
  }
  return nullptr;
}

}  // namespace ridaz
