#pragma once

// A trained network as a heuristic of the forward temporal planner: a state
// is encoded as the simulator's state vector and the network's single
// output becomes the estimate, directly (value mode) or as the number of
// discounted steps it stands for (distance mode).

#include <memory>
#include <string>

#include "planners/classical/heuristic.hpp"

namespace fdeep {
class model;
}

namespace ridaz {
namespace tp {

namespace ftp {
class RLSimulator;
}

class RLHeuristic : public Heuristic {
 public:
  // Loads the model file and runs the test cases it carries; a file that
  // cannot be read or whose cases fail raises std::runtime_error.
  RLHeuristic(Environment& env, ftp::RLSimulator& simulator, std::string const& model_path,
              bool value_mode);
  ~RLHeuristic() override;

  // The state must be one of the simulator's states.
  double operator()(ridaz::SearchState const& state) override;
  // 1 in value mode, so that a state is ranked by the network alone;
  // otherwise the option "weight".
  double weight() const override;

  // The estimate for a network output.
  double value_of(float output) const;

 private:
  ftp::RLSimulator& simulator_;
  unsigned long state_size_;
  double gamma_;
  std::unique_ptr<fdeep::model> model_;
  bool value_mode_;
};

}  // namespace tp
}  // namespace ridaz
