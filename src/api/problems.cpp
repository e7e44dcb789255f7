// Problems: assembling one from handles, two questions, and its iterators.

#include <memory>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "api/iterators.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"

using namespace ridaz::api;
using ridaz::model::ProblemInstanceImpl;

namespace {

// An iterator over one of the problem's own tables; it shares the problem.
template <typename Iterator, typename Table>
Iterator problem_iterator(ridaz_problem problem, Table table) {
  // The table argument is a function that picks the container, not the container itself. It can
  // therefore run inside the guard, after the problem handle has been converted.
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    return make_iterator<Iterator>(p, table(*p));
  });
}

}  // namespace

extern "C" {

ridaz_problem ridaz_problem_new(ridaz_env env, ridaz_action* actions, int actions_count,
                                ridaz_fluent* fluents, int fluents_count, ridaz_constant* constants,
                                int constants_count, ridaz_instance* instances, int instances_count,
                                ridaz_type* user_types, int user_types_count, ridaz_expr* exprs,
                                int exprs_count) {
  // The arrays are converted in the order of the parameters and the environment comes last,
  // although it is the first parameter. A bad action is thus reported before a bad fluent, and
  // either before a bad environment.
  return guard([&] {
    const auto action_list = deref_cells(actions, actions_count);
    const auto fluent_list = deref_cells(fluents, fluents_count);
    const auto constant_list = deref_cells(constants, constants_count);
    const auto instance_list = deref_cells(instances, instances_count);
    std::vector<std::shared_ptr<ridaz::model::UserTypeImpl>> user_type_list;
    // With a count of zero or less the array is not looked at, so the pointer may then be null.
    // The test also protects the reserve below, where a negative count cast to size_t would become
    // a huge request.
    if (user_types_count > 0) {
      check_array(user_types, user_types_count);
      user_type_list.reserve(static_cast<std::size_t>(user_types_count));
      for (int i = 0; i < user_types_count; ++i)
        user_type_list.push_back(to_user_type(user_types[i]));
    }
    const std::vector<ridaz::Node*> expression_list = deref_nodes(exprs, exprs_count);
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    // The C signature offers no way to set the two empty lists or the interference rule, so a
    // problem assembled here gets these fixed values.
    return make_handle<ridaz_problem>(
        factory.make_problem_instance(action_list, fluent_list, constant_list, instance_list,
                                      user_type_list, expression_list, {}, {},
                                      ridaz::model::InterferenceRule::kConditionsFirst));
  });
}

int ridaz_problem_has_temporal_uncertainty(ridaz_problem problem) {
  return guard([&] { return TO_CXX_PTR(problem)->has_temporal_uncertainty() ? 1 : 0; });
}

// Flat: no user type declares actions, nested user types or fluents of its
// own; constants inside user types are allowed.
int ridaz_problem_is_flat(ridaz_problem problem) {
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    // The first type that breaks the rule ends the scan. A type with three constants and nothing
    // else passes, while one with a single fluent gives 0. A problem without user types runs no
    // iteration and counts as flat.
    for (const auto& entry : p->user_types) {
      const ridaz::model::UserTypeImpl& t = *entry.second;
      if (!t.actions.empty() || !t.user_types.empty() || !t.fluents.empty()) return 0;
    }
    return 1;
  });
}

ridaz_action_iter ridaz_problem_get_actions(ridaz_problem problem) {
  // The trailing return type matters: without it the lambda would return a copy of the container,
  // and the iterator would be made from a temporary instead of the problem's own table. The same
  // holds for the getters below.
  return problem_iterator<ridaz_action_iter>(
      problem, [](const ProblemInstanceImpl& p) -> const auto& { return p.actions; });
}

ridaz_expr_iter ridaz_problem_get_expressions(ridaz_problem problem) {
  return problem_iterator<ridaz_expr_iter>(
      problem, [](const ProblemInstanceImpl& p) -> const auto& { return p.expressions; });
}

ridaz_fluent_iter ridaz_problem_get_fluents(ridaz_problem problem) {
  return problem_iterator<ridaz_fluent_iter>(
      problem, [](const ProblemInstanceImpl& p) -> const auto& { return p.fluents; });
}

ridaz_constant_iter ridaz_problem_get_constants(ridaz_problem problem) {
  return problem_iterator<ridaz_constant_iter>(
      problem, [](const ProblemInstanceImpl& p) -> const auto& { return p.constants; });
}

ridaz_instance_iter ridaz_problem_get_instances(ridaz_problem problem) {
  // This table comes from a method, not a field, so the method has to return a reference to
  // storage that outlives the call. A result returned by value would leave the lambda's reference
  // dangling.
  return problem_iterator<ridaz_instance_iter>(
      problem, [](const ProblemInstanceImpl& p) -> const auto& { return p.all_instances(); });
}

// The problem keeps one table per type asked about and fills it once, so the
// table outlives the call and later calls never disturb a live iterator.
ridaz_instance_iter ridaz_problem_get_user_type_instances(ridaz_problem problem, ridaz_type type) {
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    std::shared_ptr<ridaz::model::TypeBase> t = TO_CXX_PTR(type);
    // The problem is passed as well, as in problem_iterator, because the table belongs to it.
    return make_iterator<ridaz_instance_iter>(p, p->instances(t));
  });
}

}  // extern "C"
