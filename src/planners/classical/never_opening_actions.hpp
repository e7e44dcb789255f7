#pragma once

#include <unordered_set>

namespace ridaz {

namespace model {
class ActionImpl;
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

// The actions of a ground problem that no state reachable from its start
// values lets open. A condition tested at opening that needs another value
// than the start value of a fluent application no one assigns never holds
// (the grounder's static facts); here the facts are drawn to a fixpoint:
// what only such actions assign is static as well, and may rule out more
// actions in turn (an elevator at a floor that no move of it reaches). A
// condition over a value that some action may assign, or whose start value
// is missing or not a constant, rules nothing out.
//
// Meant for a rare question, not for a search: it walks every statement
// of every action once, then each round looks at what the actions still
// left need, as many rounds as links in the longest such chain.
std::unordered_set<model::ActionImpl const*> never_opening_actions(
    model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
