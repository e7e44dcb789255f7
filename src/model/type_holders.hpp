#pragma once

#include <unordered_map>
#include <vector>

namespace ridaz {
namespace model {

class TypeBase;

// Who owns the types of one environment. Every owner of a shared reference
// to a type holds it; some of those owners are the environment's own (the
// nodes a type types, the model factory's caches) and some are types and
// set types, which own their nested types, bases, elements and the types
// their members name. A type is held from outside when it has owners
// beyond those accounted for (a caller's handle, a problem, a planner), or
// when a type held from outside owns it. Counting owners exactly, instead
// of walking everything that might hold a type, keeps the answer right for
// holders nobody listed.
class TypeHolders {
 public:
  // `type` is weighed, with `owners` owners in all.
  void weigh(const TypeBase* type, long owners);
  // One owner of `held` is accounted for: `holder`, a type weighed here or
  // to be, or the environment itself (null). References to types that are
  // not weighed are passed over.
  void count(const TypeBase* holder, const TypeBase* held);
  // Whether the weighed `type` is held from outside.
  bool held_outside(const TypeBase* type) const;

 private:
  struct Weight {
    long owners = 0;
    long counted = 0;
    // The weighed types that own this one, once per reference.
    std::vector<const TypeBase*> holders;
  };
  std::unordered_map<const TypeBase*, Weight> weights_;
};

}  // namespace model
}  // namespace ridaz
