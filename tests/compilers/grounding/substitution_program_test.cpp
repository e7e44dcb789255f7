#include "compilers/grounding/substitution_program.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/borrowed_map_substituter.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/model_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

// One lifted expression over two door parameters, built alike in any
// environment: a shared sub-expression, a sum of three terms that is
// rebuilt into a chain even without parameters, applications with and
// without parameters, and a parameter under a quantifier's variable.
struct Doors {
  explicit Doors(Environment& env) : f(env.expression_factory) {
    ModelFactory& mf = *env.model_factory;
    door = mf.make_user_type("door");
    instances = {mf.make_instance("d1", door), mf.make_instance("d2", door)};
    d1 = f.make_instance_reference(instances[0]);
    d2 = f.make_instance_reference(instances[1]);
    p = std::make_shared<ParameterImpl>("p", door);
    q = std::make_shared<ParameterImpl>("q", door);
    v = std::make_shared<ParameterImpl>("v", door);
    open = mf.make_fluent("open", mf.make_boolean_type(), {},
                          {std::make_shared<ParameterImpl>("d", door)});
    count = mf.make_fluent("count", mf.make_integer_type(integer(0), integer(9)), {},
                           {std::make_shared<ParameterImpl>("d", door)});
    p_ref = f.make_parameter_reference(p);
    q_ref = f.make_parameter_reference(q);
    Node* open_p = f.make_fluent_reference(open, {p_ref});
    Node* sum = f.make_plus({f.make_integer_constant(integer(1)),
                             f.make_integer_constant(integer(2)),
                             f.make_fluent_reference(count, {d1})});
    lifted = f.make_and(
        {open_p, f.make_not(f.make_fluent_reference(open, {q_ref})),
         f.make_equals(f.make_fluent_reference(count, {p_ref}), sum),
         f.make_forall({v}, {f.make_or({f.make_not(open_p),
                                        f.make_equals(f.make_parameter_reference(v), q_ref)})}),
         f.make_assign(f.make_fluent_reference(count, {q_ref}), sum)});
  }

  ExpressionFactory& f;
  // The declarations the nodes refer to, held for as long as the nodes.
  std::shared_ptr<UserTypeImpl> door;
  std::vector<std::shared_ptr<InstanceImpl>> instances;
  std::shared_ptr<ParameterImpl> p, q, v;
  std::shared_ptr<FluentImpl> open, count;
  Node* d1;
  Node* d2;
  Node* p_ref;
  Node* q_ref;
  Node* lifted;
};

// The substituter borrows its maps: they must outlive it, and a temporary
// is refused where it is written.
const std::unordered_map<Node*, Node*> kNone;
using NodeMap = std::unordered_map<Node*, Node*>;
static_assert(!std::is_constructible_v<BorrowedMapSubstituter, Environment&, NodeMap&&,
                                       const NodeMap&>);
static_assert(!std::is_constructible_v<BorrowedMapSubstituter, Environment&, const NodeMap&,
                                       NodeMap&&>);
static_assert(std::is_constructible_v<BorrowedMapSubstituter, Environment&, const NodeMap&,
                                      const NodeMap&>);

std::string text(Node* n) {
  std::ostringstream os;
  os << print_expression{n};
  return os.str();
}

// Every node of `root` with its id, children first: equal lists mean the
// same nodes, made in the same order relative to the rest.
void collect(Node* root, std::unordered_set<Node*>& seen,
             std::vector<std::pair<std::uint64_t, std::string>>& out) {
  if (!seen.insert(root).second) return;
  for (Node* child : root->children()) collect(child, seen, out);
  out.emplace_back(std::uint64_t{root->id}, text(root));
}

// Runs over several combinations (one repeated, and the parameter-free
// parts reused after the first) give the substituter's nodes, with the
// same ids, so the program makes new nodes exactly where it does.
TEST(SubstitutionProgramTest, MakesTheSubstitutersNodesInItsOrder) {
  Environment plain_env;
  Environment program_env;
  Doors plain(plain_env);
  Doors programmed(program_env);
  SubstitutionProgram program(program_env, programmed.lifted, {programmed.p_ref,
                                                              programmed.q_ref});
  const std::vector<std::pair<int, int>> combinations = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (const auto& combination : combinations) {
    auto value = [](const Doors& d, int i) { return i == 0 ? d.d1 : d.d2; };
    std::unordered_map<Node*, Node*> binding = {{plain.p_ref, value(plain, combination.first)},
                                                {plain.q_ref, value(plain, combination.second)}};
    BorrowedMapSubstituter bind(plain_env, binding, kNone);
    Node* expected = bind(plain.lifted);
    Node* got = program.run({value(programmed, combination.first),
                             value(programmed, combination.second)});
    std::unordered_set<Node*> seen_expected;
    std::unordered_set<Node*> seen_got;
    std::vector<std::pair<std::uint64_t, std::string>> expected_nodes;
    std::vector<std::pair<std::uint64_t, std::string>> got_nodes;
    collect(expected, seen_expected, expected_nodes);
    collect(got, seen_got, got_nodes);
    EXPECT_EQ(got_nodes, expected_nodes) << combination.first << combination.second;
    EXPECT_NE(text(got).find(combination.second == 0 ? "(not open(d1))" : "(not open(d2))"),
              std::string::npos)
        << text(got);
  }
  // The quantifier's own variable and the sum of constants hold no parameter.
  EXPECT_LT(program.varying(), program.size());
  EXPECT_GT(program.varying(), 0u);
}

TEST(SubstitutionProgramTest, AnExpressionWithoutParametersComesBackAsTheSubstituterGivesIt) {
  Environment env;
  Doors doors(env);
  Node* sum = doors.lifted->child(2)->child(1);
  SubstitutionProgram program(env, sum, {doors.p_ref});
  BorrowedMapSubstituter bind(env, kNone, kNone);
  Node* chain = bind(sum);
  EXPECT_NE(chain, sum);  // three terms become a chain of two sums
  EXPECT_EQ(program.run({doors.d1}), chain);
  EXPECT_EQ(program.run({doors.d2}), chain);
  EXPECT_EQ(program.varying(), 0u);
}

TEST(SubstitutionProgramTest, ANullNodeIsRefused) {
  Environment env;
  Doors doors(env);
  SubstitutionProgram program(env, nullptr, {doors.p_ref});
  EXPECT_THROW(program.run({doors.d1}), InvalidParameterError);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
