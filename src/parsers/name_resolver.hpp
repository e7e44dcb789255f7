#ifndef RIDAZ_PARSERS_NAME_RESOLVER_HPP
#define RIDAZ_PARSERS_NAME_RESOLVER_HPP

// Binds the names that a front end leaves open. A parsed problem refers to
// types by placeholder and to everything else by unresolved symbol; the
// resolver rebuilds it through the model factory with every name bound.
//
// Two phases, in this order: the declaration phase binds the types of every
// declaration and makes an intermediate problem; the expression phase binds
// the names inside expressions, turns top-level constant assignments into
// value tables, and makes the final problem. The raw problem's user types are
// updated in place and become the user types of the result.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "parsers/unresolved_symbol_error.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
class ExpressionScope;
class ConstantImpl;
class FluentImpl;
class InstanceImpl;
class MinimizeActionCost;
class ProblemInstanceImpl;
class TypeBase;
class UserTypeImpl;
}  // namespace model

class DeclaredTypes;
class WrittenOrder;

class NameResolver : public EnvObject {
 public:
  // Bare name node (an unresolved symbol without arguments) -> reference
  // without arguments.
  using NameMap = std::unordered_map<Node*, Node*>;
  // Type name -> type; "set(U)" names the set type over the user type U.
  using TypeTable = std::unordered_map<std::string, std::shared_ptr<model::TypeBase>>;
  using CostMap = std::unordered_map<std::shared_ptr<model::ActionImpl>, Node*>;
  using ConstantReplacements = std::unordered_map<std::shared_ptr<model::ConstantImpl>,
                                                  std::shared_ptr<model::ConstantImpl>>;

  // With `written`, the statements of every body and of the problem are
  // resolved in the order the text wrote them (see written_order.hpp);
  // without it, in their nodes' order. With `declared`, the types the
  // reading updates in place keep the declarations an earlier reading
  // resolved, and only what this one gave them is resolved.
  explicit NameResolver(Environment& env, WrittenOrder* written = nullptr,
                        const DeclaredTypes* declared = nullptr);
  ~NameResolver() override;

  // The whole pass: the declaration phase, then the expression phase.
  std::shared_ptr<model::ProblemInstanceImpl> operator()(
      std::shared_ptr<model::ProblemInstanceImpl> problem) const;

  // Declaration phase.
  std::shared_ptr<model::ProblemInstanceImpl> resolve_types(
      std::shared_ptr<model::ProblemInstanceImpl> problem) const;
  // Inside one user type; `bindings` and `path` are restored on return.
  void resolve_types(std::shared_ptr<model::UserTypeImpl> user_type, TypeTable& bindings,
                     std::vector<std::string>& path) const;
  std::shared_ptr<model::InstanceImpl> resolve_instance(
      std::shared_ptr<model::InstanceImpl> instance, const TypeTable& bindings) const;
  std::shared_ptr<model::FluentImpl> resolve_fluent(std::shared_ptr<model::FluentImpl> fluent,
                                                    const TypeTable& bindings,
                                                    const std::vector<std::string>& path) const;
  std::shared_ptr<model::ConstantImpl> resolve_constant(
      std::shared_ptr<model::ConstantImpl> constant, const TypeTable& bindings,
      const std::vector<std::string>& path) const;
  std::shared_ptr<model::ActionImpl> resolve_action(std::shared_ptr<model::ActionImpl> action,
                                                    const TypeTable& bindings,
                                                    const std::vector<std::string>& path) const;
  // Swaps the constants of `user_type` and of its nested user types for
  // their replacements.
  void resolve_constants(std::shared_ptr<model::UserTypeImpl> user_type,
                         const ConstantReplacements& replacements) const;

  // Expression phase, on the intermediate problem. Drops its own reference
  // to the intermediate problem before it makes the result.
  std::shared_ptr<model::ProblemInstanceImpl> resolve_expressions(
      std::shared_ptr<model::ProblemInstanceImpl> problem) const;
  // Replaces the actions of `user_type` and of its nested user types by
  // their rebuilt versions; `names` is as before on return, `types` gains
  // the nested user types, `costs` the costs of the rebuilt actions.
  void resolve_expressions(std::shared_ptr<model::UserTypeImpl> user_type, NameMap& names,
                           TypeTable& types, std::shared_ptr<model::MinimizeActionCost> cost,
                           CostMap& costs) const;
  std::shared_ptr<model::ActionImpl> resolve_expressions(
      std::shared_ptr<model::ActionImpl> action, NameMap& names, TypeTable& types,
      std::shared_ptr<model::MinimizeActionCost> cost, CostMap& costs) const;
  // Binds the bare name of every constant of `user_type` and of its nested
  // user types, a later binding replacing an earlier one.
  void add_constant_subs(std::shared_ptr<model::UserTypeImpl> user_type, NameMap& names) const;

 private:
  // Refuses a statement of an action or of the problem that is neither a
  // condition nor an effect.
  void check_statement(Node* statement) const;
  // The statements of an action body or of the problem, in resolving order.
  std::vector<Node*> statements_of(const model::ExpressionScope& scope) const;
  // `to` was rebuilt from `from` with the same statements.
  void carry_order(const model::ExpressionScope* from, const model::ExpressionScope* to) const;
  // The reading has made the statement `made` (see reading_clock.hpp).
  Node* met(Node* made) const;
  // Gives `scope`, if this reading has just made it, the order a new
  // environment would print its statements in, where that is not creation
  // order.
  template <class Scope>
  void record_print_order(const std::shared_ptr<Scope>& scope) const;

  // Types that an earlier reading declared and resolved (see
  // redeclared_type.hpp): this reading leaves them as they are.
  bool settled(const model::UserTypeImpl& type) const;
  void note_settled(const model::UserTypeImpl& type) const;
  // Whether the reading updates `type` in place (see redeclared_type.hpp).
  bool in_place(const model::UserTypeImpl& type) const;
  // Whether `member` of `type`, updated in place, is one the type held
  // before this reading: it stays as an earlier reading resolved it.
  bool earlier(const model::UserTypeImpl& type, const void* member) const;

  std::shared_ptr<model::TypeBase> boolean_type;
  WrittenOrder* written_;
  const DeclaredTypes* declared_;
  mutable std::unordered_set<const model::UserTypeImpl*> settled_;
};

}  // namespace ridaz

#endif
