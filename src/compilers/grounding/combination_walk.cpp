#include "compilers/grounding/combination_walk.hpp"

#include <algorithm>
#include <iterator>
#include <queue>
#include <unordered_set>
#include <utility>

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

CombinationWalk::CombinationWalk(ExpressionFactory& factory,
                                 std::vector<BoundExpressionCache>& caches, std::size_t body_size,
                                 std::vector<unsigned long> sizes)
    : f_(factory), caches_(caches), body_size_(body_size), sizes_(std::move(sizes)) {
  std::uint64_t stride = 1;
  for (unsigned long size : sizes_) {
    strides_.push_back(stride);
    stride *= size;  // the product of all sizes fits: it counts the combinations
  }
}

std::uint64_t CombinationWalk::encode(const Digits& digits) const {
  std::uint64_t k = 0;
  for (std::size_t p = 0; p < digits.size(); ++p) k += digits[p] * strides_[p];
  return k;
}

void CombinationWalk::decode(std::uint64_t k, Digits& digits) const {
  digits.resize(sizes_.size());
  for (std::size_t p = 0; p < sizes_.size(); ++p) {
    digits[p] = k % sizes_[p];
    k /= sizes_[p];
  }
}

// Events in the order of the plain walk: by combination, and at one
// combination the value it reaches first (values precede the rewritings, as
// the walk moves to a combination before it rewrites anything there), then
// the expressions in body order.
void CombinationWalk::replay(const std::vector<bool>& values_on_demand,
                             const std::function<void(std::size_t, unsigned long)>& make_value,
                             const std::function<void(std::size_t, const Digits&)>& fill) {
  const std::size_t n = sizes_.size();
  struct Event {
    std::uint64_t k;
    std::size_t order;  // a position for a value, n + the expression otherwise
    bool fresh;         // the first candidate of its form, not a later one
    bool operator>(const Event& other) const {
      return k != other.k ? k > other.k : order > other.order;
    }
  };
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events;
  // The forms of each expression are first met in the order of their
  // digits, all other digits 0; each form gets its first candidate only
  // when the one before has been taken, so the queue stays short.
  std::vector<Digits> next_form(caches_.size(), Digits(n, 0));
  std::vector<unsigned long> next_value(n, 1);
  for (std::size_t i = 0; i < caches_.size(); ++i) events.push(Event{0, n + i, true});
  for (std::size_t p = 0; p < n; ++p) {
    if (values_on_demand[p] && sizes_[p] > 1) events.push(Event{strides_[p], p, true});
  }

  Digits digits;
  std::vector<std::size_t> deciding;
  while (!events.empty()) {
    const Event event = events.top();
    events.pop();
    if (event.order < n) {
      const std::size_t p = event.order;
      make_value(p, next_value[p]);
      if (++next_value[p] < sizes_[p]) events.push(Event{next_value[p] * strides_[p], p, true});
      continue;
    }
    const std::size_t i = event.order - n;
    const std::vector<std::size_t>& positions = caches_[i].positions();
    if (event.fresh) {
      Digits& form = next_form[i];
      for (std::size_t p : positions) {
        if (++form[p] < sizes_[p]) {
          events.push(Event{encode(form), event.order, true});
          break;
        }
        form[p] = 0;
      }
    }
    decode(event.k, digits);
    if (caches_[i].find(digits) != nullptr) continue;
    deciding.clear();
    if (!stops_before(std::min(i, body_size_), digits, deciding)) {
      fill(i, digits);
    } else if (next_candidate(positions, deciding, digits)) {
      events.push(Event{encode(digits), event.order, false});
    }
  }
}

bool CombinationWalk::stops_before(std::size_t limit, const Digits& digits,
                                   std::vector<std::size_t>& deciding) {
  assigned_.clear();
  auto decided_by = [&](std::size_t expression) {
    const std::vector<std::size_t>& positions = caches_[expression].positions();
    deciding.insert(deciding.end(), positions.begin(), positions.end());
  };
  for (std::size_t j = 0; j < limit; ++j) {
    const BoundOutcome* out = caches_[j].find(digits);
    // The walk reached j here, so its form here was met no later than now.
    if (out == nullptr) throw InternalError("The grounder met a combination out of order");
    if (out->state == BoundOutcome::UNDEFINED || out->truth == FALSE) {
      decided_by(j);
      return true;
    }
    if (out->effect_target == nullptr) continue;
    for (const Assigned& a : assigned_) {
      if (a.time == out->effect_time && a.target == out->effect_target) {
        decided_by(j);
        decided_by(a.expression);
        return true;
      }
    }
    assigned_.push_back(Assigned{out->effect_time, out->effect_target, j});
  }
  return false;
}

bool CombinationWalk::next_candidate(const std::vector<std::size_t>& fixed,
                                     const std::vector<std::size_t>& deciding,
                                     Digits& digits) const {
  const std::size_t n = sizes_.size();
  std::vector<bool> is_fixed(n, false);
  for (std::size_t p : fixed) is_fixed[p] = true;
  std::size_t lowest = n;
  for (std::size_t p : deciding) {
    if (!is_fixed[p]) lowest = std::min(lowest, p);
  }
  // Every drop that a fixed digit decides repeats at every candidate.
  if (lowest == n) return false;
  for (std::size_t p = 0; p < lowest; ++p) {
    if (!is_fixed[p]) digits[p] = 0;
  }
  for (std::size_t p = lowest; p < n; ++p) {
    if (is_fixed[p]) continue;
    if (++digits[p] < sizes_[p]) return true;
    digits[p] = 0;
  }
  return false;
}

void CombinationWalk::select(const std::function<void(const Digits&, std::uint64_t)>& keep) {
  run_select(keep, nullptr);
}

void CombinationWalk::select(const std::function<void(const Digits&, std::uint64_t)>& keep,
                             const std::function<bool(std::size_t, const Digits&)>& wanted) {
  run_select(keep, &wanted);
}

void CombinationWalk::run_select(const std::function<void(const Digits&, std::uint64_t)>& keep,
                                 const std::function<bool(std::size_t, const Digits&)>* wanted) {
  wanted_ = wanted;
  const std::size_t n = sizes_.size();
  find_droppers();
  denial_checks_.assign(n + 1, {});
  for (std::size_t i = 0; i < body_size_; ++i) {
    bool denied = false;
    caches_[i].for_each_filled([&](const BoundOutcome& out) {
      if (out.denied) denied = true;
    });
    if (denied) denial_checks_[caches_[i].lowest_position()].push_back(i);
  }
  // The entries do not move while the walk reads them.
  denial_tables_.assign(n + 1, {});
  denial_terms_.clear();
  for (std::size_t level = 0; level <= n; ++level) {
    for (std::size_t i : denial_checks_[level]) {
      const BoundExpressionCache& cache = caches_[i];
      denial_tables_[level].push_back(DenialCheck{&cache, cache.dense_entries(),
                                                  denial_terms_.size(), cache.positions().size()});
      for (std::size_t t = 0; t < cache.positions().size(); ++t) {
        denial_terms_.emplace_back(cache.positions()[t], cache.strides()[t]);
      }
    }
  }
  find_allowed_digits();

  keep_ = &keep;
  digits_.assign(n, 0);
  rank_ = 0;
  undefined_ = 0;
  first_undefined_ = nullptr;
  patterns_sought_ = false;
  descend(n);
  keep_ = nullptr;
  wanted_ = nullptr;
  patterns_.reset();
}

// A denial that reads one digit alone rules that digit out wherever it
// stands, whatever the others are.
void CombinationWalk::find_allowed_digits() {
  const std::size_t n = sizes_.size();
  single_denials_.assign(n, false);
  allowed_.assign(n, {});
  Digits probe(n, 0);
  for (std::size_t p = 0; p < n; ++p) {
    std::vector<std::size_t> singles;
    for (std::size_t i : denial_checks_[p]) {
      if (caches_[i].positions().size() == 1) singles.push_back(i);
    }
    if (singles.empty()) continue;
    single_denials_[p] = true;
    for (unsigned long d = 0; d < sizes_[p]; ++d) {
      probe[p] = d;
      const bool denied = std::any_of(singles.begin(), singles.end(), [&](std::size_t i) {
        const BoundOutcome* out = caches_[i].find(probe);
        return out == nullptr || out->denied;
      });
      if (!denied) allowed_[p].push_back(d);
    }
    probe[p] = 0;
  }
}

void CombinationWalk::find_droppers() {
  if (droppers_found_) return;
  droppers_found_ = true;
  const std::size_t n = sizes_.size();
  // Which body expressions may drop a combination: those with an undefined
  // or false form, and the assignments to a fluent that another expression
  // of the body assigns too. The others never do, so the plain walk's
  // verdict needs only these.
  std::vector<std::unordered_set<const FluentImpl*>> assigned_fluents(body_size_);
  std::vector<bool> drops(body_size_, false);
  for (std::size_t i = 0; i < body_size_; ++i) {
    caches_[i].for_each_filled([&](const BoundOutcome& out) {
      if (out.state == BoundOutcome::UNDEFINED || out.truth == FALSE) drops[i] = true;
      if (out.effect_target != nullptr) {
        assigned_fluents[i].insert(f_.get_fluent_from_reference(out.effect_target).get());
      }
    });
  }
  collides_.assign(body_size_, false);
  for (std::size_t i = 0; i < body_size_; ++i) {
    for (std::size_t j = i + 1; j < body_size_; ++j) {
      for (const FluentImpl* fluent : assigned_fluents[i]) {
        if (assigned_fluents[j].count(fluent) != 0) collides_[i] = collides_[j] = true;
      }
    }
  }
  droppers_.clear();
  read_by_droppers_.assign(n, false);
  for (std::size_t i = 0; i < body_size_; ++i) {
    if (!drops[i] && !collides_[i]) continue;
    droppers_.push_back(i);
    for (std::size_t p : caches_[i].positions()) read_by_droppers_[p] = true;
  }
  levels_.assign(n + 1, Level());
  for (std::size_t level = 0; level <= n; ++level) {
    Level& shape = levels_[level];
    for (std::size_t p = 0; p < level; ++p) {
      if (read_by_droppers_[p]) {
        shape.free.push_back(p);
        shape.enumerated *= sizes_[p];
      } else {
        shape.others *= sizes_[p];
      }
    }
    for (std::size_t p = level; p < n; ++p) {
      if (read_by_droppers_[p]) shape.read_above.push_back(p);
    }
  }
  counted_.assign(n + 1, {});
  form_kept_.assign(body_size_, {});
}

std::uint64_t CombinationWalk::read_code(const Digits& digits, std::size_t level) const {
  std::uint64_t code = 0;
  for (std::size_t p : levels_[level].read_above) code += digits[p] * strides_[p];
  return code;
}

// A combination is dropped exactly when a pattern made from the filled
// entries matches it: the plain walk stops at the first false form or
// second assignment, whose entries it filled, and one that matches has
// those forms, so the walk cannot get past them. Undefined constants are
// left to the enumeration, which tells them from the other drops.
std::unique_ptr<DropPatterns> CombinationWalk::find_drop_patterns() const {
  // Past this many, listing them costs more than it saves.
  constexpr std::size_t kMostPatterns = std::size_t{1} << 22;
  struct Application {
    Node* time;
    Node* target;
    bool operator==(const Application& other) const {
      return time == other.time && target == other.target;
    }
  };
  struct ApplicationHash {
    std::size_t operator()(const Application& a) const noexcept {
      return std::hash<Node*>()(a.time) * 31 + std::hash<Node*>()(a.target);
    }
  };
  struct Assignment {
    std::size_t expression;
    std::uint64_t code;
  };
  auto patterns = std::make_unique<DropPatterns>(sizes_);
  std::unordered_map<Application, std::vector<Assignment>, ApplicationHash> assignments;
  Digits digits(sizes_.size(), 0);
  for (std::size_t i : droppers_) {
    const std::vector<std::size_t>& positions = caches_[i].positions();
    bool undefined = false;
    caches_[i].for_each_filled(digits, [&](const BoundOutcome& out) {
      if (out.state == BoundOutcome::UNDEFINED) undefined = true;
      if (undefined) return;
      std::uint64_t code = 0;
      for (std::size_t p : positions) code += digits[p] * patterns->stride(p);
      if (out.truth == FALSE) {
        patterns->add(positions, code);
      } else if (collides_[i] && out.effect_target != nullptr) {
        assignments[Application{out.effect_time, out.effect_target}].push_back({i, code});
      }
    });
    if (undefined || patterns->size() > kMostPatterns) return nullptr;
  }
  std::size_t tried = 0;
  std::vector<std::size_t> both;
  for (const auto& entry : assignments) {
    // In the order of the droppers, so each expression's forms in a run;
    // the forms of one expression never meet at one combination.
    const std::vector<Assignment>& list = entry.second;
    std::size_t run_end = 0;
    for (std::size_t a = 0; a < list.size(); ++a) {
      if (a == run_end) {
        while (run_end < list.size() && list[run_end].expression == list[a].expression) {
          ++run_end;
        }
      }
      for (std::size_t b = run_end; b < list.size(); ++b) {
        if (++tried > kMostPatterns) return nullptr;
        const Assignment& first = list[a];
        const Assignment& second = list[b];
        const std::vector<std::size_t>& own = caches_[first.expression].positions();
        const std::vector<std::size_t>& other = caches_[second.expression].positions();
        std::uint64_t code = first.code;
        bool agree = true;
        for (std::size_t p : other) {
          const unsigned long d = patterns->digit(second.code, p);
          if (!std::binary_search(own.begin(), own.end(), p)) {
            code += d * patterns->stride(p);
          } else if (patterns->digit(first.code, p) != d) {
            agree = false;
            break;
          }
        }
        if (!agree) continue;
        both.clear();
        std::set_union(own.begin(), own.end(), other.begin(), other.end(),
                       std::back_inserter(both));
        patterns->add(both, code);
      }
    }
    if (patterns->size() > kMostPatterns) return nullptr;
  }
  return patterns;
}

CombinationWalk::Verdict CombinationWalk::judge(const Digits& digits, bool note_undefined) {
  assigned_.clear();
  for (std::size_t i : droppers_) {
    const BoundOutcome* out = caches_[i].find(digits);
    // Not met by the plain walk: an expression before it drops here.
    if (out == nullptr) return Verdict::DROPPED;
    if (out->state == BoundOutcome::UNDEFINED) {
      last_undefined_ = out;
      last_undefined_expression_ = i;
      if (note_undefined && first_undefined_ == nullptr) {
        first_undefined_ = out;
        first_undefined_expression_ = i;
      }
      return Verdict::UNDEFINED;
    }
    if (out->truth == FALSE) return Verdict::DROPPED;
    if (out->effect_target == nullptr || !collides_[i]) continue;
    for (const Assigned& a : assigned_) {
      if (a.time == out->effect_time && a.target == out->effect_target) return Verdict::DROPPED;
    }
    assigned_.push_back(Assigned{out->effect_time, out->effect_target, i});
  }
  return Verdict::KEPT;
}

bool CombinationWalk::denied_at(std::size_t level) const {
  for (const DenialCheck& check : denial_tables_[level]) {
    const BoundOutcome* out;
    if (check.dense != nullptr) {
      std::uint64_t key = 0;
      const auto* term = denial_terms_.data() + check.first_term;
      for (std::size_t t = 0; t < check.terms; ++t, ++term) {
        key += digits_[term->first] * term->second;
      }
      out = check.dense + key;
      if (out->state == BoundOutcome::UNKNOWN) return true;
    } else {
      out = check.cache->find(digits_);
      if (out == nullptr) return true;
    }
    if (out->denied) return true;
  }
  return false;
}

// Digits from `level` up are fixed; those below are free.
void CombinationWalk::descend(std::size_t level) {
  if (denied_at(level)) {
    pass_over(level);
    return;
  }
  enter(level);
}

void CombinationWalk::enter(std::size_t level) {
  if (level == 0) {
    switch (judge(digits_)) {
      case Verdict::KEPT:
        (*keep_)(digits_, rank_++);
        break;
      case Verdict::UNDEFINED:
        ++undefined_;
        break;
      case Verdict::DROPPED:
        break;
    }
    return;
  }
  if (wanted_ != nullptr && level < sizes_.size() && !(*wanted_)(level, digits_)) return;
  const std::size_t p = level - 1;
  if (read_by_droppers_[p]) {
    for (unsigned long d = 0; d < sizes_[p]; ++d) {
      digits_[p] = d;
      descend(p);
    }
    return;
  }
  // No dropper reads digit p, so the blocks below that differ only in it
  // count alike (the plain walk's verdicts depend on the digits the droppers
  // read): one count serves every block a denial passes over, and the
  // digits that a denial of p alone rules out are not visited at all. Where
  // hoists are a few of many objects, most leaves were such blocks.
  Counts block;
  bool block_counted = false;
  auto pass_over_blocks = [&](unsigned long from, unsigned long to) {
    if (from == to) return;
    if (!block_counted) {
      digits_[p] = from;
      block = count(p);
      block_counted = true;
    }
    rank_ += block.kept * (to - from);
    undefined_ += block.undefined * (to - from);
  };
  unsigned long next = 0;
  auto visit = [&](unsigned long d) {
    pass_over_blocks(next, d);
    digits_[p] = d;
    if (denied_at(p)) {
      pass_over_blocks(d, d + 1);
    } else {
      enter(p);
    }
    next = d + 1;
  };
  if (single_denials_[p]) {
    for (unsigned long d : allowed_[p]) visit(d);
  } else {
    for (unsigned long d = 0; d < sizes_[p]; ++d) visit(d);
  }
  pass_over_blocks(next, sizes_[p]);
}

void CombinationWalk::pass_over(std::size_t level) {
  const Counts counts = count(level);
  rank_ += counts.kept;
  undefined_ += counts.undefined;
}

bool CombinationWalk::advance(const std::vector<std::size_t>& positions, Digits& digits) const {
  for (std::size_t p : positions) {
    if (++digits[p] < sizes_[p]) return true;
    digits[p] = 0;
  }
  return false;
}

// Blocks that agree on the fixed digits the droppers read have the same
// counts: the verdicts depend only on the digits the droppers read. A new
// block is counted from the drop patterns when they are known and cheaper
// to list than the block; else by judging, where the free digits the
// droppers read are enumerated and the others multiply.
CombinationWalk::Counts CombinationWalk::count(std::size_t level) {
  const Level& shape = levels_[level];
  Counts counts;
  if (shape.free.empty()) {
    // One verdict for the whole block: judging it costs less than a lookup.
    switch (judge(digits_)) {
      case Verdict::KEPT:
        counts.kept = shape.others;
        break;
      case Verdict::UNDEFINED:
        counts.undefined = shape.others;
        break;
      case Verdict::DROPPED:
        break;
    }
    return counts;
  }
  for (std::size_t p : shape.free) digits_[p] = 0;
  std::unordered_map<std::uint64_t, Counts>& counted = counted_[level];
  const std::uint64_t key = read_code(digits_, level);
  auto found = counted.find(key);
  if (found != counted.end()) {
    // Counted in an earlier round: its first undefined constant is the one
    // judging the block again would note.
    if (first_undefined_ == nullptr && found->second.first_undefined != nullptr) {
      first_undefined_ = found->second.first_undefined;
      first_undefined_expression_ = found->second.first_undefined_expression;
    }
    return found->second;
  }

  if (!patterns_sought_) {
    // Only for an action that has a block to pass over.
    patterns_ = find_drop_patterns();
    patterns_sought_ = true;
  }
  std::uint64_t dropped = 0;
  if (patterns_ && patterns_->count(level, digits_, shape.enumerated, dropped)) {
    counts.kept = shape.enumerated * shape.others - dropped;
    counted.emplace(key, counts);
    return counts;
  }
  for (;;) {
    switch (judge(digits_)) {
      case Verdict::KEPT:
        ++counts.kept;
        break;
      case Verdict::UNDEFINED:
        if (counts.first_undefined == nullptr) {
          // The block's first, which judge() also noted as the first of
          // the round when it had none.
          counts.first_undefined = last_undefined_;
          counts.first_undefined_expression = last_undefined_expression_;
        }
        ++counts.undefined;
        break;
      case Verdict::DROPPED:
        break;
    }
    if (!advance(shape.free, digits_)) break;
  }
  counts.kept *= shape.others;
  counts.undefined *= shape.others;
  counted.emplace(key, counts);
  return counts;
}

// A form is kept when some combination with its digits is: the droppers'
// verdict depends only on the digits they read, so those of them that the
// form does not fix are enumerated, the others stay as they are.
void CombinationWalk::for_each_kept_form(std::size_t expression,
                                         const std::function<void(const BoundOutcome&)>& visit) {
  find_droppers();
  const std::size_t n = sizes_.size();
  const std::vector<std::size_t>& positions = caches_[expression].positions();
  std::vector<bool> fixed(n, false);
  for (std::size_t p : positions) fixed[p] = true;
  std::vector<std::size_t> free;
  for (std::size_t p = 0; p < n; ++p) {
    if (read_by_droppers_[p] && !fixed[p]) free.push_back(p);
  }
  Digits digits(n, 0);
  std::unordered_map<std::uint64_t, bool>& form_kept = form_kept_[expression];
  auto kept = [&]() {
    std::uint64_t key = 0;
    for (std::size_t p : positions) {
      if (read_by_droppers_[p]) key += digits[p] * strides_[p];
    }
    auto found = form_kept.find(key);
    if (found != form_kept.end()) return found->second;
    for (std::size_t p : free) digits[p] = 0;
    bool some = false;
    for (;;) {
      if (judge(digits, false) == Verdict::KEPT) {
        some = true;
        break;
      }
      if (!advance(free, digits)) break;
    }
    form_kept.emplace(key, some);
    return some;
  };
  for (;;) {
    if (const BoundOutcome* out = caches_[expression].find(digits)) {
      if (kept()) visit(*out);
    }
    if (!advance(positions, digits)) break;
  }
}

}  // namespace model
}  // namespace ridaz
