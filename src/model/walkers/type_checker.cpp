/*
 * Computes the type of each expression node from the types already found for its children, or
 * throws when the node breaks a typing rule. The walk methods read those child types through
 * memoized_value, so a node can be typed only after its children. Arithmetic nodes also carry
 * bounds: the operand ranges are folded with interval arithmetic and the result is turned back
 * into an integer or rational type. Equalities, effects, reference arguments and sets share one
 * compatibility rule, in which the order of the operands matters and bounds that fit badly may
 * give a warning instead of an error. Broken rules raise TypeCheckingError; unresolved symbols and
 * inconsistent bounds raise InternalError.
 */
#include "model/walkers/type_checker.hpp"

#include <string>

#include "model/environment.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/possibly_infinite_rational.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

using TypePtr = std::shared_ptr<TypeBase>;

namespace {

// Every rule failure: the pieces of the sentence, then the offending node.
[[noreturn]] void fail(Node* n, const char* subject, const char* problem) {
  // The text is streamed in after construction, so the expression is printed only once a rule has
  // failed.
  TypeCheckingError error("");
  error << subject << problem << print_expression{n};
  throw error;
}

bool is_numeric(const TypePtr& t) { return t->is_integer() || t->is_rational(); }

// A mixed pair gives false. Callers that let an integer stand where a rational is expected add
// that case themselves; set elements do not get it.
bool both_integer_or_both_rational(const TypePtr& a, const TypePtr& b) {
  return (a->is_integer() && b->is_integer()) || (a->is_rational() && b->is_rational());
}

// The element type of a set type.
TypePtr element_of(const TypePtr& set) { return static_cast<const SetTypeBase&>(*set).type(); }

// The range of a numeric type as possibly infinite bounds.
struct Range {
  // An infinite bound is told apart by is_infinite(), which has to be ruled out before num() is
  // read. The code below keeps to this, sometimes through an earlier test that already implies a
  // finite bound.
  PossiblyInfiniteRational lower;
  PossiblyInfiniteRational upper;
};

// Built on first use and then shared; callers that put it in a Range take a copy.
const PossiblyInfiniteRational& minus_infinity() {
  static const PossiblyInfiniteRational value(PossiblyInfiniteRational::Infinity::MINUS);
  return value;
}

const PossiblyInfiniteRational& plus_infinity() {
  static const PossiblyInfiniteRational value(PossiblyInfiniteRational::Infinity::PLUS);
  return value;
}

// The type must be numeric: whatever is not an integer type is cast to a rational one without a
// check. Integer bounds become rationals, so integer and rational operands can be combined in one
// representation.
Range range_of(const TypePtr& t) {
  if (t->is_integer()) {
    const auto& i = static_cast<const IntegerTypeBase&>(*t);
    return {i.has_lower_bound() ? PossiblyInfiniteRational(rational(i.lower_bound()))
                                : minus_infinity(),
            i.has_upper_bound() ? PossiblyInfiniteRational(rational(i.upper_bound()))
                                : plus_infinity()};
  }
  const auto& r = static_cast<const RationalTypeBase&>(*t);
  return {r.has_lower_bound() ? PossiblyInfiniteRational(r.lower_bound()) : minus_infinity(),
          r.has_upper_bound() ? PossiblyInfiniteRational(r.upper_bound()) : plus_infinity()};
}

// Looks only at the bound flags, so no bound is copied. It has the same precondition as range_of:
// a type that is not integer is taken to be rational.
bool is_unbounded(const TypePtr& t) {
  if (t->is_integer()) {
    const auto& i = static_cast<const IntegerTypeBase&>(*t);
    return !i.has_lower_bound() && !i.has_upper_bound();
  }
  const auto& r = static_cast<const RationalTypeBase&>(*t);
  return !r.has_lower_bound() && !r.has_upper_bound();
}

// How a later operand combines with the running bounds of an arithmetic node.
enum class Arithmetic { SUM, SUBTRACTION, MULTIPLICATION, DIVISION };

// The first text opens the error for a non-numeric operand; the second is the whole message when
// the folded bounds end up crossed.
struct ArithmeticRule {
  const char* subject;
  const char* inconsistent;
};

const ArithmeticRule& rule_of(Arithmetic op) {
  // Indexed by the enumerator's value, so the rows must stay in the order in which Arithmetic
  // declares its members, and a new member needs a row at the same position.
  static const ArithmeticRule rules[] = {
      {"Found a sum having a ", "Inconsistent upper-lower bound in type-checking sum"},
      {"Found a subtraction having a ",
       "Inconsistent upper-lower bound in type-checking subtraction"},
      {"Found a multiplication having a ",
       "Inconsistent upper-lower bound in type-checking multiplication"},
      {"Found a division having a ", "Inconsistent upper-lower bound in type-checking division"},
  };
  return rules[static_cast<int>(op)];
}

// Replaces the running range with the range of "running op operand". Operands are folded from left
// to right, which matters for subtraction and division.
void combine(Arithmetic op, Range& running, const Range& operand) {
  switch (op) {
    case Arithmetic::SUM:
      running = {running.lower + operand.lower, running.upper + operand.upper};
      return;
    case Arithmetic::SUBTRACTION:
      // The smallest difference takes away the largest operand, so the bounds cross over: [1, 5]
      // minus [2, 3] gives [1 - 3, 5 - 2] = [-2, 3].
      running = {running.lower - operand.upper, running.upper - operand.lower};
      return;
    case Arithmetic::MULTIPLICATION: {
      // With negative bounds, any of the four corner products can be the extreme one. For [-2, 3]
      // times [4, 5] they are -8, -10, 12 and 15, so the result is [-10, 15]. They are held in a
      // separate array because all four need the old running bounds.
      const PossiblyInfiniteRational products[] = {
          running.lower * operand.lower, running.lower * operand.upper,
          running.upper * operand.lower, running.upper * operand.upper};
      const PossiblyInfiniteRational* lo = &products[0];
      const PossiblyInfiniteRational* hi = &products[0];
      for (const auto& p : products) {
        lo = &lo->min(p);
        hi = &hi->max(p);
      }
      running = {*lo, *hi};
      return;
    }
    case Arithmetic::DIVISION: {
      // The quotient is bounded only when the divisor's range is one finite value. A wider divisor
      // range may span zero, where quotients grow without limit, so the result is then left
      // unbounded on both sides.
      const bool single_value = !operand.lower.is_infinite() && !operand.upper.is_infinite() &&
                                operand.lower.num() == operand.upper.num();
      if (!single_value) {
        running = {minus_infinity(), plus_infinity()};
        return;
      }
      // Lower and upper divisor are equal here, so one of them serves both quotients. A negative
      // divisor reverses their order, hence the min and max: [4, 8] divided by -2 gives -2 and -4,
      // stored as [-4, -2].
      PossiblyInfiniteRational a = running.lower / operand.lower;
      PossiblyInfiniteRational b = running.upper / operand.lower;
      running = {a.min(b), a.max(b)};
      return;
    }
  }
}

}  // namespace

// ------------------------------------------------------------ private types

ExpressionTypeChecker::IntervalType::IntervalType() : TypeBase(INTERVAL), name_("interval") {}
const std::string& ExpressionTypeChecker::IntervalType::reference_name() const { return name_; }
bool ExpressionTypeChecker::IntervalType::is_finite_domain() const { return false; }
ExpressionTypeChecker::IntervalType::~IntervalType() = default;

// Stands for the absence of a value: effects and blocks of statements have this type, and the
// empty set constant uses it as its element type.
ExpressionTypeChecker::VoidType::VoidType() : TypeBase(VOID), name_("void") {}
const std::string& ExpressionTypeChecker::VoidType::reference_name() const { return name_; }
bool ExpressionTypeChecker::VoidType::is_finite_domain() const { return false; }
ExpressionTypeChecker::VoidType::~VoidType() = default;

// ------------------------------------------------------------ checker

ExpressionTypeChecker::ExpressionTypeChecker(Environment& env) : ExpressionWalker<TypePtr>(env) {
  // One object of each is made per checker and returned by the walks that need it, in keeping with
  // compatible_operands, which takes types to be equal when their pointers are.
  void_type_ = std::make_shared<VoidType>();
  interval_type_ = std::make_shared<IntervalType>();
}

ExpressionTypeChecker::~ExpressionTypeChecker() = default;

// Whether b may stand where a is expected. Without `equality`, a rational accepts an integer but
// not the reverse; with it, both orders pass. With a = [0, 10], b = [2, 5] passes silently and b =
// [5, 15] passes, with a warning unless `equality` is set. A disjoint b = [11, 20] is refused as
// an assignment, yet accepted with a warning as an equality.
bool ExpressionTypeChecker::compatible_operands(TypePtr a, TypePtr b, bool equality) const {
  // For booleans and user types this is the only way to match, so it relies on equal types being
  // the same object.
  if (a.get() == b.get()) return true;
  if (a->is_set() && b->is_set()) {
    const TypePtr ea = element_of(a);
    const TypePtr eb = element_of(b);
    // A void element type belongs to the empty set, which fits any other set. For numeric elements
    // only the kind has to agree: their bounds are not compared, and integer and rational elements
    // do not mix.
    return ea.get() == eb.get() || ea->is_void() || eb->is_void() ||
           both_integer_or_both_rational(ea, eb);
  }
  // A user type is not accepted for another, even for one of its base types.
  const bool numeric_pair = both_integer_or_both_rational(a, b) ||
                            (a->is_rational() && b->is_integer()) ||
                            (equality && a->is_integer() && b->is_rational());
  if (!numeric_pair) return false;
  // An unbounded first operand contains every range: the common case of an
  // assignment to a plain numeric fluent needs no copy of the bounds.
  if (is_unbounded(a)) return true;

  const Range ra = range_of(a);
  const Range rb = range_of(b);
  // An infinite bound of a contains anything on that side; a finite one needs a finite bound of b
  // that does not go past it.
  const bool lower_contained =
      ra.lower.is_infinite() || (!rb.lower.is_infinite() && ra.lower.num() <= rb.lower.num());
  const bool upper_contained =
      ra.upper.is_infinite() || (!rb.upper.is_infinite() && rb.upper.num() <= ra.upper.num());
  if (lower_contained && upper_contained) return true;

  bool overlapping;
  if (!lower_contained) {
    // Here a's lower bound is finite and b starts below it, so the ranges meet exactly when b
    // reaches up to that bound. With a = [0, 10] and b = [-5, 3], 0 <= 3 holds and they overlap.
    overlapping = rb.upper.is_infinite() || ra.lower.num() <= rb.upper.num();
  } else {
    // Here b does not start below a but runs past a's upper bound, which is therefore finite. The
    // ranges meet when b starts at or before that bound.
    overlapping = rb.lower.is_infinite() || rb.lower.num() <= ra.upper.num();
  }
  if (overlapping) {
    if (!equality) {
      env.warning_manager.warn("Assignment operands bounds not compatible: " + a->reference_name() +
                               " and " + b->reference_name());
    }
    return true;
  }
  if (!equality) return false;
  // Comparing values that can never be equal is still well typed, so this gives a warning and not
  // an error.
  env.warning_manager.warn("Equality operands bounds not compatible: " + a->reference_name() +
                           " and " + b->reference_name());
  return true;
}

namespace {

// The operands of an arithmetic node must all be numeric; their ranges give
// the node's range, which is integer only while every operand is.
TypePtr arithmetic_type(const ExpressionTypeChecker& checker, ModelFactory& factory, Node* n,
                        Arithmetic op) {
  const ArithmeticRule& rule = rule_of(op);
  bool all_integer = true;
  // These infinite bounds are only a placeholder. The first operand replaces them; folding it into
  // them would lose its bounds.
  Range running{minus_infinity(), plus_infinity()};
  bool first = true;
  for (Node* child : n->children()) {
    const TypePtr& t = checker.memoized_value(child);
    // This must come before range_of, which casts without checking.
    if (!is_numeric(t)) fail(n, rule.subject, "non-numeric operand: ");
    all_integer = all_integer && t->is_integer();
    const Range operand = range_of(t);
    if (first) {
      running = operand;
      first = false;
    } else {
      combine(op, running, operand);
    }
  }
  // A node without operands has no range to report and is typed as an unbounded integer.
  if (first) return factory.make_integer_type();

  const bool has_lower = !running.lower.is_infinite();
  const bool has_upper = !running.upper.is_infinite();
  if (has_lower && has_upper && running.lower.num() > running.upper.num())
    throw InternalError(rule.inconsistent);

  if (!all_integer) {
    // Infinite bounds have no rational value to pass on, so the factory call depends on which
    // sides are finite. In the one-sided calls, the flag is true for a lower bound and false for
    // an upper one.
    if (has_lower && has_upper)
      return factory.make_rational_type(running.lower.num(), running.upper.num());
    if (has_lower) return factory.make_rational_type(running.lower.num(), true);
    if (has_upper) return factory.make_rational_type(running.upper.num(), false);
    return factory.make_rational_type();
  }
  // Sums, differences and products of whole bounds are whole; a quotient is
  // truncated toward zero.
  auto whole = [op](const rational& r) {
    // For integer operands 7 and 2 the quotient bound 7/2 becomes 3. The other operations leave a
    // denominator of 1, so the numerator is the entire value.
    return op == Arithmetic::DIVISION ? r.numerator() / r.denominator() : r.numerator();
  };
  if (has_lower && has_upper)
    return factory.make_integer_type(whole(running.lower.num()), whole(running.upper.num()));
  if (has_lower) return factory.make_integer_type(whole(running.lower.num()), true);
  if (has_upper) return factory.make_integer_type(whole(running.upper.num()), false);
  return factory.make_integer_type();
}

// Fluent and constant references: arity, then every argument against its
// parameter, then the value type.
template <typename Declaration>
TypePtr reference_type(const ExpressionTypeChecker& checker, Node* n,
                       const Declaration& declaration, const char* subject) {
  const auto& parameters = declaration.parameters();
  // Checked first, because the loop below uses the parameter index to reach into the node's
  // children.
  if (parameters.size() != n->num_children) {
    TypeCheckingError error("");
    error << subject << "wrong number of parameters";
    throw error;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const TypePtr expected = parameters[i]->type();
    const TypePtr& given = checker.memoized_value(n->child(i));
    // The parameter comes first, as the expected side: a rational parameter takes an integer
    // argument, but an integer parameter refuses a rational one. An argument whose range only
    // partly fits passes with a warning.
    if (!checker.compatible_operands(expected, given, false)) {
      TypeCheckingError error("");
      error << subject << "non-compatible children: " << print_expression{n}
            << " type of parameter " << (i + 1) << " is " << given->reference_name()
            << " while it should be " << expected->reference_name();
      throw error;
    }
  }
  return declaration.type();
}

}  // namespace

// ---- constants, anchors and leaves

TypePtr ExpressionTypeChecker::walk_true(Node*) const {
  return env.model_factory->make_boolean_type();
}
TypePtr ExpressionTypeChecker::walk_false(Node* n) const { return walk_true(n); }
TypePtr ExpressionTypeChecker::walk_action_status_is(Node* n) const { return walk_true(n); }

// An unbounded rational, so that time points and durations can be compared and added like other
// numbers without narrowing the result.
TypePtr ExpressionTypeChecker::walk_start(Node*) const {
  return env.model_factory->make_rational_type();
}
TypePtr ExpressionTypeChecker::walk_end(Node* n) const { return walk_start(n); }
TypePtr ExpressionTypeChecker::walk_duration(Node* n) const { return walk_start(n); }
TypePtr ExpressionTypeChecker::walk_time(Node* n) const { return walk_start(n); }
TypePtr ExpressionTypeChecker::walk_label_reference(Node* n) const { return walk_start(n); }

TypePtr ExpressionTypeChecker::walk_integer_constant(Node* n) const {
  const integer& c = env.expression_factory.get_integer_constant(n);
  // A constant has a range of one value. This is what lets a division by it keep its bounds, and
  // what makes passing 3 to a parameter of range [0, 2] an error, as the two ranges are disjoint.
  return env.model_factory->make_integer_type(c, c);
}

TypePtr ExpressionTypeChecker::walk_rational_constant(Node* n) const {
  const rational& c = env.expression_factory.get_rational_constant(n);
  return env.model_factory->make_rational_type(c, c);
}

// ---- boolean connectives

namespace {

// A node without children passes, so an empty conjunction or disjunction is still boolean.
void require_boolean_children(const ExpressionTypeChecker& checker, Node* n, const char* subject) {
  for (Node* child : n->children()) {
    if (!checker.memoized_value(child)->is_boolean()) fail(n, subject, "non-boolean operand: ");
  }
}

}  // namespace

TypePtr ExpressionTypeChecker::walk_and(Node* n) const {
  require_boolean_children(*this, n, "Found an and having a ");
  return env.model_factory->make_boolean_type();
}
TypePtr ExpressionTypeChecker::walk_or(Node* n) const {
  require_boolean_children(*this, n, "Found an or having a ");
  return env.model_factory->make_boolean_type();
}
TypePtr ExpressionTypeChecker::walk_imply(Node* n) const {
  require_boolean_children(*this, n, "Found an imply having a ");
  return env.model_factory->make_boolean_type();
}
TypePtr ExpressionTypeChecker::walk_iff(Node* n) const {
  require_boolean_children(*this, n, "Found an iff having a ");
  return env.model_factory->make_boolean_type();
}
TypePtr ExpressionTypeChecker::walk_not(Node* n) const {
  require_boolean_children(*this, n, "Found a not having a ");
  return env.model_factory->make_boolean_type();
}

// ---- comparisons

namespace {

// Integers and rationals mix freely here, and the ranges are not compared: a comparison that can
// never hold is still boolean.
TypePtr comparison_type(const ExpressionTypeChecker& checker, ModelFactory& factory, Node* n,
                        const char* subject) {
  if (!is_numeric(checker.memoized_value(n->child(0))) ||
      !is_numeric(checker.memoized_value(n->child(1))))
    fail(n, subject, "non-numeric operand: ");
  return factory.make_boolean_type();
}

}  // namespace

TypePtr ExpressionTypeChecker::walk_lt(Node* n) const {
  return comparison_type(*this, *env.model_factory, n, "Found a '<' having a ");
}
TypePtr ExpressionTypeChecker::walk_le(Node* n) const {
  return comparison_type(*this, *env.model_factory, n, "Found a '<=' having a ");
}
TypePtr ExpressionTypeChecker::walk_gt(Node* n) const {
  return comparison_type(*this, *env.model_factory, n, "Found a '>' having a ");
}
TypePtr ExpressionTypeChecker::walk_ge(Node* n) const {
  return comparison_type(*this, *env.model_factory, n, "Found a '>=' having a ");
}

// Passing true makes the check accept integer and rational in either order, and reduces disjoint
// ranges to a warning.
TypePtr ExpressionTypeChecker::walk_equals(Node* n) const {
  if (!compatible_operands(memoized_value(n->child(0)), memoized_value(n->child(1)), true))
    fail(n, "Found an equality having ", "non-compatible operands: ");
  return env.model_factory->make_boolean_type();
}

// ---- arithmetic

TypePtr ExpressionTypeChecker::walk_plus(Node* n) const {
  return arithmetic_type(*this, *env.model_factory, n, Arithmetic::SUM);
}
TypePtr ExpressionTypeChecker::walk_minus(Node* n) const {
  return arithmetic_type(*this, *env.model_factory, n, Arithmetic::SUBTRACTION);
}
TypePtr ExpressionTypeChecker::walk_times(Node* n) const {
  return arithmetic_type(*this, *env.model_factory, n, Arithmetic::MULTIPLICATION);
}
TypePtr ExpressionTypeChecker::walk_div(Node* n) const {
  return arithmetic_type(*this, *env.model_factory, n, Arithmetic::DIVISION);
}

TypePtr ExpressionTypeChecker::walk_sqrt(Node* n) const {
  const char* subject = "Found a sqrt expression having ";
  if (!is_numeric(memoized_value(n->child(0)))) fail(n, subject, "a non-numeric first operand: ");
  ExpressionFactory& ef = env.expression_factory;
  Node* digits = n->child(1);
  // The second operand has to be an integer constant node, not just an expression of integer type,
  // because its value is read here. The kind is tested before the value is fetched.
  if (!ef.is_integer_constant(digits) || ef.get_integer_constant(digits) < integer(0))
    fail(n, subject, "a non-positive integer second operand: ");
  // The lower bound is zero whatever the range of the first operand, which is not used to narrow
  // the result.
  return env.model_factory->make_rational_type(rational(0), true);
}

// ---- effects and time

namespace {

// The first child is the target and the second the value, so a rational target accepts an integer
// value but not the reverse, and disjoint ranges are refused. The void result keeps an effect from
// being used as a condition or a number.
TypePtr effect_type(const ExpressionTypeChecker& checker, Node* n, const TypePtr& void_type,
                    const char* subject) {
  if (!checker.compatible_operands(checker.memoized_value(n->child(0)),
                                   checker.memoized_value(n->child(1)), false))
    fail(n, subject, "non-compatible operands: ");
  return void_type;
}

}  // namespace

TypePtr ExpressionTypeChecker::walk_assign(Node* n) const {
  return effect_type(*this, n, void_type_, "Found an assign having ");
}
TypePtr ExpressionTypeChecker::walk_increase(Node* n) const {
  return effect_type(*this, n, void_type_, "Found an increase having ");
}
TypePtr ExpressionTypeChecker::walk_decrease(Node* n) const {
  return effect_type(*this, n, void_type_, "Found an decrease having ");
}

TypePtr ExpressionTypeChecker::walk_in_assign(Node* n) const {
  // The target must be rational itself; an integer one is refused, although integers count as
  // numeric elsewhere.
  if (!memoized_value(n->child(0))->is_rational() || !memoized_value(n->child(1))->is_interval())
    fail(n, "Found an :in assign having ", "non-compatible operands: ");
  return void_type_;
}

TypePtr ExpressionTypeChecker::walk_interval(Node* n) const {
  for (Node* child : n->children()) {
    if (!is_numeric(memoized_value(child)))
      fail(n, "Found an interval having a ", "non-numeric bound: ");
  }
  return interval_type_;
}

TypePtr ExpressionTypeChecker::walk_temporal_expression(Node* n) const {
  const char* subject = "Found a temporal expression having ";
  if (!memoized_value(n->child(0))->is_interval())
    fail(n, subject, "a non-interval as first operand: ");
  const TypePtr& timed = memoized_value(n->child(1));
  if (!timed->is_boolean() && !timed->is_void())
    fail(n, subject, "a non-boolean and non-void as second operand: ");
  // Passing the inner type on keeps a timed condition boolean and a timed effect void.
  return timed;
}

TypePtr ExpressionTypeChecker::walk_contains(Node* n) const {
  const char* subject = "Found a containment expression having ";
  if (!memoized_value(n->child(0))->is_interval())
    fail(n, subject, "a non-interval as first operand: ");
  // The second operand is optional and is checked only when present.
  if (n->num_children > 1 && !is_numeric(memoized_value(n->child(1))))
    fail(n, subject, "a non-numeric as second operand: ");
  // The result is an interval, so it can itself be the first operand of a temporal expression or
  // of another containment.
  return interval_type_;
}

// ---- structure and references

TypePtr ExpressionTypeChecker::walk_dot(Node* n) const { return memoized_value(n->child(1)); }

// A block of untimed conditions is itself a condition (the conjunction of
// its instances), so that it may stand inside one (`p or forall ...`); a
// block holding an effect or a time of its own is a block of statements.
TypePtr ExpressionTypeChecker::walk_forall(Node* n) const {
  if (n->num_children == 0) return void_type_;
  for (Node* body : n->children()) {
    // The type alone is not enough: a timed condition is boolean too, so the kind of node is
    // tested as well. One such body, or one that is not boolean, makes the entire block void.
    if (env.expression_factory.is_temporal_expression(body) ||
        !memoized_value(body)->is_boolean()) {
      return void_type_;
    }
  }
  return env.model_factory->make_boolean_type();
}

TypePtr ExpressionTypeChecker::walk_parameter_reference(Node* n) const {
  return env.expression_factory.get_parameter_from_reference(n)->type();
}

TypePtr ExpressionTypeChecker::walk_instance_reference(Node* n) const {
  return env.expression_factory.get_instance_from_reference(n)->type();
}

TypePtr ExpressionTypeChecker::walk_fluent_reference(Node* n) const {
  return reference_type(*this, n, *env.expression_factory.get_fluent_from_reference(n),
                        "Found a fluent reference having ");
}

TypePtr ExpressionTypeChecker::walk_constant_reference(Node* n) const {
  return reference_type(*this, n, *env.expression_factory.get_constant_from_reference(n),
                        "Found a constant reference having ");
}

TypePtr ExpressionTypeChecker::walk_unresolved_symbol(Node* n) const {
  // Both paths throw, so symbols have to be resolved before an expression is typed. The '*' symbol
  // gets a message of its own.
  if (env.expression_factory.get_name_from_unresolved_symbol(n) == "*")
    throw InternalError("Symbol '*' used in a not allowed position");
  InternalError error("");
  error << "Not implemented 'unresolved_symbol': " << print_expression{n};
  throw error;
}

// ---- sets

namespace {

const char* const kSetSubject = "Found an expression having ";
const char* const kSetProblem = "non-compatible operands: ";

}  // namespace

TypePtr ExpressionTypeChecker::walk_in(Node* n) const {
  const TypePtr& element = memoized_value(n->child(0));
  const TypePtr& set = memoized_value(n->child(1));
  if (!set->is_set()) fail(n, kSetSubject, kSetProblem);
  const TypePtr member = element_of(set);
  // Any element may be looked up in the empty set, whose element type is void. Otherwise the types
  // must be the same object or of the same numeric kind, with bounds ignored; an integer is not
  // accepted in a set of rationals.
  if (!(member.get() == element.get() || member->is_void() ||
        both_integer_or_both_rational(element, member)))
    fail(n, kSetSubject, kSetProblem);
  return env.model_factory->make_boolean_type();
}

namespace {

void require_compatible_sets(const ExpressionTypeChecker& checker, Node* n) {
  const TypePtr& left = checker.memoized_value(n->child(0));
  const TypePtr& right = checker.memoized_value(n->child(1));
  // Both operands are tested for being sets first, since compatible_operands would also accept two
  // numbers or two equal types of another kind.
  if (!left->is_set() || !right->is_set() || !checker.compatible_operands(left, right, false))
    fail(n, kSetSubject, kSetProblem);
}

}  // namespace

TypePtr ExpressionTypeChecker::walk_subset(Node* n) const {
  require_compatible_sets(*this, n);
  return env.model_factory->make_boolean_type();
}

TypePtr ExpressionTypeChecker::walk_union(Node* n) const {
  require_compatible_sets(*this, n);
  const TypePtr& left = memoized_value(n->child(0));
  // The empty set constant has no element type of its own: take the other's.
  return element_of(left)->is_void() ? memoized_value(n->child(1)) : left;
}
TypePtr ExpressionTypeChecker::walk_intersection(Node* n) const { return walk_union(n); }
TypePtr ExpressionTypeChecker::walk_difference(Node* n) const { return walk_union(n); }

TypePtr ExpressionTypeChecker::walk_set_constant(Node* n) const {
  // With no element to take a type from, void marks the set as empty, which the other set rules
  // recognise and accept beside any element type.
  if (n->num_children == 0) return env.model_factory->make_set_type(void_type_);
  const TypePtr& first = memoized_value(n->child(0));
  for (std::size_t i = 1; i < n->num_children; ++i) {
    if (!compatible_operands(first, memoized_value(n->child(i)), false))
      fail(n, kSetSubject, kSetProblem);
  }
  return env.model_factory->make_set_type(first);
}

}  // namespace model
}  // namespace ridaz
