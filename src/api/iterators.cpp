/*
 * Steps and releases the iterator handles of the C interface. The exported functions go through
 * two templates, next and destroy, which recover the record from the handle's untyped pointer;
 * next then calls the record's virtual step and wraps the element in the result handle of its
 * kind. Time-triggered plans have their own two-level walker, while partial-order steps use the
 * general container one.
 */
#include "api/iterators.hpp"

#include <map>
#include <type_traits>
#include <vector>

#include "api/call_frame.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace api {

namespace {

// Two levels: the start-time table, then the steps of one start time.
class TimeTriggeredStepIterator final : public IteratorRecord<TimeTriggeredPlan::StepPtr> {
 public:
  explicit TimeTriggeredStepIterator(std::shared_ptr<const TimeTriggeredPlan> plan)
      : plan_(std::move(plan)), time_(plan_->steps.begin()) {}

  bool next(TimeTriggeredPlan::StepPtr& out) override {
    // A loop, not a single test, so that start times without steps are passed over. With two steps
    // at 0 and one at 5, the third call finds index_ at 2, moves to 5 and restarts at 0.
    while (time_ != plan_->steps.end() && index_ >= time_->second.size()) {
      ++time_;
      index_ = 0;
    }
    if (time_ == plan_->steps.end()) return false;
    out = time_->second[index_++];
    return true;
  }

 private:
  // Declared before time_, whose initializer reads the steps through it once the parameter has
  // been moved from.
  std::shared_ptr<const TimeTriggeredPlan> plan_;
  std::map<rational, std::vector<TimeTriggeredPlan::StepPtr>>::const_iterator time_;
  std::size_t index_ = 0;
};

template <typename Iterator>
typename IteratorKind<Iterator>::result next(Iterator iterator) {
  using Result = typename IteratorKind<Iterator>::result;
  return guard([&] {
    if (iterator.repr == nullptr) deref_error();
    RecordOf<Iterator>& record = *static_cast<RecordOf<Iterator>*>(iterator.repr);
    // Must come before make_handle, which gives the new handle the environments this call has
    // read.
    CallFrame::read(record.envs);
    typename IteratorKind<Iterator>::element element{};
    // The end is an answer, not a failure: the slot stays as it is.
    if (!record.next(element)) return Result{nullptr};
    if constexpr (std::is_same_v<Result, ridaz_expr>) {
      return Result{element};  // the node itself: nothing to own
    } else {
      return make_handle<Result>(element);
    }
  });
}

template <typename Iterator>
int destroy(Iterator iterator) {
  return guard([&] {
    // A null handle deletes nothing and still returns 0.
    delete static_cast<RecordOf<Iterator>*>(iterator.repr);
    return 0;
  });
}

}  // namespace

ridaz_ttplan_step_iter make_ttplan_step_iterator(std::shared_ptr<const TimeTriggeredPlan> plan) {
  // Held as the base pointer before it becomes untyped, because next and destroy cast back to
  // exactly that type.
  RecordOf<ridaz_ttplan_step_iter>* record = new TimeTriggeredStepIterator(std::move(plan));
  return ridaz_ttplan_step_iter{record};
}

ridaz_potplan_step_iter make_potplan_step_iterator(
    std::shared_ptr<const void> owner, const std::unordered_set<std::shared_ptr<POTStep>>& steps) {
  return make_iterator<ridaz_potplan_step_iter>(std::move(owner), steps);
}

}  // namespace api
}  // namespace ridaz

extern "C" {

#define RIDAZ_API_ITERATOR_FUNCTIONS(Iterator, Element, Result)                    \
  Result Iterator##_next(Iterator iterator) { return ridaz::api::next(iterator); } \
  int Iterator##_destroy(Iterator iterator) { return ridaz::api::destroy(iterator); }
RIDAZ_API_ITERATOR_KINDS(RIDAZ_API_ITERATOR_FUNCTIONS)
#undef RIDAZ_API_ITERATOR_FUNCTIONS

}  // extern "C"
