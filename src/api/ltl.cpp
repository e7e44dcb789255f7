// The problem as an SMV model and its LTLSPEC formula.

#include <memory>
#include <sstream>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "encoders/ltl_encoder.hpp"
#include "model/objects/problem_instance.hpp"

using namespace ridaz::api;
using ridaz::model::ProblemInstanceImpl;

extern "C" {

char* ridaz_problem_get_ltl(ridaz_problem problem) {
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    std::ostringstream os;
    {
      ridaz::ltl::LtlEncoder encoder(p->env, p);
      encoder.print_smv_planning_model(os);
    }
    return owned_copy(os.str());
  });
}

}  // extern "C"
