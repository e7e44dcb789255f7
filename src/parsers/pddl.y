/* Grammar of the durative-action subset of PDDL 2.1, with uncontrollable
   durative actions. Domains and problems, in any number and order, fill the
   one problem of the driver; every name is left open for name resolution.

   Keywords (at, and, either, ...) are tokens of their own, so they cannot
   name a predicate, function, type or object.

   Lists are right-recursive and built last-first: each rule appends its new
   element at the end of the list of the rest. Heap values live in the
   driver's arena (see parse_value_arena.hpp): a rule that consumes one takes
   its content out and releases it. */

%code requires {
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/expressions/node.hpp"
#include "parsers/parse_value_arena.hpp"
#include "parsers/pddl_typed_string.hpp"

namespace ridaz {
class PddlParser;

// One entry of an initial state: written with "at" and a time, or not.
struct PddlInitEntry {
  Node* expression;
  bool timed;
};

namespace model {
class ParameterImpl;
class UnresolvedType;
}  // namespace model
}  // namespace ridaz
}

%code provides {
// The scanner of the grammar (pddl.l).
int ridaz_pddl_parser_lex_init(void** scanner);
void ridaz_pddl_parser_set_extra(std::istream* in, void* scanner);
int ridaz_pddl_parser_lex(RIDAZ_PDDL_PARSER_STYPE* value, RIDAZ_PDDL_PARSER_LTYPE* location,
                          void* scanner);
int ridaz_pddl_parser_get_lineno(void* scanner);
int ridaz_pddl_parser_lex_destroy(void* scanner);
}

%define api.pure full
%define api.prefix {ridaz_pddl_parser_}
%define parse.trace
%locations
%parse-param {void* scanner} {ridaz::PddlParser* parser}
%lex-param {void* scanner} {ridaz::PddlParser* parser}
%expect 0

%union {
  ridaz::Held<std::string>* text;
  ridaz::Node* node;
  ridaz::Held<std::vector<ridaz::Node*>>* nodes;
  ridaz::PddlInitEntry init_entry;
  ridaz::Held<std::vector<ridaz::PddlInitEntry>>* init_entries;
  ridaz::Held<std::vector<std::string>>* names;
  ridaz::Held<std::vector<std::shared_ptr<ridaz::model::ParameterImpl>>>* parameters;
  ridaz::Held<std::vector<ridaz::PDDLTypedString>>* typed_names;
  ridaz::Held<std::vector<std::shared_ptr<ridaz::model::UnresolvedType>>>* either;
}

%code {
#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "parsers/decimal_number.hpp"
#include "parsers/pddl_parser.hpp"

namespace {

using ridaz::Held;
using ridaz::Node;
using ridaz::PDDLTypedString;
using ridaz::PddlParser;
namespace model = ridaz::model;

using Parameters = std::vector<std::shared_ptr<model::ParameterImpl>>;
using Nodes = std::vector<Node*>;

// The parser asks for tokens here: texts become values of the driver's arena
// before anything can throw.
int next_token(RIDAZ_PDDL_PARSER_STYPE* value, RIDAZ_PDDL_PARSER_LTYPE* location, void* scanner,
               PddlParser* parser) {
  int token = ridaz_pddl_parser_lex(value, location, scanner);
  if (token == TK_IDENTIFIER || token == TK_PARAMETER || token == TK_NATURAL ||
      token == TK_RATIONAL) {
    parser->values().adopt(value->text);
  }
  return token;
}

void report_error(RIDAZ_PDDL_PARSER_LTYPE*, void*, PddlParser* parser, const char* message) {
  parser->handle_error(message);
}

// Doubles the parser's stacks in storage the driver owns.
template <class State, class Value, class Location>
void grow_stacks(PddlParser* parser, const char* message, State** states, long states_bytes,
                 Value** values, long values_bytes, Location** locations, long locations_bytes,
                 long* capacity) {
  if (!parser->stacks().grow(states, static_cast<std::size_t>(states_bytes), values,
                             static_cast<std::size_t>(values_bytes), locations,
                             static_cast<std::size_t>(locations_bytes), capacity)) {
    parser->handle_error(message);
  }
}

template <class T>
T take(PddlParser* parser, Held<T>* held) {
  return parser->values().take(held);
}

template <class T, class... Args>
Held<T>* hold(PddlParser* parser, Args&&... args) {
  return parser->values().make<T>(std::forward<Args>(args)...);
}

model::ExpressionFactory& expressions(PddlParser* parser) {
  return parser->env.expression_factory;
}

model::ModelFactory& models(PddlParser* parser) { return *parser->env.model_factory; }

template <class T>
Held<std::vector<T>>* append(Held<std::vector<T>>* list, T element) {
  list->value.push_back(std::move(element));
  return list;
}

// The user type standing for "either" over `members` (last written first).
std::shared_ptr<model::UserTypeImpl> either_type(
    PddlParser* parser, const std::vector<std::shared_ptr<model::UnresolvedType>>& members) {
  std::string name = "either";
  for (const auto& member : members) name += "_" + member->name;
  auto problem = parser->result();
  std::shared_ptr<model::UserTypeImpl> type;
  if (problem->has_user_type(name)) {
    type = problem->user_types.at(name);
  } else {
    type = models(parser).make_user_type(name);
    problem->add_user_type(type);
  }
  for (const auto& member : members) member->add_base_type(type);
  return type;
}

// Appends one group of parameters sharing a type to the list of the rest.
Held<Parameters>* add_parameter_group(PddlParser* parser, Held<Parameters>* rest,
                                      const std::vector<std::string>& names,
                                      const std::shared_ptr<model::TypeBase>& type) {
  for (const std::string& name : names) {
    rest->value.push_back(std::make_shared<model::ParameterImpl>(name, type));
  }
  (void)parser;
  return rest;
}

// Declares one predicate or function with its parameters in written order.
void declare_fluent(PddlParser* parser, const std::string& name, Parameters parameters,
                    const std::shared_ptr<model::TypeBase>& type) {
  std::reverse(parameters.begin(), parameters.end());
  parser->result()->add_fluent(models(parser).make_fluent(name, type, {}, parameters));
}

// The conditions of an action: the operands of its conjunction, with every
// conjunction nested in it opened up at any depth, so that
// (and (and A B) C) is read as (and A B C), in the order the flat spelling
// gives (a conjunction's operands come last written first). An explicit
// stack, as a nesting is as deep as its text is long.
void add_conditions(PddlParser* parser, Node* condition, Nodes& body) {
  model::ExpressionFactory& ef = expressions(parser);
  Nodes pending(1, condition);
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (!ef.is_and(n)) {
      body.push_back(n);
      continue;
    }
    for (std::size_t i = n->num_children; i-- > 0;) pending.push_back(n->child(i));
  }
}

// The operands of a conjunction, or the expression alone.
void add_conjuncts(PddlParser* parser, Node* expression, Nodes& body) {
  model::ExpressionFactory& ef = expressions(parser);
  if (ef.is_and(expression)) {
    for (Node* operand : expression->children()) body.push_back(operand);
  } else {
    body.push_back(expression);
  }
}

// duration :in [lower, upper], from the bounds of an uncontrollable duration.
Node* uncertain_duration(PddlParser* parser, Node* conjunction) {
  model::ExpressionFactory& ef = expressions(parser);
  Node* lower = nullptr;
  Node* upper = nullptr;
  Node* lhs = nullptr;
  for (Node* operand : conjunction->children()) {
    if (ef.is_le(operand)) {
      if (ef.is_duration_anchor(operand->child(0))) {
        upper = operand->child(1);
        lhs = operand->child(0);
      } else {
        lower = operand->child(0);
        lhs = operand->child(1);
      }
    } else if (ef.is_ge(operand)) {
      if (ef.is_duration_anchor(operand->child(0))) {
        lower = operand->child(1);
      } else {
        upper = operand->child(0);
      }
    }
  }
  // Without both bounds and a "<=" naming the duration there is no interval
  // to build.
  if (lower == nullptr || upper == nullptr || lhs == nullptr) {
    parser->handle_error("Malformed duration of uncontrollable durative action");
  }
  Node* bounds = ef.make_closed_interval(lower, upper);
  return ef.make_in_assign(lhs, bounds);
}

void declare_action(PddlParser* parser, const std::string& name, Parameters parameters,
                    Node* duration, Node* condition, Node* effect, bool uncontrollable) {
  model::ExpressionFactory& ef = expressions(parser);
  std::reverse(parameters.begin(), parameters.end());
  Nodes body;
  if (uncontrollable && ef.is_and(duration)) {
    body.push_back(uncertain_duration(parser, duration));
  } else {
    add_conjuncts(parser, duration, body);
  }
  add_conditions(parser, condition, body);
  for (Node* e : parser->condition_to_effect(effect)) body.push_back(e);
  auto action = models(parser).make_action("action_" + name, {}, false, parameters, body, {});
  parser->result()->add_action(action);
}

// The list is walked from its end, so a type first met as the parent of a
// later entry is made without a base type, and its own declaration written
// earlier is then skipped; names after the last "- parent" get no base type.
void declare_types(PddlParser* parser, const std::vector<PDDLTypedString>& entries) {
  auto problem = parser->result();
  model::ModelFactory& mf = models(parser);
  std::shared_ptr<model::UnresolvedType> parent;
  for (const PDDLTypedString& entry : entries) {
    if (entry.is_type()) {
      parent = entry.type;
      if (!problem->has_user_type(parent->name)) {
        problem->add_user_type(mf.make_user_type(parent->name));
      }
    } else if (!problem->has_user_type(entry.name)) {
      auto type = mf.make_user_type(entry.name);
      if (parent) type->add_base_type(parent);
      problem->add_user_type(type);
    }
  }
}

void declare_objects(PddlParser* parser, const std::vector<PDDLTypedString>& entries) {
  auto problem = parser->result();
  model::ModelFactory& mf = models(parser);
  std::shared_ptr<model::UserTypeImpl> type;
  for (const PDDLTypedString& entry : entries) {
    if (entry.is_type()) {
      type = entry.type;
    } else {
      problem->add_instance(mf.make_instance(entry.name, type ? type : mf.make_object_type()));
    }
  }
}

void add_initial_state(PddlParser* parser, const std::vector<ridaz::PddlInitEntry>& entries) {
  model::ExpressionFactory& ef = expressions(parser);
  auto problem = parser->result();
  Node* start = ef.make_point_interval(ef.make_start_anchor());
  // The list is last-first; entries take effect in written order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Node* interval = start;
    Node* body = it->expression;
    if (it->timed) {
      interval = body->child(0);
      body = body->child(1);
    }
    for (Node* effect : parser->condition_to_effect(body)) {
      problem->add_expression(ef.make_temporal_expression(interval, effect));
    }
  }
}

void add_goal(PddlParser* parser, Node* goal) {
  model::ExpressionFactory& ef = expressions(parser);
  auto problem = parser->result();
  Node* end = ef.make_point_interval(ef.make_end_anchor());
  if (ef.is_and(goal)) {
    for (Node* operand : goal->children()) {
      problem->add_expression(ef.make_temporal_expression(end, operand));
    }
  } else {
    problem->add_expression(ef.make_temporal_expression(end, goal));
  }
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

%token <text> TK_IDENTIFIER 258
%token <text> TK_PARAMETER 259
%token <text> TK_NATURAL 260
%token <text> TK_RATIONAL 261
%token TK_L_PARENTHESIS 262
%token TK_R_PARENTHESIS 263
%token TK_MINUS 264
%token TK_PLUS 265
%token TK_TIMES 266
%token TK_DIV 267
%token TK_LE 268
%token TK_GE 269
%token TK_GT 270
%token TK_LT 271
%token TK_EQUALS 272
%token TK_REQUIREMENTS 273
%token TK_TYPING 274
%token TK_FLUENTS 275
%token TK_UNCONTROLLABLE_DURATIVE_ACTIONS 276
%token TK_DURATIVE_ACTIONS 277
%token TK_STRIPS 278
%token TK_EQUALITY 279
%token TK_NEGATIVE_PRECONDITIONS 280
%token TK_DEFINE 281
%token TK_DOMAIN 282
%token TK_PROBLEM 283
%token TK_EITHER 284
%token TK_TYPES 285
%token TK_PREDICATES 286
%token TK_FUNCTIONS 287
%token TK_UNCONTROLLABLE_DURATIVE_ACTION 288
%token TK_DURATIVE_ACTION 289
%token TK_PARAMETERS 290
%token TK_DURATION 291
%token TK_CONDITION 292
%token TK_EFFECT 293
%token TK_DURATION_ANCHOR 294
%token TK_DOMAIN_REF 295
%token TK_OBJECTS 296
%token TK_INIT 297
%token TK_GOAL 298
%token TK_METRIC 299
%token TK_MINIMIZE 300
%token TK_TOTAL_TIME 301
%token TK_AT_START 302
%token TK_AT_END 303
%token TK_OVER_ALL 304
%token TK_AT 305
%token TK_AND 306
%token TK_OR 307
%token TK_NOT 308
%token TK_IMPLIES 309
%token TK_FALSE 310
%token TK_TRUE 311
%token TK_CONSTANTS 312

%type <node> pddl_expression pddl_number
%type <init_entry> pddl_init_expression
%type <nodes> pddl_expression_list
%type <init_entries> pddl_init_expression_list
%type <names> pddl_parameter_list
%type <parameters> pddl_formal_parameters_list
%type <typed_names> pddl_typed_names_list
%type <either> pddl_either_list

%start pddl_body

%%

pddl_body
  : TK_L_PARENTHESIS TK_DEFINE pddl_domain TK_R_PARENTHESIS pddl_body
  | TK_L_PARENTHESIS TK_DEFINE pddl_problem TK_R_PARENTHESIS pddl_body
  | %empty
  ;

pddl_domain
  : TK_L_PARENTHESIS TK_DOMAIN TK_IDENTIFIER TK_R_PARENTHESIS pddl_domain_body {
      parser->values().release($3);
    }
  ;

pddl_domain_body
  : pddl_domain_element pddl_domain_body
  | %empty
  ;

pddl_domain_element
  : pddl_requirements
  | pddl_types
  | pddl_constants
  | pddl_predicates
  | pddl_functions
  | pddl_durative_action
  | pddl_uncontrollable_durative_action
  ;

pddl_requirements
  : TK_L_PARENTHESIS TK_REQUIREMENTS pddl_requirements_list TK_R_PARENTHESIS
  ;

pddl_requirements_list
  : TK_TYPING pddl_requirements_list
  | TK_FLUENTS pddl_requirements_list
  | TK_UNCONTROLLABLE_DURATIVE_ACTIONS pddl_requirements_list
  | TK_DURATIVE_ACTIONS pddl_requirements_list
  | TK_STRIPS pddl_requirements_list
  | TK_EQUALITY pddl_requirements_list
  | TK_NEGATIVE_PRECONDITIONS pddl_requirements_list
  | %empty
  ;

pddl_types
  : TK_L_PARENTHESIS TK_TYPES pddl_typed_names_list TK_R_PARENTHESIS {
      declare_types(parser, take(parser, $3));
    }
  ;

// The objects that a domain's actions may name; they join the problem's
// objects.
pddl_constants
  : TK_L_PARENTHESIS TK_CONSTANTS pddl_typed_names_list TK_R_PARENTHESIS {
      declare_objects(parser, take(parser, $3));
    }
  ;

pddl_predicates
  : TK_L_PARENTHESIS TK_PREDICATES pddl_predicate_decl_list TK_R_PARENTHESIS
  ;

pddl_predicate_decl_list
  : TK_L_PARENTHESIS TK_IDENTIFIER pddl_formal_parameters_list TK_R_PARENTHESIS
    pddl_predicate_decl_list {
      declare_fluent(parser, take(parser, $2), take(parser, $3), MF.make_boolean_type());
    }
  | %empty
  ;

pddl_functions
  : TK_L_PARENTHESIS TK_FUNCTIONS pddl_function_decl_list TK_R_PARENTHESIS
  ;

pddl_function_decl_list
  : TK_L_PARENTHESIS TK_IDENTIFIER pddl_formal_parameters_list TK_R_PARENTHESIS
    pddl_function_decl_list {
      declare_fluent(parser, take(parser, $2), take(parser, $3), MF.make_rational_type());
    }
  | %empty
  ;

pddl_formal_parameters_list
  : pddl_parameter_list TK_MINUS TK_IDENTIFIER pddl_formal_parameters_list {
      auto names = take(parser, $1);
      auto type = MF.make_unresolved_type(take(parser, $3));
      $$ = add_parameter_group(parser, $4, names, type);
    }
  | pddl_parameter_list TK_MINUS TK_L_PARENTHESIS TK_EITHER pddl_either_list TK_R_PARENTHESIS
    pddl_formal_parameters_list {
      auto names = take(parser, $1);
      auto type = either_type(parser, take(parser, $5));
      $$ = add_parameter_group(parser, $7, names, type);
    }
  | %empty { $$ = hold<Parameters>(parser); }
  ;

pddl_parameter_list
  : TK_PARAMETER {
      $$ = hold<std::vector<std::string>>(parser);
      $$->value.push_back(take(parser, $1));
    }
  | TK_PARAMETER pddl_parameter_list { $$ = append($2, take(parser, $1)); }
  ;

pddl_durative_action
  : TK_L_PARENTHESIS TK_DURATIVE_ACTION TK_IDENTIFIER TK_PARAMETERS TK_L_PARENTHESIS
    pddl_formal_parameters_list TK_R_PARENTHESIS TK_DURATION pddl_expression
    TK_CONDITION pddl_expression TK_EFFECT pddl_expression TK_R_PARENTHESIS {
      declare_action(parser, take(parser, $3), take(parser, $6), $9, $11, $13, false);
    }
  ;

pddl_uncontrollable_durative_action
  : TK_L_PARENTHESIS TK_UNCONTROLLABLE_DURATIVE_ACTION TK_IDENTIFIER TK_PARAMETERS
    TK_L_PARENTHESIS pddl_formal_parameters_list TK_R_PARENTHESIS TK_DURATION pddl_expression
    TK_CONDITION pddl_expression TK_EFFECT pddl_expression TK_R_PARENTHESIS {
      declare_action(parser, take(parser, $3), take(parser, $6), $9, $11, $13, true);
    }
  ;

pddl_number
  : TK_RATIONAL { $$ = parser->number(take(parser, $1)); }
  | TK_NATURAL { $$ = parser->number(take(parser, $1)); }
  ;

pddl_expression
  : TK_L_PARENTHESIS TK_AND pddl_expression_list TK_R_PARENTHESIS {
      $$ = EF.make_and(take(parser, $3));
    }
  | TK_L_PARENTHESIS TK_OR pddl_expression_list TK_R_PARENTHESIS {
      $$ = EF.make_or(take(parser, $3));
    }
  | TK_L_PARENTHESIS TK_NOT pddl_expression TK_R_PARENTHESIS { $$ = EF.make_not($3); }
  | TK_L_PARENTHESIS TK_AT_START pddl_expression TK_R_PARENTHESIS {
      Node* start = EF.make_point_interval(EF.make_start_anchor());
      $$ = EF.make_temporal_expression(start, $3);
    }
  | TK_L_PARENTHESIS TK_AT_END pddl_expression TK_R_PARENTHESIS {
      Node* end = EF.make_point_interval(EF.make_end_anchor());
      $$ = EF.make_temporal_expression(end, $3);
    }
  | TK_L_PARENTHESIS TK_OVER_ALL pddl_expression TK_R_PARENTHESIS {
      Node* start = EF.make_start_anchor();
      Node* end = EF.make_end_anchor();
      $$ = EF.make_temporal_expression(EF.make_open_interval(start, end), $3);
    }
  | TK_L_PARENTHESIS TK_EQUALS pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_equals($3, $4);
    }
  | TK_L_PARENTHESIS TK_LE pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_le($3, $4);
    }
  | TK_L_PARENTHESIS TK_GE pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_ge($3, $4);
    }
  | TK_L_PARENTHESIS TK_LT pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_lt($3, $4);
    }
  | TK_L_PARENTHESIS TK_GT pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_gt($3, $4);
    }
  | TK_L_PARENTHESIS TK_PLUS pddl_expression_list TK_R_PARENTHESIS {
      $$ = EF.make_plus(take(parser, $3));
    }
  | TK_L_PARENTHESIS TK_TIMES pddl_expression_list TK_R_PARENTHESIS {
      $$ = EF.make_times(take(parser, $3));
    }
  | TK_L_PARENTHESIS TK_MINUS pddl_expression pddl_expression TK_R_PARENTHESIS {
      $$ = EF.make_minus($3, $4);
    }
  | TK_L_PARENTHESIS TK_DIV pddl_expression pddl_expression TK_R_PARENTHESIS {
      // The simplifier, which later folds constant arithmetic, cannot divide
      // by zero; the text is refused here, where its line is known.
      parser->check_divisor($4);
      $$ = EF.make_div($3, $4);
    }
  | TK_L_PARENTHESIS TK_IDENTIFIER pddl_expression_list TK_R_PARENTHESIS {
      auto arguments = take(parser, $3);
      std::reverse(arguments.begin(), arguments.end());
      $$ = EF.make_unresolved_symbol(take(parser, $2), arguments);
    }
  | TK_TRUE { $$ = EF.make_boolean_constant(true); }
  | TK_FALSE { $$ = EF.make_boolean_constant(false); }
  | TK_PARAMETER { $$ = EF.make_unresolved_symbol(take(parser, $1), {}); }
  | TK_IDENTIFIER { $$ = EF.make_unresolved_symbol(take(parser, $1), {}); }
  | TK_DURATION_ANCHOR { $$ = EF.make_duration_anchor(); }
  | pddl_number { $$ = $1; }
  ;

pddl_expression_list
  : pddl_expression pddl_expression_list { $$ = append($2, $1); }
  | %empty { $$ = hold<Nodes>(parser); }
  ;

pddl_init_expression_list
  : pddl_init_expression pddl_init_expression_list { $$ = append($2, $1); }
  | %empty { $$ = hold<std::vector<ridaz::PddlInitEntry>>(parser); }
  ;

pddl_init_expression
  : pddl_expression { $$ = ridaz::PddlInitEntry{$1, false}; }
  | TK_L_PARENTHESIS TK_AT pddl_number pddl_expression TK_R_PARENTHESIS {
      $$ = ridaz::PddlInitEntry{EF.make_temporal_expression(EF.make_point_interval($3), $4), true};
    }
  ;

pddl_problem
  : TK_L_PARENTHESIS TK_PROBLEM TK_IDENTIFIER TK_R_PARENTHESIS pddl_problem_body {
      parser->values().release($3);
    }
  ;

pddl_problem_body
  : pddl_problem_element pddl_problem_body
  | %empty
  ;

pddl_problem_element
  : pddl_domain_ref
  | pddl_objects
  | pddl_init
  | pddl_goal
  | pddl_metric
  ;

pddl_domain_ref
  : TK_L_PARENTHESIS TK_DOMAIN_REF TK_IDENTIFIER TK_R_PARENTHESIS {
      parser->values().release($3);
    }
  ;

pddl_objects
  : TK_L_PARENTHESIS TK_OBJECTS pddl_typed_names_list TK_R_PARENTHESIS {
      declare_objects(parser, take(parser, $3));
    }
  ;

pddl_either_list
  : TK_IDENTIFIER pddl_either_list {
      $$ = append($2, MF.make_unresolved_type(take(parser, $1)));
    }
  | %empty { $$ = hold<std::vector<std::shared_ptr<model::UnresolvedType>>>(parser); }
  ;

pddl_typed_names_list
  : TK_IDENTIFIER pddl_typed_names_list {
      PDDLTypedString entry;
      entry.name = take(parser, $1);
      $$ = append($2, std::move(entry));
    }
  | TK_MINUS TK_IDENTIFIER pddl_typed_names_list {
      PDDLTypedString entry;
      entry.type = MF.make_unresolved_type(take(parser, $2));
      $$ = append($3, std::move(entry));
    }
  | %empty { $$ = hold<std::vector<PDDLTypedString>>(parser); }
  ;

pddl_init
  : TK_L_PARENTHESIS TK_INIT pddl_init_expression_list TK_R_PARENTHESIS {
      add_initial_state(parser, take(parser, $3));
    }
  ;

pddl_goal
  : TK_L_PARENTHESIS TK_GOAL pddl_expression TK_R_PARENTHESIS { add_goal(parser, $3); }
  ;

pddl_metric
  : TK_L_PARENTHESIS TK_METRIC TK_MINIMIZE TK_L_PARENTHESIS TK_TOTAL_TIME TK_R_PARENTHESIS
    TK_R_PARENTHESIS
  ;

%%
