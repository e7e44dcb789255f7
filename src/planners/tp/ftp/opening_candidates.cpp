/*
 * Turns the literals of the actions' start tests into the flat arrays that collect() walks: it
 * counts how many actions share each literal, files each action under its rarest one, then lays
 * slots, buckets and action indices out back to back.
 */
#include "planners/tp/ftp/opening_candidates.hpp"

#include <algorithm>
#include <map>

namespace ridaz {
namespace tp {
namespace ftp {

OpeningCandidates::OpeningCandidates(std::vector<std::vector<Literal> const*> const& literals,
                                     std::vector<char> const& never)
    : n_(literals.size()), marks_((literals.size() + 63) / 64, 0) {
  // How many actions' tests hold each literal, each action counted once.
  std::map<Literal, std::size_t> sharing;
  std::map<unsigned long, std::map<Node*, std::vector<std::uint32_t>>> filing;
  for (std::size_t k = 0; k < n_; ++k) {
    if (never[k]) continue;
    std::vector<Literal> own(literals[k]->begin(), literals[k]->end());
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (Literal const& literal : own) {
      ++sharing[literal];
      filing[literal.first];  // every slot a literal reads is read
    }
  }
  for (std::size_t k = 0; k < n_; ++k) {
    if (never[k]) continue;
    auto const index = static_cast<std::uint32_t>(k);
    possible_.push_back(index);
    Literal const* best = nullptr;
    for (Literal const& literal : *literals[k]) {
      // Ties keep the earlier literal. With tests {A, B} and {A}, A is shared by 2 actions and B
      // by 1, so the first action is filed under B and the second under A.
      if (best == nullptr || sharing[literal] < sharing[*best]) best = &literal;
    }
    if (best == nullptr) {
      always_.push_back(index);
    } else {
      filing[best->first][best->second].push_back(index);
    }
  }
  // The map yields slots in increasing order. A slot that is read but has no action filed under it
  // gets first_bucket == end_bucket, so collect() still checks that it is set.
  for (auto const& slot : filing) {
    Slot entry{slot.first, static_cast<std::uint32_t>(buckets_.size()), 0};
    for (auto const& bucket : slot.second) {
      auto const first = static_cast<std::uint32_t>(filed_.size());
      filed_.insert(filed_.end(), bucket.second.begin(), bucket.second.end());
      buckets_.push_back(Bucket{bucket.first, first, static_cast<std::uint32_t>(filed_.size())});
    }
    entry.end_bucket = static_cast<std::uint32_t>(buckets_.size());
    slots_.push_back(entry);
  }
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
