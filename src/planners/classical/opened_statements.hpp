#pragma once

#include <cstddef>
#include <vector>

#include "model/expressions/expression_factory.hpp"
#include "model/expressions/expression_set.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

// The first of `statements`, in their order, for which `found(statement)`
// holds, or null. A quantified block stands for the statements of its body,
// taken in order: the compilers make its instances later, and each is
// judged as they will be.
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
      } else if (found(statement)) {
        return statement;
      }
    }
  }
  return nullptr;
}

}  // namespace ridaz
