#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "compilers/action_variants.hpp"
#include "compilers/basic_transformer.hpp"

namespace ridaz {
namespace model {

// Rewrites a flat temporal problem so that, within every durative action
// with time points both after its start (start + c) and before its end
// (end - c), the order of these points no longer depends on the duration.
// Such an action with a bounded duration is replaced by variants, each
// restricted either to one breakpoint (a duration at which an end-anchored
// point meets a start-anchored one) or to the range between two consecutive
// breakpoints or a bound and a breakpoint. Every other action is kept.
class PartialOrderCompiler : public BasicTransformer {
 public:
  explicit PartialOrderCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~PartialOrderCompiler() override;

  // Plans go back through `variants_` and forward through its guards.
  RIDAZ_TRANSFORMER_OVERRIDES;

  // The name of a new variant of `action`: its name followed by the counter.
  const std::string& get_action_fresh_name(const std::shared_ptr<ActionImpl>& action);

  int counter_ = 0;
  // Every name the source declares and the variants have taken; filled with
  // the declared ones when the first variant is named, since most problems
  // need none and a ground problem declares many.
  std::unordered_set<std::string> used_names_;
  // Result action <-> source action, with the variants' duration guards.
  ActionVariantTable variants_;

 private:
  class Run;
  bool names_seeded_ = false;
};

}  // namespace model
}  // namespace ridaz
