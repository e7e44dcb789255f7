#include "compilers/fresh_action_name.hpp"

#include "model/objects/problem_instance.hpp"

namespace ridaz {
namespace model {

const std::string& fresh_action_name(const std::string& base, int& counter,
                                     std::unordered_set<std::string>& used) {
  // One lookup per name tried: the insertion itself tells whether it was
  // free (a ground problem names an action this way per action).
  for (;;) {
    auto inserted = used.insert(base + std::to_string(counter));
    if (inserted.second) return *inserted.first;
    ++counter;
  }
}

const std::string& fresh_name(const std::string& base, std::unordered_set<std::string>& used) {
  std::string candidate = base;
  for (unsigned long suffix = 1; used.count(candidate) != 0; ++suffix) {
    candidate = base + "_" + std::to_string(suffix);
  }
  return *used.insert(std::move(candidate)).first;
}

std::unordered_set<std::string> problem_names(const ProblemInstanceImpl& problem) {
  std::unordered_set<std::string> names;
  auto add_keys = [&names](const auto& table) {
    for (const auto& entry : table) names.insert(entry.first);
  };
  add_keys(problem.actions);
  add_keys(problem.user_types);
  add_keys(problem.fluents);
  add_keys(problem.constants);
  add_keys(problem.all_instances());
  add_keys(problem.labels());
  return names;
}

}  // namespace model
}  // namespace ridaz
