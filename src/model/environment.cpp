/*
 * Sets up an environment: the factories and the type checker are tied to it, then its
 * configuration receives the options with their defaults. One table serves several tasks, among
 * them transforming, converting, validating and solving, and the group given with each option
 * tells which task it belongs to. A new option needs a call in this table, with a name and a short
 * letter that no other call uses.
 */
#include "model/environment.hpp"

namespace ridaz {

namespace {

// The option table, in registration order. Allowed values bind only a
// parsed command line; the store itself accepts any value that is set.
void register_options(Configuration& c) {
  // Passed for options that take free text, such as file names or the plan epsilon; options with
  // fixed choices pass their own list instead.
  const std::unordered_set<std::string> any;
  // The range 0..5 stands only in the help text: the call passes a default and a letter but no
  // bounds, so code that reads the level cannot count on this table to keep it in range.
  c.add_integer_option(
      "logging-level",
      "The logging level in the range 0..5 with 0 being no-long and 5 being all log.", "generic", 0,
      'l');
  // Boolean options are registered without a default value. Letters differ by case alone in
  // several pairs, such as `D` here and `d` for ftp-deordering, or `P` for pddl and `p` for
  // showproblem, so check both cases before taking a new one.
  c.add_boolean_option("debug", "Enables debug mode, letting exceptions to propagate to top-level.",
                       "generic", 'D');
  c.add_boolean_option("pddl", "Expect a PDDL specification instead of an ANML one.", "generic",
                       'P');
  // A list option, so more than one transformer can be named, and none is by default. A new
  // transformer must be added to these choices before a parsed command line can name it.
  c.add_vector_string_option(
      "transformer", "The transformer to apply to the input problem.", "generic", {},
      {"flattener", "action-grounder", "full-grounder", "bounder", "empty-conditions-compiler",
       "partial-order-compiler", "temporal-uncertainty-compiler", "intermediate-effects-compiler",
       "usertype-fluents-compiler", "contains-compiler", "set-compiler", "constant-promoter",
       "free-var-params-compiler", "forall-compiler"},
      't');
  c.add_boolean_option("showproblem", "Print the planning problem after transforming it.",
                       "generic", 'p');
  // Goes with the `bounder` choice of the transformer option above.
  c.add_string_option("bounding-problem", "File name of the bounding problem used by the bounder.",
                      "generic", "", any, 'b');
  c.add_boolean_option("disable-prune-actions", "Disable actions pruning in the grounding.",
                       "generic", 'u');
  c.add_string_option("output", "Output file name of the transformed problem.", "transform", "",
                      any, 0);
  c.add_string_option("target", "The target format to which to convert the problem.", "convert-to",
                      "", {"pddl", "ltl", "uppaal", "smv"}, 0);
  c.add_string_option("output-domain", "Output file name of the PDDL domain.", "convert-to", "",
                      any, 0);
  c.add_string_option("output-problem", "Output file name of the PDDL problem.", "convert-to", "",
                      any, 0);
  c.add_string_option("output-model", "Output file name of the UPPAAL, LTL or SMV model.",
                      "convert-to", "", any, 0);
  c.add_string_option("output-query", "Output file name of the UPPAAL query.", "convert-to", "",
                      any, 0);
  c.add_string_option("input-format", "The format of the input trace.", "trace-to-plan", "",
                      {"uppaal", "smv"}, 0);
  c.add_string_option("trace", "The trace to be converted.", "trace-to-plan", "", any, 0);
  c.add_string_option("output-plan", "Output file name of the converted plan.", "trace-to-plan", "",
                      any, 0);
  c.add_string_option("plan", "Name of the file containing the plan to validate.", "validate", "",
                      any, 0);
  c.add_boolean_option("problem-free", "Generate a problem free planner.", "code-generate", 'f');
  // The default is a relative path, so the directory the process runs in decides where the planner
  // is written; the simulator's default below works the same way.
  c.add_string_option("output-planner", "Output file name of the generated planner.",
                      "code-generate", "./gplanner.cxx", any, 0);
  c.add_string_option("output-simulator", "Output file name of the generated simulator.",
                      "code-generate", "./gsimulator.cxx", any, 0);
  // The default must stay one of the listed choices, as `ftp` is here; the same holds for the two
  // heuristic options below.
  c.add_string_option("algorithm", "Name of the algorithm to be used.", "solve", "ftp",
                      {"smt", "smt-incr", "zovezud", "ftp", "rlftp", "iw", "ctp"}, 'a');
  // Kept as text rather than as a float: 0.01 has no exact binary double, while the string can
  // still be read as exactly 1/100.
  c.add_string_option(
      "plan-epsilon",
      "The time quantum used to separate two actions in a partial-order-termoral plan.", "solve",
      "0.01", any, 'e');
  c.add_boolean_option("rational-precision", "Forces the plan timing to have a rational precision.",
                       "solve", 'R');
  c.add_boolean_option("time-triggered", "Forces the produced plan to be a time-triggered plan.",
                       "solve", 'T');
  c.add_boolean_option("mission", "Forces the produced plan to be a mission plan.", "solve", 'M');
  c.add_integer_option("smt-max-horizon", "maximal number of steps in SMT-based planning.", "solve",
                       100, 'H');
  c.add_boolean_option("smt-optimal", "Finds an optimal plan", "solve", 'O');
  c.add_integer_option("smt-optimization-rounds",
                       "Number of optimization steps in SMT-based planning.", "solve", 0, 'o');
  // As with the logging level, the bounds 0 and 1 are told to the user but not passed to the call.
  c.add_float_option("weight", "Weight parameter for weighted A*, between 0 and 1.", "solve", 0.5,
                     'w');
  c.add_string_option("zovezud-heuristic", "Name of the heuristic to be used in zovezud.", "solve",
                      "hmax", {"hadd", "hlandmarks", "hmax", "hff", "blind"}, 'A');
  c.add_boolean_option("zovezud-goals-serialization", "Enables goals serialization in zovezud.",
                       "solve", 'S');
  // Unlike the zovezud heuristic, this is a list, so several can be given at once. Its choices
  // also add hsize, rlvalue and rldistance, and its default is hadd where zovezud has hmax.
  c.add_vector_string_option(
      "ftp-heuristic", "Name of the heuristic to be used in ftp.", "solve", {"hadd"},
      {"hadd", "hlandmarks", "hmax", "hff", "hsize", "blind", "rlvalue", "rldistance"}, 'B');
  c.add_boolean_option("ftp-deordering", "Enables deordering in ftp planner.", "solve", 'd');
  c.add_boolean_option("ftp-deordering-plan", "Enables plan deordering in ftp planner.", "solve",
                       'r');
  c.add_boolean_option("weak-equality", "Enables weak equality in ftp and ctp planner.", "solve",
                       'k');
  c.add_boolean_option("simultaneity",
                       "Prunes simultaneous-requiring paths in ftp and ctp planner.", "solve", 's');
  // The default is negative, so the value has to be read as a signed integer.
  c.add_integer_option("ftp-diamond", "Compresses the search of the ftp planner.", "solve", -1,
                       'j');
  c.add_string_option("rlftp-model", "Name of the file containing the NN to use as heuristic.",
                      "solve", "", any, 'm');
  c.add_float_option("rlftp-gamma", "The gamma value used in RL.", "solve", 0.99, 0);
  c.add_integer_option("rlftp-max-plan-size", "The max plan size value.", "solve", 1200, 0);
  // The flags from here to the makespan one choose what goes into the state vector. The name shows
  // what happens without the flag: a `disable-use` input is in unless the flag is set, a plain
  // `use` input is out until it is. Fluents, actions, constants, goals and tn are thus in by
  // default. The final 0 takes the place of a short letter.
  c.add_boolean_option("rlftp-disable-use-fluents-as-input",
                       "Disables the use of fluents as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-disable-use-actions-as-input",
                       "Disables the use of actions as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-use-is-applicable-as-input",
                       "Enables the use of is applicable actions as input in the state vector.",
                       "solve", 0);
  c.add_boolean_option("rlftp-use-was-applied-as-input",
                       "Enables the use of applied actions as input in the state vector.", "solve",
                       0);
  c.add_boolean_option(
      "rlftp-use-will-be-applicable-as-input",
      "Enables the use of possible applicable actions as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-disable-use-constants-as-input",
                       "Disables the use of constants as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-disable-use-goals-as-input",
                       "Disables the use of goals as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-disable-use-tn-as-input",
                       "Disables the use of tn as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-use-heuristic-as-input",
                       "Enables the use of heuristic as input in the state vector.", "solve", 0);
  c.add_boolean_option("rlftp-use-makespan-as-input",
                       "Enables the use of makespan as input in the state vector.", "solve", 0);
  // The levels 0 to 3 are explained only in the help text, so a new level means changing that text
  // along with the code that reads the value.
  c.add_integer_option("subgoals-reward",
                       "Level of subgoals reward: 0 no reward, 1 once per path, 2 when it is "
                       "achieved, 3 continuous reward.",
                       "solve", 1, 0);
  c.add_boolean_option("disable-shell",
                       "Disables the interactive shell, allowing only the execution of the input "
                       "files.",
                       "repl", 'x');
  // Belongs to the solve group although it follows the repl option: the group comes from the
  // argument, not from the place in the table.
  c.add_boolean_option("iw-disable-tuple-computation-in-initial-states",
                       "Disables the tuple computation in the initial states.", "solve", 'c');
}

}  // namespace

// The model factory comes first and as a shared object, since everything
// made later takes a weak reference to it through get_shared_ptr.
Environment::Environment()
    : model_factory(std::make_shared<model::ModelFactory>(*this)),
      expression_factory(*this),
      type_checker(*this) {
  // The body runs after every member is built, so no member's constructor can read these options
  // yet. Members are built in the order the class declares them, whatever the order of the list
  // above, so moving a declaration can break the rule that the model factory comes first.
  register_options(configuration);
}

// Members go in reverse order: the checker lets go of its types before the
// expression factory frees the nodes, and the model factory goes last, so
// every object released on the way can still deregister itself.
Environment::~Environment() = default;

}  // namespace ridaz
