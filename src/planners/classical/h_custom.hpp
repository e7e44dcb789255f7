#pragma once

#include <functional>

#include "planners/classical/heuristic.hpp"

namespace ridaz {

// Hands each state, with the interpretation of its slots, to a function of
// the library's caller and returns the answer unchecked.
class HCustom : public Heuristic {
 public:
  using Function = std::function<double(SearchState const*, Interpretation const&)>;

  HCustom(Environment& env, Interpretation const& interpretation, Function function);
  ~HCustom() override;

  // std::bad_function_call with an empty function; the function's own
  // exceptions pass through.
  double operator()(SearchState const& state) override;

 private:
  Interpretation interpretation_;
  Function function_;
};

}  // namespace ridaz
