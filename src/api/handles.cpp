/*
 * Turns C handles into the library's objects, and defines their error tests and most of their
 * destroy functions. The environment and expression conversions refuse a null repr by throwing, so
 * they belong inside a guard, which turns the exception into a failure value. They also report
 * what they read to the CallFrame, which is how a call learns its environment and refuses a second
 * one. The error tests need no frame, as they throw nothing and record nothing.
 */
#include "api/handles.hpp"

#include <string>

#include "api/call_frame.hpp"
#include "core/errors.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace api {

// Always throws; the conversions below rely on that and use the pointer right after the test.
void deref_error() { throw InternalError("Error-object passed to deref function"); }

std::shared_ptr<model::UserTypeImpl> to_user_type(ridaz_type type) {
  std::shared_ptr<model::TypeBase> t = deref_cell(type);
  std::shared_ptr<model::UserTypeImpl> user_type;
  // The cast is tried only for user-defined kinds. Any other kind, like a failed cast, leaves
  // `user_type` null and ends in the one refusal below. The cast pointer shares ownership with the
  // cell's, so the result keeps the type alive.
  if (t->kind() == model::TypeBase::USER_DEFINED)
    user_type = std::dynamic_pointer_cast<model::UserTypeImpl>(t);
  if (!user_type) {
    throw InvalidParameterError("The type '" + t->reference_name() + "' is not a user type");
  }
  return user_type;
}

}  // namespace api
}  // namespace ridaz

using namespace ridaz::api;

ridaz::Environment& TO_CXX_PTR(ridaz_env env) {
  if (env.repr == nullptr) deref_error();
  const EnvRecord& record = *static_cast<const EnvRecord*>(env.repr);
  // Must come before the object is handed out: it throws when the call already has another
  // environment. The reference returned carries no share of its own.
  CallFrame::read(record);
  return *record;
}

// An expression handle is the node pointer itself, without a record, so the frame is given the
// node to check.
ridaz::Node* TO_CXX_PTR(ridaz_expr expr) {
  if (expr.repr == nullptr) deref_error();
  ridaz::Node* node = static_cast<ridaz::Node*>(expr.repr);
  CallFrame::read(node);
  return node;
}

#define RIDAZ_API_DEFINE_TO_CXX_PTR(Handle, Object) \
  Cell<Handle> TO_CXX_PTR(Handle handle) { return deref_cell(handle); }
RIDAZ_API_SHARED_KINDS(RIDAZ_API_DEFINE_TO_CXX_PTR)
#undef RIDAZ_API_DEFINE_TO_CXX_PTR

extern "C" {

#define RIDAZ_API_IS_ERROR(Handle) \
  int Handle##_is_error(Handle handle) { return handle.repr == nullptr ? 1 : 0; }
// The function name is pasted from the type: ridaz_env gives ridaz_env_is_error. ridaz_state is
// left out because its test, below, looks inside the cell.
RIDAZ_API_IS_ERROR(ridaz_env)
RIDAZ_API_IS_ERROR(ridaz_problem)
RIDAZ_API_IS_ERROR(ridaz_type)
RIDAZ_API_IS_ERROR(ridaz_fluent)
RIDAZ_API_IS_ERROR(ridaz_constant)
RIDAZ_API_IS_ERROR(ridaz_function_value)
RIDAZ_API_IS_ERROR(ridaz_action)
RIDAZ_API_IS_ERROR(ridaz_simulated_effect)
RIDAZ_API_IS_ERROR(ridaz_instance)
RIDAZ_API_IS_ERROR(ridaz_param)
RIDAZ_API_IS_ERROR(ridaz_expr)
RIDAZ_API_IS_ERROR(ridaz_ttplan)
RIDAZ_API_IS_ERROR(ridaz_ttplan_step)
RIDAZ_API_IS_ERROR(ridaz_potplan)
RIDAZ_API_IS_ERROR(ridaz_potplan_step)
RIDAZ_API_IS_ERROR(ridaz_simulator)
RIDAZ_API_IS_ERROR(ridaz_fluent_iter)
RIDAZ_API_IS_ERROR(ridaz_constant_iter)
RIDAZ_API_IS_ERROR(ridaz_action_iter)
RIDAZ_API_IS_ERROR(ridaz_instance_iter)
RIDAZ_API_IS_ERROR(ridaz_param_iter)
RIDAZ_API_IS_ERROR(ridaz_expr_iter)
RIDAZ_API_IS_ERROR(ridaz_ttplan_step_iter)
RIDAZ_API_IS_ERROR(ridaz_potplan_step_iter)
#undef RIDAZ_API_IS_ERROR

// A step that leads nowhere hands back a state cell without a state; to the
// client that is no state at all.
int ridaz_state_is_error(ridaz_state state) {
  return holds_object(state) ? 0 : 1;
}

// The function name is a separate argument because it does not always follow the type: ridaz_param
// is released by ridaz_parameter_destroy.
#define RIDAZ_API_DESTROY(Handle, destroy_name) \
  int destroy_name(Handle handle) {             \
    return guard([&] {                          \
      destroy_cell(handle);                     \
      return 0;                                 \
    });                                         \
  }
RIDAZ_API_DESTROY(ridaz_problem, ridaz_problem_destroy)
RIDAZ_API_DESTROY(ridaz_type, ridaz_type_destroy)
RIDAZ_API_DESTROY(ridaz_fluent, ridaz_fluent_destroy)
RIDAZ_API_DESTROY(ridaz_constant, ridaz_constant_destroy)
RIDAZ_API_DESTROY(ridaz_function_value, ridaz_function_value_destroy)
RIDAZ_API_DESTROY(ridaz_action, ridaz_action_destroy)
RIDAZ_API_DESTROY(ridaz_simulated_effect, ridaz_simulated_effect_destroy)
RIDAZ_API_DESTROY(ridaz_instance, ridaz_instance_destroy)
RIDAZ_API_DESTROY(ridaz_param, ridaz_parameter_destroy)
RIDAZ_API_DESTROY(ridaz_ttplan, ridaz_ttplan_destroy)
RIDAZ_API_DESTROY(ridaz_ttplan_step, ridaz_ttplan_step_destroy)
RIDAZ_API_DESTROY(ridaz_potplan, ridaz_potplan_destroy)
RIDAZ_API_DESTROY(ridaz_potplan_step, ridaz_potplan_step_destroy)
RIDAZ_API_DESTROY(ridaz_state, ridaz_state_destroy)
RIDAZ_API_DESTROY(ridaz_simulator, ridaz_simulator_destroy)
#undef RIDAZ_API_DESTROY

}  // extern "C"

namespace ridaz {
namespace api {

std::vector<Node*> deref_nodes(const ridaz_expr* exprs, long count) {
  std::vector<Node*> nodes;
  // Returns before the array is checked, so a null array with a count of 0 is a valid empty list.
  if (count < 1) return nodes;
  check_array(exprs, count);
  nodes.reserve(static_cast<std::size_t>(count));
  // Keeps the caller's order. Each conversion goes through the frame, so the first error handle or
  // foreign node throws and no partial list is returned.
  for (long i = 0; i < count; ++i) nodes.push_back(TO_CXX_PTR(exprs[i]));
  return nodes;
}

}  // namespace api
}  // namespace ridaz
