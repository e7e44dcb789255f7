#pragma once

namespace ridaz {

// Whether a kind of lookup is worth making: decided once, on the first
// `trials` lookups, off for good when fewer than one in `share` of them
// hit. A lookup that never hits still costs its key and the room it takes.
class LookupTrial {
 public:
  LookupTrial(unsigned long trials, unsigned long share) : trials_(trials), share_(share) {}

  bool pays() const { return !off_; }
  void count(bool hit) {
    if (lookups_ >= trials_) return;
    ++lookups_;
    hits_ += hit ? 1 : 0;
    if (lookups_ == trials_ && hits_ * share_ < lookups_) off_ = true;
  }

 private:
  unsigned long trials_;
  unsigned long share_;
  unsigned long lookups_ = 0;
  unsigned long hits_ = 0;
  bool off_ = false;
};

}  // namespace ridaz
