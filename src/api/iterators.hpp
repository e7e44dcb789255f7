#pragma once

// Iterator handles. A record walks one table of its owner and holds a share
// of that owner, so releasing the owner's handle while walking is safe. The
// end is read at every step; the owner's tables must not change meanwhile.
// Like every handle, a record keeps the environments it was made in alive,
// and the handles it yields are made in them (expressions are the nodes
// themselves, which own nothing).

#include <memory>
#include <unordered_set>
#include <utility>

#include "api/handles.hpp"

namespace ridaz {
namespace api {

template <typename Element>
class IteratorRecord {
 public:
  virtual ~IteratorRecord() = default;
  // The next element; false at the end, and at every call after it.
  virtual bool next(Element& out) = 0;

  // Released after the derived record's members, its owner among them.
  EnvShares envs = CallFrame::shares();
};

// What each iterator kind yields and in which handle it returns it.
template <typename Iterator>
struct IteratorKind;

#define RIDAZ_API_ITERATOR_KINDS(X)                                                \
  X(ridaz_action_iter, std::shared_ptr<model::ActionImpl>, ridaz_action)           \
  X(ridaz_fluent_iter, std::shared_ptr<model::FluentImpl>, ridaz_fluent)           \
  X(ridaz_constant_iter, std::shared_ptr<model::ConstantImpl>, ridaz_constant)     \
  X(ridaz_expr_iter, Node*, ridaz_expr)                                            \
  X(ridaz_param_iter, std::shared_ptr<model::ParameterImpl>, ridaz_param)          \
  X(ridaz_instance_iter, std::shared_ptr<model::InstanceImpl>, ridaz_instance)     \
  X(ridaz_ttplan_step_iter, std::shared_ptr<TimeTriggeredStep>, ridaz_ttplan_step) \
  X(ridaz_potplan_step_iter, std::shared_ptr<POTStep>, ridaz_potplan_step)

#define RIDAZ_API_DECLARE_ITERATOR_KIND(Iterator, Element, Result) \
  template <>                                                      \
  struct IteratorKind<Iterator> {                                  \
    using element = Element;                                       \
    using result = Result;                                         \
  };
RIDAZ_API_ITERATOR_KINDS(RIDAZ_API_DECLARE_ITERATOR_KIND)
#undef RIDAZ_API_DECLARE_ITERATOR_KIND

template <typename Iterator>
using RecordOf = IteratorRecord<typename IteratorKind<Iterator>::element>;

#define RIDAZ_API_RELEASE_MADE_ITERATOR(Iterator, Element, Result) \
  template <>                                                      \
  struct MadeResult<Iterator> {                                    \
    static void release(Iterator& it) noexcept {                   \
      delete static_cast<RecordOf<Iterator>*>(it.repr);            \
    }                                                              \
  };
RIDAZ_API_ITERATOR_KINDS(RIDAZ_API_RELEASE_MADE_ITERATOR)
#undef RIDAZ_API_RELEASE_MADE_ITERATOR

// Walks a standard container: a map yields its values, a set or a list its
// elements.
template <typename Container, typename Element>
class ContainerIterator final : public IteratorRecord<Element> {
 public:
  ContainerIterator(std::shared_ptr<const void> owner, const Container& container)
      : owner_(std::move(owner)), container_(container), position_(container.begin()) {}

  bool next(Element& out) override {
    if (position_ == container_.end()) return false;
    out = element_of(*position_);
    ++position_;
    return true;
  }

 private:
  template <typename Key, typename Value>
  static const Value& element_of(const std::pair<const Key, Value>& entry) {
    return entry.second;
  }
  // A flat table's entries (NameTable) keep a mutable key.
  template <typename Key, typename Value>
  static const Value& element_of(const std::pair<Key, Value>& entry) {
    return entry.second;
  }
  template <typename Value>
  static const Value& element_of(const Value& value) {
    return value;
  }

  std::shared_ptr<const void> owner_;
  const Container& container_;
  typename Container::const_iterator position_;
};

// A new iterator over `container`, which `owner` keeps alive.
template <typename Iterator, typename Container>
Iterator make_iterator(std::shared_ptr<const void> owner, const Container& container) {
  using Element = typename IteratorKind<Iterator>::element;
  RecordOf<Iterator>* record =
      new ContainerIterator<Container, Element>(std::move(owner), container);
  return Iterator{record};
}

// The steps of a time-triggered plan by start time, equal times in the order
// they were added.
ridaz_ttplan_step_iter make_ttplan_step_iterator(std::shared_ptr<const TimeTriggeredPlan> plan);

// A set of partial-order steps (a plan's steps or one step's predecessors),
// in the set's own order.
ridaz_potplan_step_iter make_potplan_step_iterator(
    std::shared_ptr<const void> owner, const std::unordered_set<std::shared_ptr<POTStep>>& steps);

}  // namespace api
}  // namespace ridaz
