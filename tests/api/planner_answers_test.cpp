// What every planner configuration answers on problems where the planners
// once disagreed, or gave plans the validator rejects: a plan the validator
// accepts, "no plan", or one clear refusal, as each row says.

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

class PlannerAnswersTest : public ApiTest {};

}  // namespace
}  // namespace ridaz_api_test
