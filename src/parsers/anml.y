/* Grammar of ANML problem texts. The actions build the raw problem directly
   through the factories; every name is left open for name resolution.

   Lists are right-recursive and built last-first: each rule appends its new
   element at the end of the list of the rest of the text. Node creation
   order is visible (problems keep their expressions by creation), so every
   action makes its nodes in a fixed order.

   Heap values live in the driver's arena (see parse_value_arena.hpp): a rule
   that consumes one takes its content out and releases it. */

%code requires {
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/expressions/node.hpp"
#include "parsers/expr_or_string.hpp"
#include "parsers/parse_value_arena.hpp"
#include "parsers/ridaz_statement_support.hpp"

namespace ridaz {
class AnmlParser;
namespace model {
class ActionImpl;
class ConstantImpl;
class FluentImpl;
class InstanceImpl;
class ParameterImpl;
class TypeBase;
class UnresolvedType;
class UserTypeImpl;
}  // namespace model
}  // namespace ridaz
}

%code provides {
// The scanner of the grammar (anml.l).
int ridaz_anml_parser_lex_init(void** scanner);
void ridaz_anml_parser_set_extra(std::istream* in, void* scanner);
int ridaz_anml_parser_lex(RIDAZ_ANML_PARSER_STYPE* value, RIDAZ_ANML_PARSER_LTYPE* location,
                          void* scanner);
int ridaz_anml_parser_get_lineno(void* scanner);
int ridaz_anml_parser_lex_destroy(void* scanner);
}

%define api.pure full
%define api.prefix {ridaz_anml_parser_}
%locations
%parse-param {void* scanner} {ridaz::AnmlParser* parser}
%lex-param {void* scanner} {ridaz::AnmlParser* parser}
%expect 0

%union {
  ridaz::Held<std::string>* text;
  ridaz::Node* node;
  bool flag;
  ridaz::Held<std::shared_ptr<ridaz::model::TypeBase>>* type;
  ridaz::Held<std::shared_ptr<ridaz::model::UserTypeImpl>>* user_type;
  ridaz::Held<std::vector<std::shared_ptr<ridaz::model::UnresolvedType>>>* bases;
  ridaz::Held<std::vector<ridaz::RidazStatementSupport>>* statements;
  ridaz::Held<ridaz::RidazStatementSupport>* statement;
  ridaz::Held<std::vector<std::shared_ptr<ridaz::model::InstanceImpl>>>* instances;
  ridaz::Held<std::vector<std::string>>* names;
  ridaz::Held<std::shared_ptr<ridaz::model::FluentImpl>>* fluent;
  ridaz::Held<std::shared_ptr<ridaz::model::ConstantImpl>>* constant;
  ridaz::Held<std::vector<ridaz::ExprOrString>>* annotations;
  ridaz::Held<std::shared_ptr<ridaz::model::ActionImpl>>* action;
  ridaz::Held<std::vector<std::shared_ptr<ridaz::model::ParameterImpl>>>* parameters;
  ridaz::Held<std::vector<ridaz::Node*>>* nodes;
}

%code {
#include <algorithm>
#include <utility>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "core/warning_manager.hpp"
#include "parsers/redeclared_type.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "parsers/anml_parser.hpp"
#include "parsers/decimal_number.hpp"

namespace {

using ridaz::AnmlParser;
using ridaz::ExprOrString;
using ridaz::Held;
using ridaz::Node;
using ridaz::RedeclaredType;
using ridaz::RidazStatementSupport;
namespace model = ridaz::model;

using Parameters = std::vector<std::shared_ptr<model::ParameterImpl>>;
using Statements = std::vector<RidazStatementSupport>;
using Annotations = std::vector<ExprOrString>;

// The parser asks for tokens here: texts become values of the driver's arena
// before anything can throw.
int next_token(RIDAZ_ANML_PARSER_STYPE* value, RIDAZ_ANML_PARSER_LTYPE* location, void* scanner,
               AnmlParser* parser) {
  int token = ridaz_anml_parser_lex(value, location, scanner);
  if (token == TK_IDENTIFIER || token == TK_NATURAL || token == TK_RATIONAL ||
      token == TK_STRING) {
    parser->values().adopt(value->text);
  }
  return token;
}

void report_error(RIDAZ_ANML_PARSER_LTYPE*, void*, AnmlParser* parser, const char* message) {
  parser->handle_error(message);
}

// Doubles the parser's stacks in storage the driver owns.
template <class State, class Value, class Location>
void grow_stacks(AnmlParser* parser, const char* message, State** states, long states_bytes,
                 Value** values, long values_bytes, Location** locations, long locations_bytes,
                 long* capacity) {
  if (!parser->stacks().grow(states, static_cast<std::size_t>(states_bytes), values,
                             static_cast<std::size_t>(values_bytes), locations,
                             static_cast<std::size_t>(locations_bytes), capacity)) {
    parser->handle_error(message);
  }
}

template <class T>
T take(AnmlParser* parser, Held<T>* held) {
  return parser->values().take(held);
}

template <class T, class... Args>
Held<T>* hold(AnmlParser* parser, Args&&... args) {
  return parser->values().make<T>(std::forward<Args>(args)...);
}

model::ExpressionFactory& expressions(AnmlParser* parser) {
  return parser->env.expression_factory;
}

model::ModelFactory& models(AnmlParser* parser) { return *parser->env.model_factory; }

// Parameter lists come last-first.
Parameters in_source_order(Parameters parameters) {
  std::reverse(parameters.begin(), parameters.end());
  return parameters;
}

// The expressions of a body's records, in source order.
std::vector<Node*> body_expressions(const Statements& body) {
  std::vector<Node*> result;
  result.reserve(body.size());
  for (auto it = body.rbegin(); it != body.rend(); ++it) {
    if (it->expression != nullptr) result.push_back(it->expression);
  }
  return result;
}

Held<Statements>* append_statement(AnmlParser* parser, Held<Statements>* rest, Node* expression) {
  RidazStatementSupport record;
  record.expression = expression;
  rest->value.push_back(std::move(record));
  (void)parser;
  return rest;
}

Held<std::vector<Node*>>* single_node(AnmlParser* parser, Node* node) {
  Held<std::vector<Node*>>* list = hold<std::vector<Node*>>(parser);
  list->value.push_back(node);
  return list;
}

ExprOrString string_entry(std::string text) {
  ExprOrString entry;
  entry.is_string = true;
  entry.string = std::move(text);
  return entry;
}

ExprOrString expression_entry(Node* expression) {
  ExprOrString entry;
  entry.expression = expression;
  return entry;
}

// The metric annotation statement.
void annotate_problem(AnmlParser* parser, const Annotations& list) {
  if (list.size() < 2 || list.size() > 3 || !list[0].is_string || !list[1].is_string ||
      list[0].string != "metric") {
    parser->env.warning_manager.warn("Unsupported annotation found.");
    return;
  }
  const std::string& kind = list[1].string;
  auto problem = parser->result();
  if (kind == "minimize-makespan") {
    if (list.size() == 2) problem->add_metric(std::make_shared<model::MinimizeMakespan>());
  } else if (kind == "minimize-action-cost") {
    if (list.size() == 3) {
      parser->do_minimize_cost();
      if (list[2].is_string) {
        parser->handle_error(
            "Expected expression as default value for 'minimize-action-cost' metric");
      }
      parser->set_default_cost(list[2].expression);
    }
  } else if (kind == "minimize") {
    if (list.size() == 3) {
      if (list[2].is_string) parser->handle_error("Expected expression as minimization objective");
      problem->add_metric(std::make_shared<model::MinimizeExpressionOnFinalValue>(list[2].expression));
    }
  } else if (kind == "maximize") {
    if (list.size() == 3) {
      if (list[2].is_string) parser->handle_error("Expected expression as maximization objective");
      problem->add_metric(std::make_shared<model::MaximizeExpressionOnFinalValue>(list[2].expression));
    }
  }
}

// The cost annotation of an action.
void annotate_action(AnmlParser* parser, const std::shared_ptr<model::ActionImpl>& action,
                     const Annotations& list) {
  if (list.size() != 2 || !list[0].is_string || list[0].string != "cost") return;
  if (list[1].is_string) parser->handle_error("Expected expression as const of an action in annotation!");
  parser->costs().emplace(action, list[1].expression);
}

std::shared_ptr<model::ActionImpl> make_action(AnmlParser* parser, const std::string& name,
                                               bool is_process, Parameters parameters,
                                               const Statements& body) {
  std::vector<Node*> statements = body_expressions(body);
  auto action = models(parser).make_action(name, {}, is_process,
                                           in_source_order(std::move(parameters)), statements, {});
  for (Node* e : statements) parser->written_order().add(action.get(), e);
  return action;
}

// A statement of the problem itself, in the order written.
void add_statement(AnmlParser* parser, Node* statement) {
  auto problem = parser->result();
  problem->add_expression(statement);
  parser->written_order().add(problem.get(), statement);
}

// A statement is made: it takes its place in the order written.
Node* statement_made(AnmlParser* parser, Node* statement) {
  parser->written_order().made(statement);
  return statement;
}

void add_statements(AnmlParser* parser, const std::vector<Node*>& statements) {
  for (Node* e : statements) add_statement(parser, e);
}

// Whether this reading updates in place a type declared among `members`:
// the enclosing type then changes too, and is updated in place with it.
bool updates_nested_in_place(AnmlParser* parser, const Statements& members) {
  for (const auto& m : members) {
    if (m.user_type && parser->declared_types().is_in_place(*m.user_type)) return true;
  }
  return false;
}

// Gives `type` the members and bases of its declaration; `members` are in
// the order the body rule gathers them, last first.
void declare(AnmlParser* parser, model::UserTypeImpl& type,
             const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
             const Statements& members) {
  try {
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      if (it->action) type.add_action(it->action);
      if (it->user_type) type.add_user_type(it->user_type);
      if (it->fluent) type.add_fluent(it->fluent);
      if (it->constant) type.add_constant(it->constant);
    }
  } catch (const ridaz::RedefinitionError& clash) {
    // The scope's own text names only the member: say why the type still
    // has it, since in a new environment the same text reads.
    if (!parser->declared_types().is_in_place(type)) throw;
    ridaz::RedefinitionError error("Type '");
    error << type.name
          << "' is still held outside this environment's problems (by a handle, a plan or a "
             "planner), so a declaration adds its members to it in place, and this one cannot: "
          << clash.message().substr(clash.kind().size() + 2);
    throw error;
  }
  // The inheritance list is gathered last first.
  for (auto it = bases.rbegin(); it != bases.rend(); ++it) type.add_base_type(*it);
}

// A settled type that something outside the environment holds (a caller's
// handle, a planner) and no problem does, declared again: a member declared
// as the type holds it stays as it is; an action that names what lies
// outside the type (the declarations of the problem that declared it,
// released since) gives way to this declaration's, which this reading binds
// to its own declarations; what the type lacks is added beside what it
// holds. A declaration that gives it nothing leaves it as it is.
std::shared_ptr<model::UserTypeImpl> update_held_type(
    AnmlParser* parser, std::shared_ptr<model::UserTypeImpl> type,
    const std::vector<std::shared_ptr<model::UnresolvedType>>& bases, const Statements& members) {
  Statements added;
  std::vector<std::shared_ptr<model::ActionImpl>> rebound;
  for (const auto& m : members) {
    switch (RedeclaredType::meet(parser->env, *type, m)) {
      case RedeclaredType::Meeting::kHeld:
        break;
      case RedeclaredType::Meeting::kRebound:
        rebound.push_back(m.action);
        break;
      case RedeclaredType::Meeting::kNew:
      case RedeclaredType::Meeting::kOther:  // the scope refuses it
        added.push_back(m);
        break;
    }
  }
  std::vector<std::shared_ptr<model::UnresolvedType>> new_bases;
  for (const auto& b : bases) {
    if (!RedeclaredType::has_base(*type, *b)) new_bases.push_back(b);
  }
  if (added.empty() && rebound.empty() && new_bases.empty() &&
      !updates_nested_in_place(parser, members)) {
    return type;
  }
  parser->declared_types().note_in_place(type);
  for (auto& action : rebound) type->resolve_action(std::move(action));
  declare(parser, *type, new_bases, added);
  return type;
}

// The user type of one declaration, with its members in source order.
std::shared_ptr<model::UserTypeImpl> ridaz_anml_parser_user_type(
    AnmlParser* parser, const std::string& name,
    const std::vector<std::shared_ptr<model::UnresolvedType>>& bases, const Statements& members) {
  ridaz::Environment& env = parser->env;
  std::shared_ptr<model::UserTypeImpl> type = env.model_factory->make_user_type(name);
  // A type someone else holds is the live type of an earlier reading (a new
  // one has no other owner). While another problem holds it, that problem
  // uses its members: the same declaration is that type as it is, another
  // one is refused. While only something else outside the environment holds
  // it (a caller's handle, a planner), the declaration updates it in place.
  // Once nothing does, what it holds is reachable only through it and gives
  // way to this declaration. (A type this reading declared already meets the
  // scope's own refusal of a second declaration below.)
  if (type.use_count() > 1) {
    if (RedeclaredType::is_held(env, *type, parser->result().get())) {
      if (RedeclaredType::is_settled(*type)) {
        RedeclaredType::check_same(env, *type, bases, members);
        return type;
      }
      if (!RedeclaredType::is_declared(*type)) RedeclaredType::check_empty(*type, bases, members);
    } else if (RedeclaredType::is_settled(*type)) {
      // The first time a reading meets a type, `type` is its one reference
      // to it: its placeholders are other objects.
      if (env.model_factory->is_held_outside(*type, 1)) {
        return update_held_type(parser, std::move(type), bases, members);
      }
      type->clear_declarations();
    }
  }
  if (!RedeclaredType::is_declared(*type)) parser->declared_types().note(type);
  declare(parser, *type, bases, members);
  return type;
}

Held<RidazStatementSupport>* member_record(AnmlParser* parser) {
  return hold<RidazStatementSupport>(parser);
}

}  // namespace

#undef yylex
#define yylex next_token
#undef yyerror
#define yyerror report_error
#define yyoverflow(message, states, states_bytes, values, values_bytes, locations,      \
                   locations_bytes, capacity)                                         \
  grow_stacks(parser, message, states, states_bytes, values, values_bytes, locations, \
              locations_bytes, capacity)

#define EF expressions(parser)
#define MF models(parser)
}

%token TK_EOF 258
%token <text> TK_IDENTIFIER 259
%token <text> TK_NATURAL 260
%token <text> TK_RATIONAL 261
%token <text> TK_STRING 262
%token TK_L_BRACE 263
%token TK_R_BRACE 264
%token TK_L_BRACKET 265
%token TK_R_BRACKET 266
%token TK_L_PARENTHESIS 267
%token TK_R_PARENTHESIS 268
%token TK_ACTION 269
%token TK_PROCESS 270
%token TK_TYPE 271
%token TK_INSTANCE 272
%token TK_GOAL 273
%token TK_CONTAINS 274
%token TK_ASSIGN 275
%token TK_INCREASE 276
%token TK_DECREASE 277
%token TK_IN_ASSIGN 278
%token TK_COMMA 279
%token TK_SEMI 280
%token TK_DOT 281
%token TK_COLON 282
%token TK_FORALL 283
%token TK_ANNOTATION 284
%token TK_SET 285
%token TK_BOOLEAN 286
%token TK_INTEGER 287
%token TK_FLOAT 288
%token TK_FLUENT 289
%token TK_CONSTANT 290
%token TK_WITH 291
%token TK_SQRT 292
%token TK_MINUS 293
%token TK_PLUS 294
%token TK_TIMES 295
%token TK_DIV 296
%token TK_IN 297
%token TK_SUBSET 298
%token TK_UNION 299
%token TK_INTERSECTION 300
%token TK_DIFFERENCE 301
%token TK_ALL 302
%token TK_START 303
%token TK_END 304
%token TK_DURATION 305
%token TK_TIME 306
%token TK_AND 307
%token TK_OR 308
%token TK_XOR 309
%token TK_NOT 310
%token TK_IMPLIES 311
%token TK_FALSE 312
%token TK_TRUE 313
%token TK_LE 314
%token TK_GE 315
%token TK_GT 316
%token TK_LT 317
%token TK_EQUALS 318
%token TK_NOT_EQUALS 319

%type <user_type> type_decl
%type <bases> opt_inheritance_list
%type <statements> class_body action_body
%type <statement> class_stmt
%type <instances> instance_decl
%type <names> identifier_list
%type <fluent> fluent_decl
%type <constant> constant_decl
%type <annotations> annotation_list
%type <type> type_ref primitive_type
%type <node> integer_const float_const
%type <flag> boolean_const
%type <action> action_decl
%type <parameters> parameter_list
%type <nodes> expression_list expression_block_body expression_block
%type <node> timed_expression interval temporal_expression assignment_expression
%type <node> in_assignment_expression forall_expression fluent_ref expression
%type <node> boolean_expression xor_expression or_expression and_expression
%type <node> batom_expression arithmetic_expression times_expression
%type <node> arithmetic_atom_expression

%start anml_body

%%

anml_body
  : anml_stmt TK_SEMI anml_body
  | %empty
  ;

anml_stmt
  : type_decl { parser->result()->add_user_type(take(parser, $1)); }
  | fluent_decl { parser->result()->add_fluent(take(parser, $1)); }
  | fluent_decl TK_ASSIGN expression {
      auto fluent = take(parser, $1);
      auto problem = parser->result();
      problem->add_fluent(fluent);
      Node* name = EF.make_unresolved_symbol(fluent->name(), {});
      Node* effect = EF.make_assign(name, $3);
      Node* start = EF.make_point_interval(EF.make_start_anchor());
      add_statement(parser, statement_made(parser, EF.make_temporal_expression(start, effect)));
    }
  | constant_decl { parser->result()->add_constant(take(parser, $1)); }
  | constant_decl TK_ASSIGN expression {
      auto constant = take(parser, $1);
      auto problem = parser->result();
      problem->add_constant(constant);
      Node* name = EF.make_unresolved_symbol(constant->name(), {});
      add_statement(parser, statement_made(parser, EF.make_assign(name, $3)));
    }
  | action_decl { parser->result()->add_action(take(parser, $1)); }
  | timed_expression { add_statement(parser, $1); }
  | expression_block { add_statements(parser, take(parser, $1)); }
  | instance_decl {
      auto instances = take(parser, $1);
      auto problem = parser->result();
      for (const auto& instance : instances) problem->add_instance(instance);
    }
  | goal_decl
  | TK_ANNOTATION TK_L_PARENTHESIS annotation_list TK_R_PARENTHESIS {
      annotate_problem(parser, take(parser, $3));
    }
  ;

goal_decl
  : TK_GOAL timed_expression { add_statement(parser, $2); }
  | TK_GOAL expression_block { add_statements(parser, take(parser, $2)); }
  | TK_GOAL TK_L_BRACE goal_body TK_R_BRACE
  ;

goal_body
  : expression_block TK_SEMI goal_body { add_statements(parser, take(parser, $1)); }
  | timed_expression TK_SEMI goal_body { add_statement(parser, $1); }
  | expression_block TK_SEMI { add_statements(parser, take(parser, $1)); }
  | timed_expression TK_SEMI { add_statement(parser, $1); }
  ;

action_body
  : expression_block TK_SEMI action_body {
      auto block = take(parser, $1);
      $$ = $3;
      for (Node* e : block) append_statement(parser, $$, e);
    }
  | timed_expression TK_SEMI action_body { $$ = append_statement(parser, $3, $1); }
  | in_assignment_expression TK_SEMI action_body { $$ = append_statement(parser, $3, $1); }
  | %empty { $$ = hold<Statements>(parser); }
  ;

class_body
  : class_stmt TK_SEMI class_body {
      $$ = $3;
      $$->value.push_back(take(parser, $1));
    }
  | %empty { $$ = hold<Statements>(parser); }
  ;

class_stmt
  : type_decl { $$ = member_record(parser); $$->value.user_type = take(parser, $1); }
  | fluent_decl { $$ = member_record(parser); $$->value.fluent = take(parser, $1); }
  | constant_decl { $$ = member_record(parser); $$->value.constant = take(parser, $1); }
  | action_decl { $$ = member_record(parser); $$->value.action = take(parser, $1); }
  ;

type_decl
  : TK_TYPE TK_IDENTIFIER opt_inheritance_list {
      auto name = take(parser, $2);
      auto bases = take(parser, $3);
      $$ = hold<std::shared_ptr<model::UserTypeImpl>>(
          parser, ridaz_anml_parser_user_type(parser, name, bases, Statements()));
    }
  | TK_TYPE TK_IDENTIFIER opt_inheritance_list TK_WITH TK_L_BRACE class_body TK_R_BRACE {
      auto name = take(parser, $2);
      auto bases = take(parser, $3);
      auto members = take(parser, $6);
      $$ = hold<std::shared_ptr<model::UserTypeImpl>>(
          parser, ridaz_anml_parser_user_type(parser, name, bases, members));
    }
  ;

opt_inheritance_list
  : TK_LT TK_IDENTIFIER opt_inheritance_list {
      auto name = take(parser, $2);
      $$ = $3;
      $$->value.push_back(MF.make_unresolved_type(name));
    }
  | %empty { $$ = hold<std::vector<std::shared_ptr<model::UnresolvedType>>>(parser); }
  ;

instance_decl
  : TK_INSTANCE type_ref identifier_list {
      auto type = take(parser, $2);
      auto names = take(parser, $3);
      // Only a type written by name can be the type of an instance.
      auto user_type = std::dynamic_pointer_cast<model::UserTypeImpl>(type);
      if (!user_type) {
        parser->handle_error("Instance declared with the non-user type '" +
                             type->reference_name() + "'");
      }
      $$ = hold<std::vector<std::shared_ptr<model::InstanceImpl>>>(parser);
      for (const std::string& name : names) {
        $$->value.push_back(MF.make_instance(name, user_type));
      }
    }
  ;

identifier_list
  : TK_IDENTIFIER {
      $$ = hold<std::vector<std::string>>(parser);
      $$->value.push_back(take(parser, $1));
    }
  | TK_IDENTIFIER TK_COMMA identifier_list {
      $$ = $3;
      $$->value.push_back(take(parser, $1));
    }
  ;

fluent_decl
  : TK_FLUENT type_ref TK_IDENTIFIER {
      auto type = take(parser, $2);
      auto name = take(parser, $3);
      $$ = hold<std::shared_ptr<model::FluentImpl>>(parser, MF.make_fluent(name, type, {}, {}));
    }
  | TK_FLUENT type_ref TK_IDENTIFIER TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS {
      auto type = take(parser, $2);
      auto name = take(parser, $3);
      auto parameters = in_source_order(take(parser, $5));
      $$ = hold<std::shared_ptr<model::FluentImpl>>(parser,
                                                    MF.make_fluent(name, type, {}, parameters));
    }
  ;

constant_decl
  : TK_CONSTANT type_ref TK_IDENTIFIER {
      auto type = take(parser, $2);
      auto name = take(parser, $3);
      $$ = hold<std::shared_ptr<model::ConstantImpl>>(parser,
                                                      MF.make_constant(name, type, {}, {}, {}));
    }
  | TK_CONSTANT type_ref TK_IDENTIFIER TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS {
      auto type = take(parser, $2);
      auto name = take(parser, $3);
      auto parameters = in_source_order(take(parser, $5));
      $$ = hold<std::shared_ptr<model::ConstantImpl>>(
          parser, MF.make_constant(name, type, {}, parameters, {}));
    }
  ;

annotation_list
  : TK_STRING {
      $$ = hold<Annotations>(parser);
      $$->value.push_back(string_entry(take(parser, $1)));
    }
  | expression {
      $$ = hold<Annotations>(parser);
      $$->value.push_back(expression_entry($1));
    }
  | annotation_list TK_COMMA TK_STRING {
      $$ = $1;
      $$->value.push_back(string_entry(take(parser, $3)));
    }
  | annotation_list TK_COMMA expression {
      $$ = $1;
      $$->value.push_back(expression_entry($3));
    }
  ;

type_ref
  : primitive_type { $$ = $1; }
  | TK_SET TK_L_PARENTHESIS type_ref TK_R_PARENTHESIS {
      $$ = $3;
      $$->value = MF.make_set_type($$->value);
    }
  | TK_IDENTIFIER {
      auto name = take(parser, $1);
      $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_unresolved_type(name));
    }
  ;

primitive_type
  : TK_BOOLEAN { $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_boolean_type()); }
  | TK_INTEGER { $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_integer_type()); }
  | TK_INTEGER TK_L_BRACKET integer_const TK_COMMA integer_const TK_R_BRACKET {
      ridaz::integer lower = EF.get_integer_constant($3);
      ridaz::integer upper = EF.get_integer_constant($5);
      $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_integer_type(lower, upper));
    }
  | TK_FLOAT { $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_rational_type()); }
  | TK_FLOAT TK_L_BRACKET float_const TK_COMMA float_const TK_R_BRACKET {
      ridaz::rational lower = EF.get_rational_constant($3);
      ridaz::rational upper = EF.get_rational_constant($5);
      $$ = hold<std::shared_ptr<model::TypeBase>>(parser, MF.make_rational_type(lower, upper));
    }
  ;

integer_const
  : TK_NATURAL { $$ = EF.make_integer_constant(ridaz::decimal_integer(take(parser, $1))); }
  | TK_MINUS TK_NATURAL {
      $$ = EF.make_integer_constant(ridaz::decimal_integer(take(parser, $2)) * ridaz::integer(-1));
    }
  ;

float_const
  : integer_const { $$ = $1; }
  | TK_RATIONAL { $$ = EF.make_rational_constant(ridaz::decimal_rational(take(parser, $1))); }
  | TK_MINUS TK_RATIONAL {
      $$ = EF.make_rational_constant(ridaz::decimal_rational(take(parser, $2)) *
                                     ridaz::rational(-1));
    }
  ;

boolean_const
  : TK_TRUE { $$ = true; }
  | TK_FALSE { $$ = false; }
  ;

action_decl
  : TK_ACTION TK_IDENTIFIER TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS
    TK_L_BRACE action_body TK_R_BRACE {
      auto name = take(parser, $2);
      auto parameters = take(parser, $4);
      auto body = take(parser, $7);
      $$ = hold<std::shared_ptr<model::ActionImpl>>(
          parser, make_action(parser, name, false, std::move(parameters), body));
    }
  | TK_ACTION TK_IDENTIFIER TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS
    TK_ANNOTATION TK_L_PARENTHESIS annotation_list TK_R_PARENTHESIS
    TK_L_BRACE action_body TK_R_BRACE {
      auto name = take(parser, $2);
      auto parameters = take(parser, $4);
      auto body = take(parser, $11);
      $$ = hold<std::shared_ptr<model::ActionImpl>>(
          parser, make_action(parser, name, false, std::move(parameters), body));
      annotate_action(parser, $$->value, take(parser, $8));
    }
  | TK_PROCESS TK_IDENTIFIER TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS
    TK_L_BRACE action_body TK_R_BRACE {
      auto name = take(parser, $2);
      auto parameters = take(parser, $4);
      auto body = take(parser, $7);
      $$ = hold<std::shared_ptr<model::ActionImpl>>(
          parser, make_action(parser, name, true, std::move(parameters), body));
    }
  ;

parameter_list
  : type_ref TK_IDENTIFIER {
      auto type = take(parser, $1);
      auto name = take(parser, $2);
      $$ = hold<Parameters>(parser);
      $$->value.push_back(std::make_shared<model::ParameterImpl>(name, type));
    }
  | type_ref TK_IDENTIFIER TK_COMMA parameter_list {
      auto type = take(parser, $1);
      auto name = take(parser, $2);
      $$ = $4;
      $$->value.push_back(std::make_shared<model::ParameterImpl>(name, type));
    }
  | %empty { $$ = hold<Parameters>(parser); }
  ;

expression_list
  : boolean_expression { $$ = single_node(parser, $1); }
  | TK_TIMES { $$ = single_node(parser, EF.make_unresolved_symbol("*", {})); }
  | boolean_expression TK_COMMA expression_list {
      $$ = $3;
      $$->value.push_back($1);
    }
  ;

expression_block_body
  : expression TK_SEMI { $$ = single_node(parser, $1); }
  | expression TK_SEMI expression_block_body {
      $$ = $3;
      $$->value.push_back($1);
    }
  ;

expression_block
  : interval TK_L_BRACE expression_block_body TK_R_BRACE {
      auto body = take(parser, $3);
      $$ = hold<std::vector<Node*>>(parser);
      $$->value.reserve(body.size());
      for (Node* e : body) {
        $$->value.push_back(statement_made(parser, EF.make_temporal_expression($1, e)));
      }
    }
  ;

timed_expression
  : interval expression { $$ = statement_made(parser, EF.make_temporal_expression($1, $2)); }
  | expression { $$ = statement_made(parser, $1); }
  ;

interval
  : TK_L_BRACKET temporal_expression TK_COMMA temporal_expression TK_R_BRACKET {
      $$ = EF.make_closed_interval($2, $4);
    }
  | TK_L_BRACKET temporal_expression TK_COMMA temporal_expression TK_R_PARENTHESIS {
      $$ = EF.make_right_open_interval($2, $4);
    }
  | TK_L_PARENTHESIS temporal_expression TK_COMMA temporal_expression TK_R_BRACKET {
      $$ = EF.make_left_open_interval($2, $4);
    }
  | TK_L_PARENTHESIS temporal_expression TK_COMMA temporal_expression TK_R_PARENTHESIS {
      $$ = EF.make_open_interval($2, $4);
    }
  | TK_L_BRACKET TK_ALL TK_R_BRACKET {
      Node* end = EF.make_end_anchor();
      Node* start = EF.make_start_anchor();
      $$ = EF.make_closed_interval(start, end);
    }
  | TK_L_PARENTHESIS TK_ALL TK_R_PARENTHESIS {
      Node* end = EF.make_end_anchor();
      Node* start = EF.make_start_anchor();
      $$ = EF.make_open_interval(start, end);
    }
  | TK_L_BRACKET temporal_expression TK_R_BRACKET { $$ = EF.make_point_interval($2); }
  | interval TK_CONTAINS { $$ = EF.make_contains($1, nullptr, ""); }
  | interval TK_CONTAINS TK_L_BRACKET arithmetic_expression TK_R_BRACKET {
      $$ = EF.make_contains($1, $4, "");
    }
  | interval TK_IDENTIFIER TK_COLON {
      auto label = take(parser, $2);
      // A label names a contains; on any other interval there is nothing to
      // carry it.
      if (!EF.is_contains($1)) {
        parser->handle_error("Label '" + label + "' on an interval that is not a contains");
      }
      Node* duration = $1->num_children > 1 ? $1->child(1) : nullptr;
      $$ = EF.make_contains($1->child(0), duration, label);
    }
  ;

temporal_expression
  : arithmetic_expression { $$ = $1; }
  ;

assignment_expression
  : fluent_ref TK_ASSIGN expression { $$ = EF.make_assign($1, $3); }
  | fluent_ref TK_INCREASE expression { $$ = EF.make_increase($1, $3); }
  | fluent_ref TK_DECREASE expression { $$ = EF.make_decrease($1, $3); }
  | TK_DURATION TK_ASSIGN arithmetic_expression {
      Node* duration = EF.make_duration_anchor();
      $$ = EF.make_assign(duration, $3);
    }
  ;

in_assignment_expression
  : TK_DURATION TK_IN_ASSIGN TK_L_BRACKET temporal_expression TK_COMMA temporal_expression
    TK_R_BRACKET {
      Node* bounds = EF.make_closed_interval($4, $6);
      Node* duration = EF.make_duration_anchor();
      $$ = statement_made(parser, EF.make_in_assign(duration, bounds));
    }
  ;

forall_expression
  : TK_FORALL TK_L_PARENTHESIS parameter_list TK_R_PARENTHESIS
    TK_L_BRACE action_body TK_R_BRACE {
      auto parameters = in_source_order(take(parser, $3));
      auto body = take(parser, $6);
      $$ = EF.make_forall(parameters, body_expressions(body));
    }
  ;

fluent_ref
  : TK_IDENTIFIER { $$ = EF.make_unresolved_symbol(take(parser, $1), {}); }
  | fluent_ref TK_DOT TK_IDENTIFIER {
      Node* member = EF.make_unresolved_symbol(take(parser, $3), {});
      $$ = EF.make_scoping($1, member);
    }
  | TK_IDENTIFIER TK_L_PARENTHESIS expression_list TK_R_PARENTHESIS {
      auto arguments = take(parser, $3);
      std::reverse(arguments.begin(), arguments.end());
      $$ = EF.make_unresolved_symbol(take(parser, $1), arguments);
    }
  | fluent_ref TK_DOT TK_IDENTIFIER TK_L_PARENTHESIS expression_list TK_R_PARENTHESIS {
      auto arguments = take(parser, $5);
      std::reverse(arguments.begin(), arguments.end());
      Node* member = EF.make_unresolved_symbol(take(parser, $3), arguments);
      $$ = EF.make_scoping($1, member);
    }
  | TK_START TK_L_PARENTHESIS TK_IDENTIFIER TK_R_PARENTHESIS {
      $$ = EF.make_label_reference(take(parser, $3));
    }
  ;

expression
  : boolean_expression { $$ = $1; }
  | assignment_expression { $$ = $1; }
  | forall_expression { $$ = $1; }
  ;

boolean_expression
  : xor_expression TK_IMPLIES boolean_expression { $$ = EF.make_imply($1, $3); }
  | xor_expression { $$ = $1; }
  ;

xor_expression
  : or_expression TK_XOR xor_expression {
      Node* both = EF.make_and($1, $3);
      Node* not_both = EF.make_not(both);
      Node* either = EF.make_or($1, $3);
      $$ = EF.make_and(either, not_both);
    }
  | or_expression { $$ = $1; }
  ;

or_expression
  : and_expression TK_OR or_expression { $$ = EF.make_or($1, $3); }
  | and_expression { $$ = $1; }
  ;

and_expression
  : batom_expression TK_AND and_expression { $$ = EF.make_and($1, $3); }
  | batom_expression { $$ = $1; }
  ;

batom_expression
  : TK_NOT batom_expression { $$ = EF.make_not($2); }
  | arithmetic_expression TK_LT arithmetic_expression { $$ = EF.make_lt($1, $3); }
  | arithmetic_expression TK_LE arithmetic_expression { $$ = EF.make_le($1, $3); }
  | arithmetic_expression TK_GT arithmetic_expression { $$ = EF.make_gt($1, $3); }
  | arithmetic_expression TK_GE arithmetic_expression { $$ = EF.make_ge($1, $3); }
  | arithmetic_expression TK_EQUALS arithmetic_expression { $$ = EF.make_equals($1, $3); }
  | arithmetic_expression TK_NOT_EQUALS arithmetic_expression {
      $$ = EF.make_not(EF.make_equals($1, $3));
    }
  | arithmetic_expression TK_IN arithmetic_expression { $$ = EF.make_in($1, $3); }
  | arithmetic_expression TK_SUBSET arithmetic_expression { $$ = EF.make_subset($1, $3); }
  | arithmetic_expression TK_UNION arithmetic_expression { $$ = EF.make_union($1, $3); }
  | arithmetic_expression TK_INTERSECTION arithmetic_expression {
      $$ = EF.make_intersection($1, $3);
    }
  | arithmetic_expression TK_DIFFERENCE arithmetic_expression {
      $$ = EF.make_difference($1, $3);
    }
  | arithmetic_expression { $$ = $1; }
  ;

/* The binary operators are right-recursive, so subtraction and division
   group to the right: 10 - 3 - 2 is 10 - (3 - 2), and 8 / 4 / 2 is
   8 / (4 / 2). This is the language as defined, not an accident. */
arithmetic_expression
  : times_expression TK_PLUS arithmetic_expression { $$ = EF.make_plus($1, $3); }
  | times_expression TK_MINUS arithmetic_expression { $$ = EF.make_minus($1, $3); }
  | times_expression { $$ = $1; }
  ;

times_expression
  : arithmetic_atom_expression TK_TIMES times_expression { $$ = EF.make_times($1, $3); }
  | arithmetic_atom_expression TK_DIV times_expression {
      // The simplifier, which later folds constant arithmetic, cannot divide
      // by zero; the text is refused here, where its line is known.
      parser->check_divisor($3);
      $$ = EF.make_div($1, $3);
    }
  | arithmetic_atom_expression { $$ = $1; }
  ;

arithmetic_atom_expression
  : float_const { $$ = $1; }
  | boolean_const { $$ = EF.make_boolean_constant($1); }
  | fluent_ref { $$ = $1; }
  | TK_MINUS fluent_ref { $$ = EF.make_unary_minus($2); }
  | TK_START { $$ = EF.make_start_anchor(); }
  | TK_END { $$ = EF.make_end_anchor(); }
  | TK_DURATION { $$ = EF.make_duration_anchor(); }
  | TK_TIME { $$ = EF.make_time_anchor(); }
  | TK_L_PARENTHESIS expression TK_R_PARENTHESIS { $$ = $2; }
  | TK_L_BRACE expression_list TK_R_BRACE {
      auto elements = take(parser, $2);
      std::reverse(elements.begin(), elements.end());
      $$ = EF.make_set_constant(elements);
    }
  | TK_L_BRACE TK_R_BRACE { $$ = EF.make_set_constant({}); }
  | TK_SQRT TK_L_PARENTHESIS arithmetic_expression TK_COMMA arithmetic_expression
    TK_R_PARENTHESIS {
      $$ = EF.make_sqrt($3, $5);
    }
  ;

%%
