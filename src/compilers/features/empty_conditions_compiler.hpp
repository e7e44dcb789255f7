#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "compilers/features/variant_splitting_transformer.hpp"

namespace ridaz {
namespace model {

// Rewrites a flat temporal problem so that no action keeps an interval
// condition that can be empty. A condition empty for every duration is
// dropped; a condition [start + c1, end - c2], empty below the duration
// c1 + c2, splits its action into variants over ranges of the duration, each
// keeping exactly the conditions non-empty over its range and constrained to
// that range. An interval whose two ends meet, open or not, is read once at
// that instant, as plans are judged: one open at an end becomes a condition
// at that point (in the variant for exactly c1 + c2 when its ends meet
// there). When no action needs a change the source actions are kept.
class EmptyConditionsCompiler : public VariantSplittingTransformer {
 public:
  explicit EmptyConditionsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~EmptyConditionsCompiler() override;

  void do_computation() override;

  // The naming counter and every name taken so far, the source's own
  // included. A run that changes nothing takes a name per action (those of
  // the variants it would have made), but only once they are asked for
  // here or by a later run: a ground problem would otherwise hold a set of
  // a million names that nothing reads.
  int counter();
  const std::unordered_set<std::string>& used_names();

 protected:
  void take_pending_names() override { settle_names(); }

 private:
  class Run;

  // Adds the names the source declares to those taken, with room for a
  // name per action.
  void take_declared_names();
  // Takes the names a run that changed nothing left pending.
  void settle_names();

  // A run changed nothing and its names are not taken yet.
  bool names_pending_ = false;
};

}  // namespace model
}  // namespace ridaz
