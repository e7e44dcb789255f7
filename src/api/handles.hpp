#pragma once

// What each C handle holds and how to get it back. Shared kinds keep one
// heap record with a shared reference of their own, so a handle is an
// independent owner; the environment handle holds a share of the
// environment. An expression handle is the node itself: it owns nothing,
// so C callers never release it, and equal expressions (one node) are equal
// handles. It stays valid while its environment lives.
//
// Every record also holds shares of the environments its handle was made
// in (see CallFrame): handles are made with make_handle (or make_iterator),
// read with deref_cell or TO_CXX_PTR and released with destroy_cell, never
// by casting `repr`, so that each C function takes part without naming an
// environment.

#include <memory>
#include <vector>

#include "api/call_frame.hpp"
#include "api/env_shares.hpp"
#include "ridaz/api/ridaz.h"

namespace ridaz {
class Environment;
class Node;
class TimeTriggeredPlan;
struct TimeTriggeredStep;
class POTPlan;
struct POTStep;
namespace model {
class ProblemInstanceImpl;
class TypeBase;
class UserTypeImpl;
class FluentImpl;
class ConstantImpl;
class FunctionValueImpl;
class ActionImpl;
struct SimulatedEffectImpl;
class InstanceImpl;
class ParameterImpl;
}  // namespace model
namespace tp {
namespace ftp {
template <typename T>
class SearchState;
class RLSimulator;
}  // namespace ftp
}  // namespace tp

namespace api {

// The object type held by the cell of each shared kind.
template <typename Handle>
struct SharedKind;

#define RIDAZ_API_SHARED_KINDS(X)                       \
  X(ridaz_problem, model::ProblemInstanceImpl)          \
  X(ridaz_type, model::TypeBase)                        \
  X(ridaz_fluent, model::FluentImpl)                    \
  X(ridaz_constant, model::ConstantImpl)                \
  X(ridaz_function_value, model::FunctionValueImpl)     \
  X(ridaz_action, model::ActionImpl)                    \
  X(ridaz_simulated_effect, model::SimulatedEffectImpl) \
  X(ridaz_instance, model::InstanceImpl)                \
  X(ridaz_param, model::ParameterImpl)                  \
  X(ridaz_ttplan, TimeTriggeredPlan)                    \
  X(ridaz_ttplan_step, TimeTriggeredStep)               \
  X(ridaz_potplan, POTPlan)                             \
  X(ridaz_potplan_step, POTStep)                        \
  X(ridaz_state, tp::ftp::SearchState<double>)          \
  X(ridaz_simulator, tp::ftp::RLSimulator)

#define RIDAZ_API_DECLARE_SHARED_KIND(Handle, Object) \
  template <>                                         \
  struct SharedKind<Handle> {                         \
    using cell = std::shared_ptr<Object>;             \
  };
RIDAZ_API_SHARED_KINDS(RIDAZ_API_DECLARE_SHARED_KIND)
#undef RIDAZ_API_DECLARE_SHARED_KIND

// What the record of a shared handle holds.
template <typename Handle>
using Cell = typename SharedKind<Handle>::cell;

// The heap record of a shared handle. The object is released before the
// environments, which its destructor may still need.
template <typename Handle>
struct SharedRecord {
  SharedRecord(Cell<Handle> o, EnvShares e) : object(std::move(o)), envs(std::move(e)) {}
  ~SharedRecord() { object.reset(); }
  SharedRecord(const SharedRecord&) = delete;
  SharedRecord& operator=(const SharedRecord&) = delete;

  Cell<Handle> object;
  EnvShares envs;
};

// The heap record of an environment handle.
using EnvRecord = std::shared_ptr<Environment>;

// A new handle owning its own reference (which may be empty), made in the
// environments the current call has read.
template <typename Handle>
Handle make_handle(Cell<Handle> object) {
  return Handle{new SharedRecord<Handle>(std::move(object), CallFrame::shares())};
}

// Throws InternalError "Error-object passed to deref function".
[[noreturn]] void deref_error();

// The record of a handle that holds an object; the error handle and an
// empty cell are refused with the deref error.
template <typename Handle>
SharedRecord<Handle>& record_of(Handle handle) {
  if (handle.repr == nullptr) deref_error();
  SharedRecord<Handle>& record = *static_cast<SharedRecord<Handle>*>(handle.repr);
  if (!record.object) deref_error();
  return record;
}

// A copy of the reference in the cell, held for the length of the call,
// which reads the handle's environment (refused when it is another than
// the call's).
template <typename Handle>
Cell<Handle> deref_cell(Handle handle) {
  SharedRecord<Handle>& record = record_of(handle);
  CallFrame::read_record(record.envs);
  return record.object;
}

// Whether a shared handle's record holds an object (the error handle holds
// none); reads nothing else.
template <typename Handle>
bool holds_object(Handle handle) noexcept {
  return handle.repr != nullptr && static_cast<const SharedRecord<Handle>*>(handle.repr)->object;
}

// Throws InvalidParameterError for a null array that claims entries.
void check_array(const void* array, long count);

// The objects of the first `count` handles, in order (none when count < 1);
// any refused handle refuses the whole array.
template <typename Handle>
std::vector<Cell<Handle>> deref_cells(const Handle* handles, long count) {
  std::vector<Cell<Handle>> objects;
  if (count < 1) return objects;
  check_array(handles, count);
  objects.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) objects.push_back(deref_cell(handles[i]));
  return objects;
}

// The nodes of the first `count` expression handles, in order.
std::vector<Node*> deref_nodes(const ridaz_expr* exprs, long count);

// Releases the cell of a shared handle; the error handle is left alone.
template <typename Handle>
void destroy_cell(Handle handle) noexcept {
  delete static_cast<SharedRecord<Handle>*>(handle.repr);
}

#define RIDAZ_API_RELEASE_MADE_SHARED_KIND(Handle, Object)                  \
  template <>                                                              \
  struct MadeResult<Handle> {                                              \
    static void release(Handle& handle) noexcept { destroy_cell(handle); } \
  };
RIDAZ_API_SHARED_KINDS(RIDAZ_API_RELEASE_MADE_SHARED_KIND)
#undef RIDAZ_API_RELEASE_MADE_SHARED_KIND

template <>
struct MadeResult<ridaz_env> {
  static void release(ridaz_env& env) noexcept { delete static_cast<EnvRecord*>(env.repr); }
};

// The identity functions of the shared kinds: the same object, and the low
// 32 bits of its address.
template <typename Handle>
unsigned int hash_of(Handle handle) {
  return guard([&] { return address_hash(deref_cell(handle).get()); });
}

// Handles of two environments are simply not the same object: comparing
// them uses neither with the other.
template <typename Handle>
int equality_of(Handle a, Handle b) {
  return guard([&] { return record_of(a).object == record_of(b).object ? 1 : 0; });
}

// A type handle's type as the user type it is part of; any other kind of
// type is refused before the conversion.
std::shared_ptr<model::UserTypeImpl> to_user_type(ridaz_type type);

}  // namespace api
}  // namespace ridaz

// The conversion of each handle kind into its library object; see deref_cell.
ridaz::Environment& TO_CXX_PTR(ridaz_env env);
ridaz::Node* TO_CXX_PTR(ridaz_expr expr);
#define RIDAZ_API_DECLARE_TO_CXX_PTR(Handle, Object) \
  ridaz::api::Cell<Handle> TO_CXX_PTR(Handle handle);
RIDAZ_API_SHARED_KINDS(RIDAZ_API_DECLARE_TO_CXX_PTR)
#undef RIDAZ_API_DECLARE_TO_CXX_PTR
