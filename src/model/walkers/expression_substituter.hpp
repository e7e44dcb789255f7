#pragma once

#include <unordered_map>

#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

// Replaces whole sub-expressions (node map) and the heads of applications
// (head map) while rebuilding an expression. It keeps copies of the maps it
// is given; a subclass may instead have it read maps that it borrows.
class ExpressionSubstituter : public ExpressionIdentity {
 public:
  using Map = std::unordered_map<Node*, Node*>;

  ExpressionSubstituter(Environment& env, const Map& substitutions,
                        const Map& head_substitutions, bool match_input);
  ~ExpressionSubstituter() override;
  // The map references may point into the walker itself.
  ExpressionSubstituter(const ExpressionSubstituter&) = delete;
  ExpressionSubstituter& operator=(const ExpressionSubstituter&) = delete;

  Node* walk_unresolved_symbol(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  void do_memoize_value(Node* n, Node* value) const override;

 protected:
  struct Borrowed {};
  // Reads `substitutions` and `head_substitutions` in place: they must
  // outlive the walker.
  ExpressionSubstituter(Borrowed, Environment& env, const Map& substitutions,
                        const Map& head_substitutions, bool match_input);

 private:
  const Map own_substitutions_;
  const Map own_head_substitutions_;

 protected:
  const Map& substitutions;
  const Map& head_substitutions;
  const bool match_input;
};

}  // namespace model
}  // namespace ridaz
