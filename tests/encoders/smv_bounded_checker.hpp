#pragma once

// A test-only bounded model check of the SMV planning models, in place of
// an SMV model checker: the negated LTLSPEC formula (the encoding) is
// unrolled over paths of at most k steps whose last state repeats forever,
// and Z3 decides whether such a path exists. Those are exactly the paths of
// a plan that ends: from the end of time on the encoding freezes the state.
// The checker reads the model's text, so what it checks is what a model
// checker would read.

#include <memory>
#include <string>
#include <vector>

namespace ridaz {
namespace testing {

class SmvBoundedChecker {
 public:
  explicit SmvBoundedChecker(const std::string& smv_text);
  ~SmvBoundedChecker();

  // Whether some path of `steps` steps satisfies the encoding and each of
  // the `extra` LTL formulas (same syntax as the LTLSPEC formula). A shorter
  // path counts too: repeating its last state lengthens it.
  bool admits_path(unsigned steps, const std::vector<std::string>& extra = {}) const;

 private:
  struct Model;
  std::unique_ptr<Model> model_;
};

}  // namespace testing
}  // namespace ridaz
