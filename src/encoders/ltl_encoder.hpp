#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "encoders/anml_to_ltl.hpp"
#include "encoders/ltl_expression_factory.hpp"
#include "model/expressions/node.hpp"
#include "model/objects/action.hpp"

namespace ridaz {

class Environment;

namespace model {
class ExpressionFactory;
class FluentImpl;
class InstanceImpl;
class ProblemInstanceImpl;
}  // namespace model

namespace ltl {

// Encodes a temporal problem as LTL formulas over SMV variables: per state
// the time, the end of time, each fluent's value, and per action whether it
// runs, when its current run started and how long it lasts. The problem is
// normalised (flat, without quantifiers or interval durations, ground,
// without sets) first; the formulas speak of the normalised problem.
//
// Every table that is written out is ordered by name, so one problem gives
// one text whatever the addresses of its objects.
class LtlEncoder {
 public:
  LtlEncoder(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem);
  ~LtlEncoder();
  LtlEncoder(const LtlEncoder&) = delete;
  LtlEncoder& operator=(const LtlEncoder&) = delete;

  LtlExpressionFactory& ltl_factory() noexcept { return ltl_factory_; }

  // How time passes and how actions start, run, end, check their conditions
  // and make their effects.
  Node* encode_domain();
  // A fluent changes only into a state at the time of one of its
  // assignments, through exactly one of them; with the flag set the
  // problem-level assignments are not counted among the causes.
  Node* encode_frame_condition(bool without_problem_assignments);
  // The initial values and timed initial assignments.
  Node* encode_tils();
  Node* encode_goals();
  Node* encode_problem();

  // The SMV module: the declarations, then the negation of the whole
  // encoding as its LTLSPEC formula, so that a counterexample is a plan.
  void print_smv_planning_model(std::ostream& os);

  // The terms the translators give to anchors, fluents and instances; an
  // object the encoder did not register is refused with LtlEncoderError.
  Node* start_term(const std::shared_ptr<model::ActionImpl>& action) const;
  Node* duration_term(const std::shared_ptr<model::ActionImpl>& action) const;
  Node* fluent_term(const std::string& fluent_name) const;
  Node* instance_term(const std::shared_ptr<model::InstanceImpl>& instance) const;
  Node* end_of_time_term() const noexcept { return end_of_time_; }

 private:
  struct FluentByName {
    bool operator()(const std::shared_ptr<model::FluentImpl>& a,
                    const std::shared_ptr<model::FluentImpl>& b) const;
  };
  using ActionMap = std::map<std::shared_ptr<model::ActionImpl>, Node*, model::ActionLt>;
  using ActionAssignment = std::pair<std::shared_ptr<model::ActionImpl>, Node*>;

  template <typename Compiler, typename... Args>
  void apply_compiler(Args&&... args);
  void normalise();
  void make_fluent_variables();
  void make_action_variables();
  void collect_assignments();
  // The fluent an assignment (bare, or under a point interval) sets; null
  // for any other expression.
  std::shared_ptr<model::FluentImpl> assigned_fluent(Node* e) const;
  Node* make_variable(const std::string& base, std::shared_ptr<model::TypeBase> type);

  void encode_action(const std::shared_ptr<model::ActionImpl>& action,
                     std::vector<Node*>& conjuncts);
  void encode_effects(std::vector<Node*>& conjuncts);
  // Whether an LTL term refers to a fluent's variable.
  bool reads_fluents(Node* term) const;
  // A running state before the run's end time, and a step of the run: into
  // a running state, or out of one before the end time. Start and duration
  // are the run's own in the states these reach.
  Node* before_end(const std::shared_ptr<model::ActionImpl>& action);
  Node* run_step(const std::shared_ptr<model::ActionImpl>& action);
  void encode_goal(Node* qualifier, Node* goal, std::vector<Node*>& conjuncts);
  // Conjunction and disjunction of a list, TRUE and FALSE for none.
  Node* conjunction(const std::vector<Node*>& list);
  Node* disjunction(const std::vector<Node*>& list);
  const AnmlToLtl& translator(const std::shared_ptr<model::ActionImpl>& action) const;

  Environment& env_;
  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  model::ExpressionFactory* expression_factory_;
  LtlExpressionFactory ltl_factory_;
  AnmlToLtl problem_translator_;
  std::map<std::shared_ptr<model::ActionImpl>, std::shared_ptr<AnmlToLtl>, model::ActionLt>
      action_translators_;
  std::unordered_set<std::string> used_names_;
  std::map<std::string, std::shared_ptr<model::ActionImpl>> actions_by_name_;
  std::map<std::string, Node*> action_variables_;
  std::unordered_map<std::shared_ptr<model::InstanceImpl>, Node*> instance_constants_;
  ActionMap start_variables_;
  ActionMap duration_variables_;
  std::map<std::string, Node*> fluent_variables_;
  std::unordered_set<Node*> fluent_terms_;  // the values of fluent_variables_
  std::vector<Node*> fluent_bounds_;
  std::map<std::shared_ptr<model::FluentImpl>, std::vector<Node*>, FluentByName>
      problem_assignments_;
  std::map<std::shared_ptr<model::FluentImpl>, std::vector<ActionAssignment>, FluentByName>
      action_assignments_;
  Node* time_ = nullptr;
  Node* end_of_time_ = nullptr;
};

}  // namespace ltl
}  // namespace ridaz
