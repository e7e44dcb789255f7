#include "parsers/redeclared_type.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace {

using model::TypeBase;

// A type as the text names it: a placeholder by the name written, a user
// type by its name, a set by its element.
std::string written_name(const std::shared_ptr<TypeBase>& type) {
  if (!type) return "";
  if (type->kind() == TypeBase::SET) {
    auto set = std::dynamic_pointer_cast<model::SetTypeBase>(type);
    if (set) return "set(" + written_name(set->type()) + ")";
  }
  if (auto user = std::dynamic_pointer_cast<model::UserTypeImpl>(type)) return user->name;
  return type->reference_name();
}

std::string parameters_text(const std::vector<std::shared_ptr<model::ParameterImpl>>& ps) {
  std::string text;
  for (const auto& p : ps) text += written_name(p->type()) + " " + p->name() + ",";
  return text;
}

template <class Object>
std::string signature(const Object& o) {
  return written_name(o.type()) + " " + o.name() + "(" + parameters_text(o.parameters()) + ")";
}

// A statement's text with its open names written as names, which is how the
// statement they resolve to prints them.
std::string as_written(const std::string& text) {
  static const std::string open = "unresolved<";
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(open, at);
    if (found == std::string::npos) break;
    const std::size_t close = text.find('>', found + open.size());
    if (close == std::string::npos) break;
    result.append(text, at, found - at);
    result.append(text, found + open.size(), close - found - open.size());
    at = close + 1;
  }
  result.append(text, at, std::string::npos);
  return result;
}

// The statements of a body as text, in no particular order.
std::multiset<std::string> statements_text(const model::ActionImpl& action) {
  std::multiset<std::string> texts;
  for (Node* e : action.expressions) {
    std::ostringstream out;
    out << print_expression{e};
    texts.insert(as_written(out.str()));
  }
  return texts;
}

bool same_signature(const model::ActionImpl& a, const model::ActionImpl& b) {
  return a.is_process() == b.is_process() && a.name() == b.name() &&
         parameters_text(a.parameters()) == parameters_text(b.parameters());
}

bool same_action(const model::ActionImpl& a, const model::ActionImpl& b) {
  return same_signature(a, b) && statements_text(a) == statements_text(b);
}

const std::string& name_of(const model::UserTypeImpl& type) { return type.name; }
template <class Object>
const std::string& name_of(const Object& object) {
  return object.name();
}

template <class Table, class Member, class Same>
bool declares(const Table& table, const Member& member, Same same) {
  auto found = table.find(name_of(*member));
  return found != table.end() && same(*found->second, *member);
}

[[noreturn]] void refuse(const model::UserTypeImpl& type) {
  RedefinitionError error("Type '");
  error << type.name
        << "' is declared again with other bases or members than the live type of that name";
  throw error;
}

void members_of(const model::UserTypeImpl& type, std::unordered_set<const void*>& members,
                std::vector<const model::ActionImpl*>& actions) {
  for (const auto& entry : type.fluents) members.insert(entry.second.get());
  for (const auto& entry : type.constants) members.insert(entry.second.get());
  for (const auto& entry : type.actions) actions.push_back(entry.second.get());
  for (const auto& entry : type.user_types) members_of(*entry.second, members, actions);
}

// The user types of `scope` at any depth, each once (one type may be nested
// in several).
void collect_types(const model::TypeScope& scope,
                   std::unordered_set<const model::UserTypeImpl*>& types) {
  for (const auto& entry : scope.user_types) {
    if (types.insert(entry.second.get()).second) collect_types(*entry.second, types);
  }
}

bool holds(const model::ProblemInstanceImpl& problem, const model::UserTypeImpl& type,
           const std::unordered_set<const void*>& members) {
  std::unordered_set<const model::UserTypeImpl*> types;
  collect_types(problem, types);
  if (types.count(&type) != 0) return true;
  for (const auto& entry : problem.all_instances()) {
    try {
      if (entry.second->type().get() == &type) return true;
    } catch (const InternalError&) {
      // Its type is gone, so it is not this one.
    }
  }
  for (const auto& entry : problem.fluents)
    if (members.count(entry.second.get()) != 0) return true;
  for (const auto& entry : problem.constants)
    if (members.count(entry.second.get()) != 0) return true;
  // Only a member action has a path: the actions of a ground problem, by
  // the million, are passed over at a glance.
  for (const auto& entry : problem.actions) {
    if (!entry.second->path().empty() && members.count(entry.second.get()) != 0) return true;
  }
  return false;
}

// Whether `actions` name only the fluents and constants among `members`
// (besides their parameters, quantified variables and numbers).
bool names_only(model::ExpressionFactory& f, const std::unordered_set<const void*>& members,
                const std::vector<const model::ActionImpl*>& actions) {
  std::unordered_set<Node*> seen;
  std::vector<Node*> stack;
  for (const auto* action : actions) {
    for (Node* e : action->expressions) stack.push_back(e);
  }
  try {
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (!seen.insert(n).second) continue;
      if (f.is_instance_reference(n) || f.is_action_status_is(n)) return false;
      if (f.is_fluent_reference(n) && members.count(f.get_fluent_from_reference(n).get()) == 0)
        return false;
      if (f.is_constant_reference(n) &&
          members.count(f.get_constant_from_reference(n).get()) == 0)
        return false;
      for (Node* child : n->children()) stack.push_back(child);
    }
  } catch (const InternalError&) {
    // What it names has died with the earlier problem.
    return false;
  }
  return true;
}

// Whether the actions of `type` and of its nested types name only fluents
// and constants of those types.
bool self_contained(model::ExpressionFactory& f, const model::UserTypeImpl& type) {
  std::unordered_set<const void*> members;
  std::vector<const model::ActionImpl*> actions;
  members_of(type, members, actions);
  return names_only(f, members, actions);
}

using Meeting = RedeclaredType::Meeting;

// How `member` meets `table` of `type`, compared by `same`.
template <class Table, class Member, class Same>
Meeting meet_in(const model::UserTypeImpl& type, const Table& table, const Member& member,
                Same same) {
  auto found = table.find(name_of(*member));
  if (found == table.end()) {
    return type.has_name(name_of(*member)) ? Meeting::kOther : Meeting::kNew;
  }
  return same(*found->second, *member) ? Meeting::kHeld : Meeting::kOther;
}

// How a declared action meets the action of that name `held` of `type`.
Meeting meet_action(model::ExpressionFactory& f, const model::UserTypeImpl& type,
                    const model::ActionImpl& held, const model::ActionImpl& declared) {
  std::unordered_set<const void*> members;
  std::vector<const model::ActionImpl*> ignored;
  members_of(type, members, ignored);
  if (names_only(f, members, {&held})) {
    return same_action(held, declared) ? Meeting::kHeld : Meeting::kOther;
  }
  bool same = false;
  try {
    same = same_action(held, declared);
  } catch (const InternalError&) {
    // What it names is gone, and with it the text of its statements: its
    // signature is what is left to compare.
    same = same_signature(held, declared);
  }
  return same ? Meeting::kRebound : Meeting::kOther;
}

// Whether `bases` and `members` declare what the settled `type` holds.
bool same_declaration(const model::UserTypeImpl& type,
                      const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
                      const std::vector<RidazStatementSupport>& members) {
  std::set<std::string> written_bases;
  for (const auto& b : bases) written_bases.insert(b->name);
  std::set<std::string> live_bases;
  for (const auto& b : type.base_types()) live_bases.insert(written_name(b));
  if (written_bases != live_bases) return false;

  const std::size_t live_count = type.fluents.size() + type.constants.size() +
                                 type.actions.size() + type.user_types.size();
  if (members.size() != live_count) return false;
  for (const auto& m : members) {
    bool same = false;
    if (m.fluent) {
      same = declares(type.fluents, m.fluent, [](const auto& a, const auto& b) {
        return signature(a) == signature(b);
      });
    } else if (m.constant) {
      same = declares(type.constants, m.constant, [](const auto& a, const auto& b) {
        return signature(a) == signature(b);
      });
    } else if (m.action) {
      same = declares(type.actions, m.action, same_action);
    } else if (m.user_type) {
      // A nested type is one object per name: it was checked itself when
      // its own declaration ended.
      same = declares(type.user_types, m.user_type,
                      [](const auto& a, const auto& b) { return &a == &b; });
    }
    if (!same) return false;
  }
  return true;
}

}  // namespace

RedeclaredType::Meeting RedeclaredType::meet(Environment& env, const model::UserTypeImpl& type,
                                              const RidazStatementSupport& member) {
  auto same_signature = [](const auto& a, const auto& b) { return signature(a) == signature(b); };
  if (member.fluent) return meet_in(type, type.fluents, member.fluent, same_signature);
  if (member.constant) return meet_in(type, type.constants, member.constant, same_signature);
  if (member.user_type) {
    // A nested type is one object per name: it was met itself when its own
    // declaration ended.
    return meet_in(type, type.user_types, member.user_type,
                   [](const auto& a, const auto& b) { return &a == &b; });
  }
  if (!member.action) return Meeting::kNew;
  auto found = type.actions.find(member.action->name());
  if (found == type.actions.end()) {
    return type.has_name(member.action->name()) ? Meeting::kOther : Meeting::kNew;
  }
  return meet_action(env.expression_factory, type, *found->second, *member.action);
}

bool RedeclaredType::has_base(const model::UserTypeImpl& type, const model::UnresolvedType& base) {
  for (const auto& held : type.base_types_in_order()) {
    if (written_name(held) == base.name) return true;
  }
  return false;
}

bool RedeclaredType::is_settled(const model::UserTypeImpl& type) {
  if (!type.set_types.empty()) return true;
  for (const auto& base : type.base_types())
    if (base && !base->is_unresolved()) return true;
  for (const auto& entry : type.fluents)
    if (!entry.second->path().empty()) return true;
  for (const auto& entry : type.constants)
    if (!entry.second->path().empty()) return true;
  for (const auto& entry : type.actions)
    if (!entry.second->path().empty()) return true;
  for (const auto& entry : type.user_types)
    if (is_settled(*entry.second)) return true;
  return false;
}

bool RedeclaredType::is_declared(const model::UserTypeImpl& type) {
  return !type.user_types.empty() || !type.fluents.empty() || !type.constants.empty() ||
         !type.actions.empty() || !type.set_types.empty() || !type.base_types().empty();
}

bool RedeclaredType::is_held(Environment& env, const model::UserTypeImpl& type,
                             const model::ProblemInstanceImpl* except) {
  std::unordered_set<const void*> members;
  std::vector<const model::ActionImpl*> actions;
  members_of(type, members, actions);
  members.insert(actions.begin(), actions.end());
  for (const model::ProblemInstanceImpl* problem : env.model_factory->live_problems()) {
    if (problem != except && holds(*problem, type, members)) return true;
  }
  return false;
}

void RedeclaredType::check_empty(
    const model::UserTypeImpl& type,
    const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
    const std::vector<RidazStatementSupport>& members) {
  if (!bases.empty() || !members.empty()) refuse(type);
}

void RedeclaredType::check_same(
    Environment& env, const model::UserTypeImpl& type,
    const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
    const std::vector<RidazStatementSupport>& members) {
  // First: comparing statements prints them, and what they name may be gone.
  if (!self_contained(env.expression_factory, type)) {
    RedefinitionError error("Type '");
    error << type.name
          << "' is still in use by another problem of this environment, whose declarations "
             "its actions name: it cannot be declared again until that problem is released";
    throw error;
  }
  if (!same_declaration(type, bases, members)) refuse(type);
}

}  // namespace ridaz
