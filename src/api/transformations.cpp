// The problem compilers offered on their own: each is built for one call,
// and only the problem it computes outlives the call.

#include <memory>
#include <utility>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "compilers/features/bounder.hpp"
#include "compilers/features/intermediate_effects_compiler.hpp"
#include "compilers/features/usertype_fluents_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "plans/plan_epsilon.hpp"

using namespace ridaz::api;
using ridaz::model::ProblemInstanceImpl;

namespace {

// The compiler's result problem in a new handle.
template <typename Compiler, typename... Args>
ridaz_problem compile(const std::shared_ptr<ProblemInstanceImpl>& problem, Args&&... args) {
  Compiler compiler(problem, std::forward<Args>(args)...);
  // A constructor may already have filled result_problem, and do_computation() is meant to run
  // only while it is empty, so the test keeps the result from being computed a second time. The
  // handle shares ownership of the problem, which therefore survives the destruction of the local
  // compiler.
  if (!compiler.result_problem) compiler.do_computation();
  return make_handle<ridaz_problem>(compiler.result_problem);
}

}  // namespace

extern "C" {

ridaz_problem ridaz_problem_ground(ridaz_problem problem, int ground_fluents, int prune_actions) {
  return guard([&] {
    // Each flag counts as set only when it is exactly 1; any other value, such as 2 or -1, turns
    // the option off.
    return compile<ridaz::model::Grounder>(TO_CXX_PTR(problem), ground_fluents == 1,
                                           prune_actions == 1);
  });
}

ridaz_problem ridaz_problem_flatten(ridaz_problem problem) {
  return guard([&] { return compile<ridaz::model::Flattener>(TO_CXX_PTR(problem)); });
}

ridaz_problem ridaz_problem_bound(ridaz_problem problem, ridaz_problem bounding_problem) {
  return guard([&] {
    // Unwrapped into a named local so that it can be moved into the compiler's constructor as its
    // second argument.
    std::shared_ptr<ProblemInstanceImpl> bounding = TO_CXX_PTR(bounding_problem);
    return compile<ridaz::model::Bounder>(TO_CXX_PTR(problem), std::move(bounding));
  });
}

ridaz_problem ridaz_problem_temporal_uncertainty_compiler(ridaz_problem problem) {
  return guard(
      [&] { return compile<ridaz::model::TemporalUncertaintyCompiler>(TO_CXX_PTR(problem)); });
}

ridaz_problem ridaz_problem_intermediate_effects_compiler(ridaz_problem problem) {
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    // The epsilon comes from the configuration of the source problem's own environment, so two
    // problems with different environments may be compiled with different values. The problem is
    // held in a local because it is needed both here and as the compiler's source.
    ridaz::rational epsilon = ridaz::plan_epsilon(p->env.configuration);
    return compile<ridaz::model::IntermediateEffectsCompiler>(p, std::move(epsilon));
  });
}

ridaz_problem ridaz_problem_usertype_fluents_compiler(ridaz_problem problem) {
  return guard([&] { return compile<ridaz::model::UserTypeFluentsCompiler>(TO_CXX_PTR(problem)); });
}

}  // extern "C"
