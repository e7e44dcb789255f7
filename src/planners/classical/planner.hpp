#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/env_object.hpp"

namespace ridaz {

class Plan;

namespace model {
class BasicTransformer;
class ProblemInstanceImpl;
}  // namespace model

// Base of every planner. A planner compiles the caller's problem through a
// chain of transformers, searches the last problem, and maps the plan it
// finds back through the chain in reverse, so the caller gets a plan of the
// problem it gave. The compilers live as long as the planner because their
// tables are what map the plan back.
class Planner : public EnvObject {
 public:
  Planner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem) noexcept;
  // Transformers go first, in order of application, then the problem.
  ~Planner() override;
  Planner(Planner const&) = delete;
  Planner& operator=(Planner const&) = delete;

  virtual std::string name() const = 0;
  // A plan of the caller's problem, or an empty pointer when there is none.
  virtual std::shared_ptr<Plan> solve() = 0;

  // The problem worked on: the caller's, then each compiler's result.
  std::shared_ptr<model::ProblemInstanceImpl> problem;
  // In order of application.
  std::vector<std::shared_ptr<model::BasicTransformer>> transformers;

 protected:
  // Computes the compiler unless it already holds a result, makes its result
  // the planner's problem and records it. Errors leave the planner as it was.
  void apply_transformer(std::shared_ptr<model::BasicTransformer> const& transformer);
  // Makes a compiler of type T on the current problem and applies it.
  template <typename T, typename... Args>
  void apply_compiler(Args&&... args) {
    apply_transformer(std::make_shared<T>(problem, std::forward<Args>(args)...));
  }
  // `plan` (of the current problem) mapped back through every transformer,
  // last applied first.
  std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const;
};

}  // namespace ridaz
