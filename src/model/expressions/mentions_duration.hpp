#pragma once

// Whether an expression names its action's duration anywhere below it
// (`[start] duration >= 1`): such a statement constrains how long the action
// takes rather than testing the state. Meant for an action's few and small
// statements: a plain walk, nothing memoised.

namespace ridaz {

class Node;

namespace model {

class ExpressionFactory;

bool mentions_duration(ExpressionFactory& f, Node* expression);

}  // namespace model
}  // namespace ridaz
