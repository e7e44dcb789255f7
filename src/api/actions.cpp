// Actions, simulated effects and the views lent to callbacks.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "api/iterators.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "plans/search_state.hpp"

using namespace ridaz::api;
using ridaz::Node;
using ridaz::model::ActionImpl;
using ridaz::model::SimulatedEffectImpl;

namespace {

using FluentIndex = std::unordered_map<Node*, unsigned long>;
using Callback = void (*)(ridaz_classical_state, ridaz_interpretation, ridaz_vector_expr,
                          ridaz_vector_expr, void*);

// Turns a C callback into the effect function of the model. The callback
// appends one value per affected fluent; a wrong count is refused here, so
// that no planner reads past the values it was given.
class CallbackEffect {
 public:
  CallbackEffect(Callback callback, void* user_data, std::size_t fluent_count)
      : callback_(callback), user_data_(user_data), fluent_count_(fluent_count) {}

  std::vector<Node*> operator()(const ridaz::SearchState* state, const FluentIndex& index,
                                const std::vector<Node*>& inputs) const {
    // The callback receives a list it may write to; a copy keeps the
    // caller's inputs unchanged (they are empty in practice, so this is free).
    std::vector<Node*> in(inputs);
    std::vector<Node*> out;
    out.reserve(fluent_count_);
    callback_(ridaz_classical_state{const_cast<ridaz::SearchState*>(state)},
              ridaz_interpretation{const_cast<FluentIndex*>(&index)}, ridaz_vector_expr{&in},
              ridaz_vector_expr{&out}, user_data_);
    if (out.size() != fluent_count_) {
      ridaz::InternalError error("Simulated effect returned " + std::to_string(out.size()) +
                                 " values for " + std::to_string(fluent_count_) + " fluents");
      // Marked on the call too: library code that takes an error for "no
      // verdict" (the replay of a plan found) must not make it a success.
      ridaz_fail_current_call(error.what());
      throw error;
    }
    return out;
  }

 private:
  Callback callback_;
  void* user_data_;
  std::size_t fluent_count_;
};

// A view handed to a callback; a null one is refused like an error handle.
template <typename T, typename View>
T& view_of(View view) {
  if (view.repr == nullptr) deref_error();
  return *static_cast<T*>(view.repr);
}

}  // namespace

extern "C" {

ridaz_action ridaz_action_new(ridaz_env env, const char* name, const char** path, int path_count,
                              ridaz_param* params, int params_count, ridaz_expr* exprs,
                              int exprs_count, ridaz_simulated_effect* effects, int effects_count) {
  return guard([&] {
    const std::vector<std::string> scope = texts(path, path_count, "path");
    const auto parameters = deref_cells(params, params_count);
    const std::vector<Node*> body = deref_nodes(exprs, exprs_count);
    const auto simulated_effects = deref_cells(effects, effects_count);
    ridaz::model::ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    return make_handle<ridaz_action>(
        factory.make_action(text(name, "name"), scope, false, parameters, body, simulated_effects));
  });
}

const char* ridaz_action_get_name(ridaz_action action) {
  return guard([&] { return TO_CXX_PTR(action)->name().c_str(); });
}

ridaz_expr_iter ridaz_action_get_expressions(ridaz_action action) {
  return guard([&] {
    std::shared_ptr<ActionImpl> a = TO_CXX_PTR(action);
    return make_iterator<ridaz_expr_iter>(a, a->expressions);
  });
}

ridaz_param_iter ridaz_action_get_parameters(ridaz_action action) {
  return guard([&] {
    std::shared_ptr<ActionImpl> a = TO_CXX_PTR(action);
    return make_iterator<ridaz_param_iter>(a, a->parameters());
  });
}

unsigned int ridaz_action_get_hash(ridaz_action action) { return hash_of(action); }
int ridaz_action_equality(ridaz_action a, ridaz_action b) { return equality_of(a, b); }

int ridaz_action_is_temporally_uncertain(ridaz_action action) {
  return guard([&] { return TO_CXX_PTR(action)->is_temporally_uncertain(false) ? 1 : 0; });
}

int ridaz_vector_add_expr(ridaz_vector_expr vector, ridaz_expr e) {
  return guard([&] {
    Node* n = TO_CXX_PTR(e);
    view_of<std::vector<Node*>>(vector).push_back(n);
    return 0;
  });
}

ridaz_expr ridaz_vector_get_expr(ridaz_vector_expr vector, unsigned int index) {
  return guard([&] {
    const std::vector<Node*>& nodes = view_of<std::vector<Node*>>(vector);
    if (index >= nodes.size()) range_error(index, nodes.size());
    return ridaz_expr{nodes[index]};
  });
}

ridaz_expr ridaz_state_get_value(ridaz_classical_state state, ridaz_interpretation interpretation,
                                 ridaz_expr fluent) {
  return guard([&] {
    Node* f = TO_CXX_PTR(fluent);
    const auto& s = view_of<const ridaz::SearchState>(state);
    const auto& index = view_of<const FluentIndex>(interpretation);
    return ridaz_expr{s.value(index, f)};
  });
}

ridaz_simulated_effect ridaz_simulated_effect_new(ridaz_expr timing, ridaz_expr* fluents, int count,
                                                  Callback function, void* user_data) {
  return guard([&] {
    std::vector<Node*> affected = deref_nodes(fluents, count);
    Node* t = TO_CXX_PTR(timing);
    if (function == nullptr)
      throw ridaz::InvalidParameterError("A simulated effect needs a callback function");
    const std::size_t fluent_count = affected.size();
    auto effect = std::make_shared<SimulatedEffectImpl>(SimulatedEffectImpl{
        t, std::move(affected), CallbackEffect(function, user_data, fluent_count)});
    return make_handle<ridaz_simulated_effect>(std::move(effect));
  });
}

}  // extern "C"
