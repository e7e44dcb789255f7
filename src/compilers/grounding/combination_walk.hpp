#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compilers/grounding/bound_expression_cache.hpp"
#include "compilers/grounding/drop_patterns.hpp"

namespace ridaz {
namespace model {

class ExpressionFactory;

// The grounder's walk through every combination of values of one lifted
// action's finite-domain parameters, for a grounder that leaves out the
// combinations a static fact rules out, without visiting every combination.
//
// The plain walk takes the combinations in order and, for each, rewrites
// the action's expressions in order until one drops it; a combination not
// dropped becomes a ground action named by how many were kept before it.
// The ground actions and the nodes of the rewritten forms come out the same
// here, in two passes over the rewritings of each expression (one per
// combination of the values it mentions, far fewer than the combinations):
//   1. replay() rewrites every form the plain walk would rewrite, in the
//      order it would, jumping from one combination that meets a new form to
//      the next; node creation, and so node order, is that of the plain walk;
//   2. select() then finds the kept combinations that no static fact rules
//      out by fixing parameters from the most significant one down and
//      passing over every block of combinations that a fixed value already
//      rules out; the kept combinations inside such a block are counted,
//      not met, so that the names after it are those of the plain walk:
//      as the block less the combinations matching a drop pattern, or, when
//      an undefined constant drops some, by judging each combination.
// Dropping is the pruning grounder's: an undefined constant, a false
// condition, or a second assignment to one application at one time.
class CombinationWalk {
 public:
  using Digits = std::vector<unsigned long>;

  // `caches` holds the action's body expressions, in body order, then
  // (optionally) its cost, which no combination is dropped for and which
  // the plain walk rewrites only for the combinations it keeps. `sizes`:
  // the domain size of each finite-domain parameter, the first parameter
  // the least significant digit; none is 0.
  CombinationWalk(ExpressionFactory& factory, std::vector<BoundExpressionCache>& caches,
                  std::size_t body_size, std::vector<unsigned long> sizes);

  // Pass 1. `make_value(position, digit)` is called for each digit above 0
  // of the parameters marked in `values_on_demand` when the plain walk would
  // first reach it; `fill(expression, digits)` must fill that expression's
  // entry for the digits (its other digits are irrelevant).
  void replay(const std::vector<bool>& values_on_demand,
              const std::function<void(std::size_t, unsigned long)>& make_value,
              const std::function<void(std::size_t, const Digits&)>& fill);

  // Pass 2, after replay(): calls `keep(digits, rank)` for every combination
  // that the plain walk keeps and no denied entry rules out, in order, with
  // the number of combinations the plain walk keeps before it.
  void select(const std::function<void(const Digits&, std::uint64_t)>& keep);
  // As select(), for a caller that reads the kept forms, not the ranks:
  // `wanted(level, digits)` is asked first whether the combinations whose
  // digits from `level` up (1 <= level < the number of parameters) are
  // those of `digits` are to be walked; those it declines are passed over
  // without a call of `keep`, and the ranks, counts and first undefined
  // constant then cover only what was walked.
  void select(const std::function<void(const Digits&, std::uint64_t)>& keep,
              const std::function<bool(std::size_t, const Digits&)>& wanted);

  // After replay(): calls `visit` on each form of a body expression that
  // some combination the plain walk keeps has, static facts or not.
  void for_each_kept_form(std::size_t expression,
                          const std::function<void(const BoundOutcome&)>& visit);

  // A combination's number (the first parameter the least significant
  // digit), and back: a list of combinations takes one number each.
  std::uint64_t code(const Digits& digits) const { return encode(digits); }
  void digits_of(std::uint64_t code, Digits& digits) const { decode(code, digits); }

  // After select(): the combinations the plain walk drops for an undefined
  // constant, and the first of them met (expression index and entry), null
  // when there is none.
  std::uint64_t undefined_count() const noexcept { return undefined_; }
  std::size_t first_undefined_expression() const noexcept { return first_undefined_expression_; }
  const BoundOutcome* first_undefined() const noexcept { return first_undefined_; }

 private:
  enum class Verdict { KEPT, DROPPED, UNDEFINED };
  struct Counts {
    std::uint64_t kept = 0;
    std::uint64_t undefined = 0;
    // The first undefined constant met while judging the block, noted again
    // when the counts are reused in a later round.
    const BoundOutcome* first_undefined = nullptr;
    std::size_t first_undefined_expression = 0;
  };
  // The blocks whose digits from one level up are fixed: the free digits
  // below that the droppers read, how many combinations those make, how
  // many the other free digits multiply them by, and the fixed digits the
  // droppers read.
  struct Level {
    std::vector<std::size_t> free;
    std::uint64_t enumerated = 1;
    std::uint64_t others = 1;
    std::vector<std::size_t> read_above;
  };
  struct Assigned {
    Node* time;
    Node* target;
    std::size_t expression;
  };

  void run_select(const std::function<void(const Digits&, std::uint64_t)>& keep,
                  const std::function<bool(std::size_t, const Digits&)>* wanted);
  std::uint64_t encode(const Digits& digits) const;
  void decode(std::uint64_t k, Digits& digits) const;
  // Why the walk at `digits` stops before expression `limit`: false when it
  // gets there; else true, with the positions whose values decide the drop
  // added to `deciding`.
  bool stops_before(std::size_t limit, const Digits& digits, std::vector<std::size_t>& deciding);
  // Steps the digits at `positions` (the first the least significant) to
  // their next combination; false, with those digits back at 0, after the
  // last one.
  bool advance(const std::vector<std::size_t>& positions, Digits& digits) const;
  // The next combination after `digits` that keeps the digits at `fixed`
  // and changes one of `deciding` that is not fixed; false when there is
  // none.
  bool next_candidate(const std::vector<std::size_t>& fixed,
                      const std::vector<std::size_t>& deciding, Digits& digits) const;

  // The plain walk's verdict on a combination, read from the entries of
  // the expressions that may drop one (those of `droppers_`).
  // An undefined constant met is noted as the first one when asked to.
  Verdict judge(const Digits& digits, bool note_undefined = true);
  void descend(std::size_t level);
  // descend() once the denial checks of `level` have let the digits pass.
  void enter(std::size_t level);
  // Whether an entry of an expression checked at `level` is denied, or
  // missing (the plain walk never gets there), at the current digits.
  bool denied_at(std::size_t level) const;
  // Per position, whether some denial reads that digit alone, and then the
  // digits none of those denials rules out, in increasing order.
  void find_allowed_digits();
  // Passes over the block of combinations that share the digits from
  // `level` up, counting what the plain walk keeps in it.
  void pass_over(std::size_t level);
  Counts count(std::size_t level);
  // The drop patterns of the plain walk, or null when some combination
  // drops for an undefined constant or the patterns would be too many.
  std::unique_ptr<DropPatterns> find_drop_patterns() const;
  // Finds the droppers and what they read, once: the entries do not change
  // after replay(), only whether they are denied.
  void find_droppers();
  // The code of the digits at the positions the droppers read, from
  // `level` up; unique among such digits.
  std::uint64_t read_code(const Digits& digits, std::size_t level) const;

  ExpressionFactory& f_;
  std::vector<BoundExpressionCache>& caches_;
  const std::size_t body_size_;
  const std::vector<unsigned long> sizes_;
  std::vector<std::uint64_t> strides_;

  // Pass 2's tables: the body expressions that may drop a combination, the
  // positions they read, and, per level, the expressions with denied
  // entries whose lowest position is that level.
  bool droppers_found_ = false;
  std::vector<std::size_t> droppers_;
  std::vector<bool> collides_;
  std::vector<bool> read_by_droppers_;
  std::vector<Level> levels_;
  std::vector<std::vector<std::size_t>> denial_checks_;
  // The same checks as read by denied_at(), which runs at nearly every
  // node of the walk: per level, each expression's table of entries (or
  // its cache, when hashed) and its key terms (position, stride) in
  // denial_terms_, so that no cache or vector of it is visited on the way.
  struct DenialCheck {
    const BoundExpressionCache* cache;
    const BoundOutcome* dense;
    std::size_t first_term;
    std::size_t terms;
  };
  std::vector<std::vector<DenialCheck>> denial_tables_;
  std::vector<std::pair<std::size_t, std::uint64_t>> denial_terms_;
  std::vector<bool> single_denials_;
  std::vector<std::vector<unsigned long>> allowed_;
  std::unique_ptr<DropPatterns> patterns_;
  bool patterns_sought_ = false;
  // Per level, the counts of the blocks met, by read_code(): they depend
  // only on the droppers, so they serve every round of select().
  std::vector<std::unordered_map<std::uint64_t, Counts>> counted_;
  // Per body expression, whether a form is kept, by read_code() of its digits.
  std::vector<std::unordered_map<std::uint64_t, bool>> form_kept_;
  const std::function<void(const Digits&, std::uint64_t)>* keep_ = nullptr;
  const std::function<bool(std::size_t, const Digits&)>* wanted_ = nullptr;
  Digits digits_;
  std::uint64_t rank_ = 0;
  std::uint64_t undefined_ = 0;
  std::size_t first_undefined_expression_ = 0;
  const BoundOutcome* first_undefined_ = nullptr;
  // The undefined constant that judge() last returned UNDEFINED for.
  const BoundOutcome* last_undefined_ = nullptr;
  std::size_t last_undefined_expression_ = 0;
  std::vector<Assigned> assigned_;
};

}  // namespace model
}  // namespace ridaz
