#pragma once

#include <memory>
#include <utility>

namespace ridaz {

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// Makes a compiler of kind T on `problem`, runs it unless it produced its
// result already, and puts the result in place of `problem`. The compiler
// is returned for callers that map plans through it.
template <typename T, typename... Args>
std::shared_ptr<T> apply_compiler(std::shared_ptr<model::ProblemInstanceImpl>& problem,
                                  Args&&... args) {
  auto compiler = std::make_shared<T>(problem, std::forward<Args>(args)...);
  if (!compiler->result_problem) compiler->do_computation();
  problem = compiler->result_problem;
  return compiler;
}

// Whether a user type declared at the top level of the problem has actions,
// fluents or user types of its own: such a problem must be flattened before
// its actions can be read on their own. Constants alone do not count.
bool has_structured_user_types(model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
