// Parameters, fluents, constants, function values and instances.

#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "api/iterators.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_printer.hpp"
#include "model/types/user_type.hpp"

using namespace ridaz::api;
using ridaz::Node;
using ridaz::model::ConstantImpl;
using ridaz::model::FluentImpl;
using ridaz::model::FunctionValueImpl;
using ridaz::model::InstanceImpl;
using ridaz::model::ParameterImpl;
using ridaz::model::TypeBase;

namespace {

using ValueTables = std::map<std::string, std::shared_ptr<FunctionValueImpl>>;

// The getters shared by every kind that has a name, a type or an identity.
template <typename Handle>
const char* name_of(Handle handle) {
  // The characters are not copied for the caller: the pointer is the one c_str() gives, so it is
  // good only as long as the string behind it.
  return guard([&] { return TO_CXX_PTR(handle)->name().c_str(); });
}

template <typename Handle>
ridaz_type type_of(Handle handle) {
  // Reading the owner first brings its environments into the call, and make_handle then gives them
  // to the type's handle. That handle is an owner of its own and outlives the release of the one
  // it came from.
  return guard([&] {
    std::shared_ptr<TypeBase> type = TO_CXX_PTR(handle)->type();
    return make_handle<ridaz_type>(std::move(type));
  });
}

template <typename Handle>
int arity_of(Handle handle) {
  return guard([&] { return static_cast<int>(TO_CXX_PTR(handle)->arity()); });
}

template <typename Handle>
ridaz_param_iter parameters_of(Handle handle) {
  return guard([&] {
    // The iterator keeps only a reference to the parameter table, so the object goes in with it as
    // the owner. It is passed as a copy, since moving it in the same call could empty it before
    // parameters() is reached.
    auto owner = TO_CXX_PTR(handle);
    return make_iterator<ridaz_param_iter>(owner, owner->parameters());
  });
}

template <typename Handle>
char* anml_of(Handle handle) {
  return guard([&] {
    std::ostringstream text;
    // The shared pointer itself is streamed, not the object. This relies on a printer overload for
    // that pointer type being visible here; without one, the standard operator would still compile
    // and write an address.
    text << TO_CXX_PTR(handle);
    return owned_copy(text.str());
  });
}

// Function-value setters report a failure with 1.
template <typename Body>
int guard_setter(Body&& body) {
  // The bodies return 0 themselves, so a caller sees 0 for a change made and 1 for one refused.
  return guard_or(1, std::forward<Body>(body));
}

}  // namespace

extern "C" {

ridaz_param ridaz_parameter_new(const char* name, ridaz_type type) {
  return guard([&] {
    // No environment handle is passed in, so the type is what ties the new parameter to one: it
    // has to be read before make_handle runs.
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    return make_handle<ridaz_param>(std::make_shared<ParameterImpl>(text(name, "name"), std::move(t)));
  });
}

ridaz_fluent ridaz_fluent_new(ridaz_env env, const char* name, ridaz_type type, const char** path,
                              int path_count, ridaz_param* params, int params_count) {
  // Every array, handle and string is converted before make_fluent is entered, so a refused
  // argument leaves the factory untouched. The order of the reads also decides which error is
  // reported when several arguments are bad: path first, then parameters, environment, type and
  // name.
  return guard([&] {
    const std::vector<std::string> scope = texts(path, path_count, "path");
    const auto parameters = deref_cells(params, params_count);
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    return make_handle<ridaz_fluent>(factory.make_fluent(text(name, "name"), t, scope, parameters));
  });
}

ridaz_constant ridaz_constant_new(ridaz_env env, const char* name, ridaz_type type,
                                  const char** path, int path_count, ridaz_param* params,
                                  int params_count, ridaz_function_value value) {
  return guard([&] {
    const std::vector<std::string> scope = texts(path, path_count, "path");
    const auto parameters = deref_cells(params, params_count);
    ValueTables tables;
    // A plain constant carries exactly one table, stored under the empty name that
    // ridaz_constant_get_value relies on; the field variant below keys its tables by instance name
    // instead.
    tables[""] = TO_CXX_PTR(value);
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    return make_handle<ridaz_constant>(
        factory.make_constant(text(name, "name"), t, scope, parameters, tables));
  });
}

// Builds a constant with one value table per instance. The arrays are parallel: values[i] is the
// table of instances[i], and both must hold count entries.
ridaz_constant ridaz_constant_field_new(ridaz_env env, const char* name, ridaz_type type,
                                        const char** path, int path_count, ridaz_param* params,
                                        int params_count, ridaz_instance* instances,
                                        ridaz_function_value* values, int count) {
  return guard([&] {
    const std::vector<std::string> scope = texts(path, path_count, "path");
    const auto parameters = deref_cells(params, params_count);
    ValueTables tables;
    // The arrays are checked only when entries are claimed, so a count of zero or less accepts
    // null arrays and yields a constant with no tables.
    if (count > 0) {
      check_array(instances, count);
      check_array(values, count);
    }
    for (int i = 0; i < count; ++i) {
      // Tables are keyed by name, not by instance identity. Instances a, b, a with values f, g, h
      // leave two tables: a with h and b with g.
      std::shared_ptr<FunctionValueImpl> table = TO_CXX_PTR(values[i]);
      std::shared_ptr<InstanceImpl> instance = TO_CXX_PTR(instances[i]);
      // A later pair for the same instance name replaces the earlier one.
      tables[instance->name()] = std::move(table);
    }
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    return make_handle<ridaz_constant>(
        factory.make_constant(text(name, "name"), t, scope, parameters, tables));
  });
}

ridaz_function_value ridaz_function_value_new(void) {
  // No handle is read here, so the call has no environment to give the record; the table starts
  // with neither a default nor assignments passed in.
  return guard(
      [] { return make_handle<ridaz_function_value>(std::make_shared<FunctionValueImpl>()); });
}

ridaz_function_value ridaz_function_value_new_default_value(ridaz_expr value) {
  return guard([&] {
    // The table receives the bare node, which it does not own, so the node's environment has to
    // outlive its use. Reading the expression before make_handle lets the call find that
    // environment first.
    Node* v = TO_CXX_PTR(value);
    return make_handle<ridaz_function_value>(std::make_shared<FunctionValueImpl>(v));
  });
}

int ridaz_function_value_add_assignment(ridaz_function_value fv, ridaz_expr* args, int count,
                                        ridaz_expr value) {
  return guard_setter([&] {
    // The arguments, the table and the value are all read before the table is touched, so a
    // refused handle returns 1 and leaves the assignments as they were.
    const std::vector<Node*> tuple = deref_nodes(args, count);
    std::shared_ptr<FunctionValueImpl> table = TO_CXX_PTR(fv);
    Node* v = TO_CXX_PTR(value);
    table->add_assignment(tuple, v);
    return 0;
  });
}

int ridaz_function_value_set_default_value(ridaz_function_value fv, ridaz_expr value) {
  return guard_setter([&] {
    // Both handles are read before the change, so a refused value keeps the old default.
    std::shared_ptr<FunctionValueImpl> table = TO_CXX_PTR(fv);
    Node* v = TO_CXX_PTR(value);
    table->default_value(v);
    return 0;
  });
}

ridaz_instance ridaz_instance_new(ridaz_env env, const char* name, ridaz_type type) {
  return guard([&] {
    // Only user types can have instances; any other type is refused here, before the factory is
    // reached.
    std::shared_ptr<ridaz::model::UserTypeImpl> user_type = to_user_type(type);
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    return make_handle<ridaz_instance>(factory.make_instance(text(name, "name"), user_type));
  });
}

const char* ridaz_fluent_get_name(ridaz_fluent fluent) { return name_of(fluent); }
const char* ridaz_constant_get_name(ridaz_constant constant) { return name_of(constant); }
const char* ridaz_param_get_name(ridaz_param param) { return name_of(param); }
const char* ridaz_instance_get_name(ridaz_instance instance) { return name_of(instance); }

ridaz_type ridaz_fluent_get_type(ridaz_fluent fluent) { return type_of(fluent); }
int ridaz_fluent_get_arity(ridaz_fluent fluent) { return arity_of(fluent); }
ridaz_type ridaz_constant_get_type(ridaz_constant constant) { return type_of(constant); }
int ridaz_constant_get_arity(ridaz_constant constant) { return arity_of(constant); }

// A field has no table under the empty name: the handle then holds nothing
// and every use of it is refused.
ridaz_function_value ridaz_constant_get_value(ridaz_constant constant) {
  return guard([&] { return make_handle<ridaz_function_value>(TO_CXX_PTR(constant)->value()); });
}

ridaz_expr ridaz_function_value_get_jth_param_of_ith_assignment(ridaz_function_value fv,
                                                                unsigned int i, unsigned int j) {
  return guard([&] {
    std::shared_ptr<FunctionValueImpl> table = TO_CXX_PTR(fv);
    // A reference into the table, kept valid by the local share above even if the table has no
    // other owner.
    const auto& entries = table->assignments();
    // Running past the last assignment gives a null expression instead of an error, and this is
    // tested before j. With two assignments of three arguments, i = 2 gives null for whatever j,
    // while i = 0 with j = 3 throws.
    if (i >= entries.size()) return ridaz_expr{nullptr};
    auto entry = entries.begin();
    // The index counts in the container's own iteration order, so adding an assignment between
    // calls may change which one i stands for.
    std::advance(entry, i);
    const std::vector<Node*>& tuple = entry->first;
    if (j >= tuple.size()) {
      throw ridaz::InvalidParameterError("Parameter index " + std::to_string(j) +
                                         " is out of range for an assignment of " +
                                         std::to_string(tuple.size()) + " parameters");
    }
    return ridaz_expr{tuple[j]};
  });
}

ridaz_expr ridaz_function_value_get_assignment(ridaz_function_value fv, ridaz_expr* args,
                                               int count) {
  return guard([&] {
    const std::vector<Node*> tuple = deref_nodes(args, count);
    // The result of the lookup is passed on as it comes, null included, and as a bare node it is
    // not for the caller to release.
    return ridaz_expr{TO_CXX_PTR(fv)->assignment(tuple)};
  });
}

ridaz_expr ridaz_function_value_get_default_value(ridaz_function_value fv) {
  return guard([&] { return ridaz_expr{TO_CXX_PTR(fv)->default_value()}; });
}

ridaz_type ridaz_param_get_type(ridaz_param param) { return type_of(param); }
ridaz_type ridaz_instance_get_type(ridaz_instance instance) { return type_of(instance); }

ridaz_param_iter ridaz_fluent_get_parameters(ridaz_fluent fluent) { return parameters_of(fluent); }
ridaz_param_iter ridaz_constant_get_parameters(ridaz_constant constant) {
  return parameters_of(constant);
}

char* ridaz_fluent_get_anml(ridaz_fluent fluent) { return anml_of(fluent); }
// Equal objects hash alike, but the reverse does not hold: only the low 32 bits of the address
// count, so objects at 0x100000010 and 0x200000010 would both give 0x10.
unsigned int ridaz_fluent_get_hash(ridaz_fluent fluent) { return hash_of(fluent); }
// Compares the objects held, not the handles: two handles made separately for one fluent give 1,
// and two fluents built alike as separate objects give 0.
int ridaz_fluent_equality(ridaz_fluent a, ridaz_fluent b) { return equality_of(a, b); }
char* ridaz_constant_get_anml(ridaz_constant constant) { return anml_of(constant); }
unsigned int ridaz_constant_get_hash(ridaz_constant constant) { return hash_of(constant); }
int ridaz_constant_equality(ridaz_constant a, ridaz_constant b) { return equality_of(a, b); }
unsigned int ridaz_instance_get_hash(ridaz_instance instance) { return hash_of(instance); }
int ridaz_instance_equality(ridaz_instance a, ridaz_instance b) { return equality_of(a, b); }
unsigned int ridaz_param_get_hash(ridaz_param param) { return hash_of(param); }
int ridaz_param_equality(ridaz_param a, ridaz_param b) { return equality_of(a, b); }

}  // extern "C"
