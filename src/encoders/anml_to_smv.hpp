#pragma once

#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {
class ExpressionFactory;
}

namespace ltl {

class LtlExpressionFactory;

// Translates the part of a ground, flat model expression that needs no
// knowledge of the encoding (connectives, comparisons, arithmetic,
// constants) into LTL terms. On its own it gives every translated fluent
// reference a new variable named after the fluent, and every instance the
// instance constant of its name. Anything else (anchors, intervals, sets,
// quantifiers, parameters, effects other than ":=") is refused with an
// InternalError without message: the caller takes qualifiers apart and
// compiles the rest away first.
class AnmlToSmv : public model::ExpressionWalker<Node*> {
 public:
  AnmlToSmv(Environment& env, LtlExpressionFactory& factory);
  ~AnmlToSmv() override;

#define RIDAZ_ANML_TO_SMV_WALK(name) Node* name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_ANML_TO_SMV_WALK)
#undef RIDAZ_ANML_TO_SMV_WALK

 protected:
  model::ExpressionFactory& expression_factory_;
  LtlExpressionFactory& factory_;
};

}  // namespace ltl
}  // namespace ridaz
