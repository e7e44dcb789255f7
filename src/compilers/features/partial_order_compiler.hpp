#pragma once

#include <memory>

#include "compilers/features/variant_splitting_transformer.hpp"

namespace ridaz {
namespace model {

// Rewrites a flat temporal problem so that, within every durative action
// with time points after its start (start + c) or before its end (end - c),
// the order of its start-anchored and end-anchored points no longer depends
// on the duration. Such an action is replaced by variants, each restricted
// either to one breakpoint (a duration at which an end-anchored point meets
// a start-anchored one) or to the range between two consecutive breakpoints
// or a bound and a breakpoint; without an upper bound the last variant takes
// every duration past the last breakpoint. An action with points off one
// anchor only is split only over a range of numbers: a duration read from
// the state, or a single one, orders its points once. Every other action is
// kept.
class PartialOrderCompiler : public VariantSplittingTransformer {
 public:
  explicit PartialOrderCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~PartialOrderCompiler() override;

  void do_computation() override;

 protected:
  // The declared names are taken when the first variant is named, since
  // most problems need none and a ground problem declares many.
  void take_pending_names() override;

 private:
  class Run;
  bool names_seeded_ = false;
};

}  // namespace model
}  // namespace ridaz
