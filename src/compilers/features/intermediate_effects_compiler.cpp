/*
 * Cuts each action that has conditions or effects at constant offsets inside its duration into
 * consecutive pieces joined by short clips, and rebuilds the problem around them. Run holds the
 * state of one compilation: compile() reserves the source's names, sends each action through
 * compile_action, then assembles the new problem. compile_action collects the inner offsets in
 * time order; with none the action is copied, otherwise cut_action walks them and distribute
 * offers the source expressions to the pieces on both sides of each cut. The action tables and
 * generated fluents live in the compiler object, because mapping a plan back needs them after Run
 * is gone.
 */
#include "compilers/features/intermediate_effects_compiler.hpp"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/flat_problem_check.hpp"
#include "compilers/fresh_action_name.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeMap = std::unordered_map<Node*, Node*>;
using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

const char* const kPointNotConstant =
    "The value of the point interval of an intermediate effect must be a constant!";
const char* const kBoundNotConstant =
    "The value of the bounds interval of an intermediate condition must be a constant!";

// The copies keep the source's order, which matters: Part pairs them with the source's parameters
// by index.
ParameterList copy_parameters(const ActionImpl& action) {
  ParameterList copies;
  for (const auto& p : action.parameters()) {
    copies.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
  }
  return copies;
}

// A piece or clip being built: its parameters, with the renaming of the
// source action's parameters onto them, and its expressions.
struct Part {
  // An expression taken from the source has to pass through `rename` before it enters `body`, or
  // it would refer to the source action's parameters instead of this part's own. Expressions built
  // from `references` need no renaming.
  Part(Environment& env, const ActionImpl& source, std::string part_name)
      : name(std::move(part_name)), parameters(copy_parameters(source)) {
    ExpressionFactory& f = env.expression_factory;
    NodeMap renamed;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      Node* own = f.make_parameter_reference(parameters[i]);
      renamed[f.make_parameter_reference(source.parameters()[i])] = own;
      references.push_back(own);
    }
    rename = std::make_unique<ExpressionSubstituter>(env, renamed, NodeMap{}, false);
  }

  std::string name;
  ParameterList parameters;
  // Used as the arguments of the chaining fluents: a piece called with (a, b) sets f_s(a, b), so
  // runs of the same action with other arguments do not touch it.
  std::vector<Node*> references;
  std::unique_ptr<ExpressionSubstituter> rename;
  std::vector<Node*> body;
};

}  // namespace

// The working state of one do_computation.
class IntermediateEffectsCompiler::Run {
 public:
  explicit Run(IntermediateEffectsCompiler& compiler)
      : ie_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        simplify_(env_) {}

  std::shared_ptr<ProblemInstanceImpl> compile() {
    // These two refusals come before any name is reserved, so a problem rejected here leaves the
    // compiler's name sets and tables as they were. Refusals that depend on a single action come
    // later, from compile_action.
    require_flat_problem(source_,
                         "The compile away intermediate effects phase can be only applied to "
                         "flattened models!");
    if (!source_.metrics().empty()) {
      throw InternalError("The intermediate effects compiler does not support metrics");
    }
    RIDAZ_LOG(LogLevel::DEBUG) << "Intermediate effects compiler started!";
    // The returned names are discarded; the calls serve to mark the source's names as taken. This
    // must precede the first cut, or a generated name such as A_s could coincide with an action
    // the source declares further on.
    for (const auto& entry : source_.fluents) ie_.get_fluent_fresh_name(entry.second, nullptr);
    for (const auto& entry : source_.actions) ie_.get_action_fresh_name(entry.second, nullptr);
    // Fluents and actions share the namespace of the constants, types,
    // objects and labels: no new name may be one of them.
    for (const std::string& name : problem_names(source_)) {
      ie_.used_fluent_names.insert(name);
      ie_.used_action_names.insert(name);
    }

    RIDAZ_LOG(LogLevel::DEBUG)
        << "--> Re-introduce the top-level types, instances, fluents and constants";
    // make_chaining_fluent appends to this list while the actions are compiled, so the new problem
    // can be built only after that loop.
    fluents_ = mapped_values(source_.fluents);
    const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source_.constants);
    const std::vector<std::shared_ptr<InstanceImpl>> instances =
        mapped_values(source_.all_instances());
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);

    RIDAZ_LOG(LogLevel::DEBUG)
        << "--> Re-introduce the actions compiling away the intermediate effects";
    for (const auto& entry : source_.actions) compile_action(entry.second);

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce all the expressions";
    std::vector<Node*> expressions = initial_values_;
    expressions.insert(expressions.end(), source_.expressions.begin(), source_.expressions.end());
    std::vector<std::pair<Node*, Node*>> orderings(source_.labels_orderings().begin(),
                                                   source_.labels_orderings().end());
    auto result = mf_.make_problem_instance(actions_, fluents_, constants, instances, user_types,
                                            expressions, orderings, {},
                                            source_.interference_rule());
    RIDAZ_LOG(LogLevel::DEBUG) << "Intermediate effects compiling completed!";
    return result;
  }

 private:
  using TimePoints = std::map<rational, std::unordered_set<Node*>>;

  bool is_anchor(Node* bound) const { return f_.is_start_anchor(bound) || f_.is_end_anchor(bound); }
  bool is_duration_assignment(Node* e) const {
    return f_.is_assign(e) && f_.is_duration_anchor(e->child(0));
  }

  // The bound's offset from the action's start, with start = 0 and end =
  // the action's duration.
  rational evaluate(const ExpressionSubstituter& anchors, Node* bound, const char* message) const {
    // With a duration of 10, end - 3 becomes 10 - 3 and gives 7. With a duration that depends on a
    // parameter the same bound does not fold to a number, and the caller's message is thrown.
    Node* value = simplify_(anchors(bound));
    if (f_.is_rational_constant(value)) return f_.get_rational_constant(value);
    if (f_.is_integer_constant(value)) return rational(f_.get_integer_constant(value));
    throw InternalError(message);
  }

  void compile_action(const std::shared_ptr<ActionImpl>& action) {
    if (!action->simulated_effects().empty()) {
      throw InternalError("ICE compiler cannot be applied to problem with simulated effects");
    }
    // The end anchor gets an entry below only when the action assigns its duration; without one, a
    // bound that depends on end cannot become a number and evaluate throws.
    NodeMap anchor_values{{f_.make_start_anchor(), f_.make_rational_constant(rational(0))}};
    Node* duration = nullptr;
    for (Node* e : action->expressions) {
      // The assignment may stand bare or inside a temporal expression. A second one is an error
      // because end would then have two values.
      Node* assignment = f_.is_temporal_expression(e) ? e->child(1) : e;
      if (!is_duration_assignment(assignment)) continue;
      if (duration != nullptr) {
        throw InternalError("Found two different duration assignments for the same action!");
      }
      duration = assignment->child(1);
      anchor_values[f_.make_end_anchor()] = duration;
    }
    // Rebuilt for each action, since end stands for that action's own duration. distribute
    // evaluates bounds through the same substituter, so its offsets compare equal to the keys of
    // `points`.
    anchors_ = std::make_unique<ExpressionSubstituter>(env_, anchor_values, NodeMap{}, false);

    // Keyed by offset, so expressions at the same instant share one cut, and sorted, which the
    // cutting relies on. With a duration of 10, an effect at start + 4 and a condition [start + 4,
    // end - 3] give the keys 4 and 7, hence three pieces.
    TimePoints points;
    for (Node* x : action->intermediate_expressions()) {
      Node* interval = x->child(0);
      if (f_.is_assign(x->child(1))) {
        points[evaluate(*anchors_, interval->child(0), kPointNotConstant)].insert(x);
        continue;
      }
      // A bound that is exactly start or end needs no cut: [start, start + 4] contributes just the
      // key 4.
      if (!is_anchor(interval->child(0))) {
        points[evaluate(*anchors_, interval->child(0), kBoundNotConstant)].insert(x);
      }
      if (interval->num_children > 1 && !is_anchor(interval->child(1))) {
        points[evaluate(*anchors_, interval->child(1), kBoundNotConstant)].insert(x);
      }
    }
    if (points.empty()) {
      copy_action(action);
    } else {
      // Checked before cutting, so that a refused action adds no pieces, clips or chaining
      // fluents.
      refuse_large_epsilon(*action, points, duration);
      cut_action(action, points);
    }
  }

  // A piece must end, and the next one start, inside the clip between
  // them, which lasts 2 * epsilon: the two may lie up to that far apart,
  // either way round. A clip longer than a piece could let the piece after
  // it start before it, or end before the one before it: the cut action
  // would no longer mean the source action. Only the pieces known here
  // count (the last one only with a constant duration); a cut at or past
  // the action's end is not epsilon's fault.
  void refuse_large_epsilon(const ActionImpl& action, const TimePoints& points,
                            Node* duration) const {
    // Neighbouring entries delimit the pieces: cuts at 4 and 7 with a duration of 10 give 0, 4, 7,
    // 10, so the pieces last 4, 3 and 3, and epsilon may be at most 3/2.
    std::vector<rational> cuts{rational(0)};
    for (const auto& point : points) cuts.push_back(point.first);
    if (duration != nullptr) {
      Node* value = simplify_(duration);
      if (f_.is_rational_constant(value)) cuts.push_back(f_.get_rational_constant(value));
      if (f_.is_integer_constant(value)) cuts.push_back(rational(f_.get_integer_constant(value)));
    }
    bool known = false;
    rational shortest;
    for (std::size_t i = 1; i < cuts.size(); ++i) {
      const rational piece = cuts[i] - cuts[i - 1];
      // `shortest` holds no piece until the first positive difference is found, so `known` is
      // tested before the comparison with it and updated afterwards.
      if (piece > rational(0) && (!known || piece < shortest)) shortest = piece;
      known = known || piece > rational(0);
    }
    if (!known || rational(2) * ie_.epsilon <= shortest) return;
    InvalidParameterError error("plan-epsilon must be at most ");
    error << shortest / rational(2) << " for action " << action.name() << ": the clips that "
          << "join its pieces last twice plan-epsilon, and one longer than its shortest piece ("
          << shortest << ") could put its pieces out of order";
    throw error;
  }

  void copy_action(const std::shared_ptr<ActionImpl>& action) {
    // Keeps the source name instead of asking for a fresh one: the name is already marked as
    // taken, so a request would return it with a number added.
    Part copy(env_, *action, action->name());
    for (Node* e : action->expressions) copy.body.push_back((*copy.rename)(e));
    make(copy, action, ie_.source_actions);
  }

  // `table` decides how a step of this action is mapped back: an entry in source_actions yields a
  // step of the source plan, one in merged_actions does not.
  void make(const Part& part, const std::shared_ptr<ActionImpl>& source, ActionTable& table) {
    auto made =
        mf_.make_action(part.name, {}, source->is_process(), part.parameters, part.body, {});
    actions_.push_back(made);
    table[made] = source;
  }

  // The fluent gets its own copies of the action's parameters and is listed in generated_fluents,
  // by which the mapping of plans recognises it in post-conditions.
  std::shared_ptr<FluentImpl> make_chaining_fluent(const ActionImpl& action, const char* suffix) {
    auto fluent = mf_.make_fluent(ie_.get_fluent_fresh_name(nullptr, suffix),
                                  mf_.make_boolean_type(), {}, copy_parameters(action));
    fluents_.push_back(fluent);
    ie_.generated_fluents.insert(fluent);
    return fluent;
  }

  Node* at(Node* time, Node* e) {
    return f_.make_temporal_expression(f_.make_point_interval(time), e);
  }

  void cut_action(const std::shared_ptr<ActionImpl>& action, const TimePoints& points) {
    Node* start = f_.make_start_anchor();
    Node* end = f_.make_end_anchor();
    Node* yes = f_.make_boolean_constant(true);
    Node* no = f_.make_boolean_constant(false);
    // For k cuts this makes k + 1 pieces, k clips and 3k fluents. `current` ends at the cut in
    // hand; `next` starts there and becomes `current` for the following cut, so a middle piece
    // collects expressions in two passes and is complete only after the second.
    auto current = std::make_unique<Part>(env_, *action, ie_.get_action_fresh_name(action, "s"));
    rational previous(0);
    std::size_t i = 0;
    const std::size_t k = points.size();
    for (const auto& point : points) {
      ++i;
      Part clip(env_, *action, ie_.get_action_fresh_name(action, "c"));
      auto next = std::make_unique<Part>(env_, *action, ie_.get_action_fresh_name(action, "e"));
      auto fs = make_chaining_fluent(*action, "s");
      auto fc = make_chaining_fluent(*action, "c");
      auto fe = make_chaining_fluent(*action, "e");
      if (!action->has_parameters()) {
        for (const auto& fluent : {fs, fc, fe}) {
          initial_values_.push_back(
              at(start, f_.make_assign(f_.make_fluent_reference(fluent, {}), no)));
        }
      }
      auto on = [&](const std::shared_ptr<FluentImpl>& fluent, const Part& part) {
        return f_.make_fluent_reference(fluent, part.references);
      };
      // The earlier piece sets fs as it ends and the later one sets fe as it starts, both
      // requiring fc, which the clip raises. The clip requires fs and fe at its own end, so it
      // cannot finish until both have happened.
      current->body.push_back(at(end, f_.make_assign(on(fs, *current), yes)));
      current->body.push_back(at(end, on(fc, *current)));
      // Clearing all three fluents at the end lets a later run with the same arguments use the
      // chain again. A leftover fs or fe would satisfy the end condition of the next clip before
      // its pieces had met.
      clip.body = {f_.make_assign(f_.make_duration_anchor(),
                                  f_.make_rational_constant(rational(2) * ie_.epsilon)),
                   at(start, f_.make_assign(on(fc, clip), yes)),
                   at(end, f_.make_assign(on(fs, clip), no)),
                   at(end, f_.make_assign(on(fc, clip), no)),
                   at(end, f_.make_assign(on(fe, clip), no)),
                   f_.make_temporal_expression(f_.make_open_interval(start, end), on(fc, clip)),
                   at(end, f_.make_and(on(fs, clip), on(fe, clip)))};
      make(clip, action, ie_.merged_actions);
      next->body.push_back(at(start, f_.make_assign(on(fe, *next), yes)));
      next->body.push_back(at(start, on(fc, *next)));

      Iteration it{i, k, previous, point.first, point.second, *current, *next};
      // Must come before `current` is made, since make reads its body, and before `previous` moves
      // on, since the Iteration holds it by reference.
      for (Node* x : action->expressions) distribute(it, x);

      make(*current, action, i == 1 ? ie_.source_actions : ie_.merged_actions);
      current = std::move(next);
      previous = point.first;
    }
    // The last piece has no cut at its end; it received its share as `next` in the final pass.
    make(*current, action, ie_.merged_actions);
  }

  // One cut: the piece that ends at `time` and the one that starts there.
  struct Iteration {
    std::size_t i;
    std::size_t k;
    const rational& previous;
    const rational& time;
    const std::unordered_set<Node*>& at_time;
    Part& p;
    Part& n;
  };

  enum class Openness { CLOSED, OPEN_START, OPEN_END };

  // [start, end] on the receiving piece, or open at the start (end) when
  // the source interval is open there and `openness` asks for it.
  Node* whole(Node* interval, Openness openness) const {
    // Where the source interval runs on past a cut, the piece's edge is closed: (start, start + 7]
    // cut at 4 gives the first piece (start, end]. The result is therefore open on at most one
    // side.
    Node* start = f_.make_start_anchor();
    Node* end = f_.make_end_anchor();
    const bool open_start = f_.is_open_interval(interval) || f_.is_left_open_interval(interval);
    const bool open_end = f_.is_open_interval(interval) || f_.is_right_open_interval(interval);
    if (openness == Openness::OPEN_START && open_start)
      return f_.make_left_open_interval(start, end);
    if (openness == Openness::OPEN_END && open_end) return f_.make_right_open_interval(start, end);
    return f_.make_closed_interval(start, end);
  }
  // `interval` of the same kind over new bounds.
  Node* rebound(Node* interval, Node* left, Node* right) const {
    // Used when the source interval begins and ends with the receiving piece, so both ends keep
    // their kind.
    if (f_.is_open_interval(interval)) return f_.make_open_interval(left, right);
    if (f_.is_left_open_interval(interval)) return f_.make_left_open_interval(left, right);
    if (f_.is_right_open_interval(interval)) return f_.make_right_open_interval(left, right);
    return f_.make_closed_interval(left, right);
  }
  // Renaming leaves the anchors alone, so start and end come to mean the receiving piece's own.
  // Expressions at an inner offset therefore need a new interval before they are given away.
  static void give(Part& part, Node* e) { part.body.push_back((*part.rename)(e)); }

  void distribute(const Iteration& it, Node* x) {
    Node* start = f_.make_start_anchor();
    Node* end = f_.make_end_anchor();
    if (!f_.is_temporal_expression(x)) {
      if (!is_duration_assignment(x)) return;
      // With a duration of 10 cut at 4 and 7, p gets 4 - 0 and then 7 - 4, and the last pass gives
      // n the rest, 10 - 7.
      const rational length = it.time - it.previous;
      it.p.body.push_back(
          f_.make_assign(f_.make_duration_anchor(), f_.make_rational_constant(length)));
      if (it.i == it.k) {
        // The remainder is built as an expression because the source duration may depend on the
        // parameters; it is renamed for that reason, and simplified so that a constant one folds
        // to a number.
        Node* rest = f_.make_minus((*it.n.rename)(x->child(1)), f_.make_rational_constant(it.time));
        it.n.body.push_back(f_.make_assign(f_.make_duration_anchor(), simplify_(rest)));
      }
      return;
    }
    Node* interval = x->child(0);
    Node* body = x->child(1);
    Node* left = interval->child(0);
    if (f_.is_assign(body)) {
      // An effect must go to one piece or it would be applied twice: at start to the first, at end
      // to the last, at an inner offset to the start of the piece after the cut.
      if (f_.is_start_anchor(left)) {
        if (it.i == 1) give(it.p, x);
      } else if (f_.is_end_anchor(left)) {
        if (it.i == it.k) give(it.n, x);
      } else if (it.at_time.count(x) != 0) {
        give(it.n, at(start, body));
      }
      return;
    }
    if (interval->num_children < 2) {
      if (f_.is_start_anchor(left)) {
        if (it.i == 1) give(it.p, x);
      } else if (f_.is_end_anchor(left)) {
        if (it.i == it.k) give(it.n, x);
      } else if (evaluate(*anchors_, left, kBoundNotConstant) == it.time) {
        // A condition at the cut is read on both sides, since the end of p and the start of n may
        // lie apart within the clip.
        give(it.p, at(end, body));
        give(it.n, at(start, body));
      }
      return;
    }
    Node* right = interval->child(1);
    auto over = [&](Part& part, Node* new_interval) {
      give(part, f_.make_temporal_expression(new_interval, body));
    };
    const bool from_start = f_.is_start_anchor(left);
    const bool to_end = f_.is_end_anchor(right);
    if (from_start && to_end) {
      // Each pass serves p and the last one also n, so each piece receives the condition once.
      give(it.p, x);
      if (it.i == it.k) give(it.n, x);
    } else if (from_start) {
      // The condition stops at the cut u, so p alone receives it. For [start, start + 7) cut at 4
      // and 7, pass 1 gives [start, end] and pass 2 gives [start, end); cuts beyond u match no
      // branch.
      const rational u = evaluate(*anchors_, right, kBoundNotConstant);
      if (it.i == 1) {
        if (u == it.time) {
          over(it.p, rebound(interval, start, end));
        } else if (u > it.time) {
          over(it.p, whole(interval, Openness::OPEN_START));
        }
      } else if (u > it.time) {
        over(it.p, whole(interval, Openness::CLOSED));
      } else if (u == it.time) {
        over(it.p, whole(interval, Openness::OPEN_END));
      }
    } else if (to_end) {
      // The mirror case serves n, because the condition begins at the cut l and the last piece is
      // reached only as n. For (start + 4, end] cut at 4 and 7, pass 1 gives (start, end] to the
      // second piece and pass 2 gives [start, end] to the last.
      const rational l = evaluate(*anchors_, left, kBoundNotConstant);
      if (it.i < it.k) {
        if (l < it.time) {
          over(it.n, whole(interval, Openness::CLOSED));
        } else if (l == it.time) {
          over(it.n, whole(interval, Openness::OPEN_START));
        }
      } else if (l == it.time) {
        over(it.n, rebound(interval, start, end));
      } else if (l < it.time) {
        over(it.n, whole(interval, Openness::OPEN_END));
      }
    } else {
      // Both bounds are inner offsets, so the piece after the last cut has no share and p is
      // enough. For [start + 4, start + 9) cut at 4, 6 and 9, pass 1 gives nothing, pass 2 gives
      // [start, end] and pass 3 gives [start, end).
      const rational l = evaluate(*anchors_, left, kBoundNotConstant);
      const rational u = evaluate(*anchors_, right, kBoundNotConstant);
      if (l == it.previous && u == it.time) {
        over(it.p, rebound(interval, start, end));
      } else if (l < it.previous && u > it.time) {
        over(it.p, whole(interval, Openness::CLOSED));
      } else if (l < it.previous && u == it.time) {
        over(it.p, whole(interval, Openness::OPEN_END));
      } else if (l == it.previous && u > it.time) {
        over(it.p, whole(interval, Openness::OPEN_START));
      }
    }
  }

  IntermediateEffectsCompiler& ie_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  ExpressionSimplifier simplify_;
  // The evaluation of the anchors of the action being compiled.
  std::unique_ptr<ExpressionSubstituter> anchors_;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<std::shared_ptr<ActionImpl>> actions_;
  std::vector<Node*> initial_values_;
};

// In the initializer the `epsilon` in parentheses is the parameter, the one outside the member.
// Its size is checked per action during the compilation, not here.
IntermediateEffectsCompiler::IntermediateEffectsCompiler(
    const std::shared_ptr<ProblemInstanceImpl>& problem, rational epsilon)
    : BasicTransformer(problem), epsilon(std::move(epsilon)) {}

IntermediateEffectsCompiler::~IntermediateEffectsCompiler() = default;

// result_problem is assigned only once compile() returns, so a refusal thrown from it leaves the
// earlier value in place.
void IntermediateEffectsCompiler::do_computation() { result_problem = Run(*this).compile(); }

namespace {

// The fresh-name rule shared by fluents and actions.
const std::string& numbered_fresh_name(std::unordered_set<std::string>& used, int& counter,
                                       const std::string& candidate) {
  // A free candidate is used as it stands: the first clip of A is A_c, and numbers appear on a
  // clash.
  auto inserted = used.insert(candidate);
  if (inserted.second) return *inserted.first;
  std::string numbered = candidate + std::to_string(counter);
  // The counter moves only past numbers in use. With f_s, f_c and f_e taken and the counter at 1,
  // the next cut gets f_s1, f_c1 and f_e1; the following request for f_s finds f_s1 taken, steps
  // to 2 and gives f_s2.
  while (used.count(numbered) != 0) {
    ++counter;
    numbered = candidate + std::to_string(counter);
  }
  // Elements of an unordered_set keep their address when it grows, so the reference survives later
  // insertions.
  return *used.insert(std::move(numbered)).first;
}

}  // namespace

// A name handed out for a fluent is taken for the actions too, and the
// reverse: fluents and actions share one namespace.
const std::string& IntermediateEffectsCompiler::get_fluent_fresh_name(
    const std::shared_ptr<FluentImpl>& fluent, const char* suffix) {
  const std::string& name =
      numbered_fresh_name(used_fluent_names, fluent_counter,
                          suffix != nullptr ? std::string("f_") + suffix : fluent->name());
  used_action_names.insert(name);
  return name;
}

const std::string& IntermediateEffectsCompiler::get_action_fresh_name(
    const std::shared_ptr<ActionImpl>& action, const char* suffix) {
  const std::string& name =
      numbered_fresh_name(used_action_names, action_counter,
                          suffix != nullptr ? action->name() + "_" + suffix : action->name());
  used_fluent_names.insert(name);
  return name;
}

// This function and the two below have no return statement, so they depend on raise_not_supported
// not coming back.
BasicTransformer::Step IntermediateEffectsCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                                             std::shared_ptr<ActionImpl>,
                                                             std::vector<Node*>) const {
  raise_not_supported();
}

std::vector<BasicTransformer::CandidateStep> IntermediateEffectsCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  raise_not_supported();
}

std::shared_ptr<TimeTriggeredPlan> IntermediateEffectsCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan>) const {
  raise_not_supported();
}

}  // namespace model
}  // namespace ridaz
