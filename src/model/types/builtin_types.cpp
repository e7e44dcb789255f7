/*
 * Implements the boolean, string, integer and rational types. Each type builds its text name on
 * the first call to reference_name and keeps it in a mutable member, where an empty string means
 * not built yet. The two numeric types hold two bounds plus a presence flag for each, and the
 * naming, finiteness and accessor methods consult the flags before they use a bound.
 */
#include "model/types/builtin_types.hpp"

#include "core/errors.hpp"

namespace ridaz {
namespace model {

namespace {

// The text shared by both numeric ranges; only the keyword and the number
// class differ. Missing bounds print as infinities.
template <typename Number>
std::string range_name(const char* keyword, const Number& lower, const Number& upper,
                       bool has_lower, bool has_upper) {
  // A bound is formatted only when its flag is set. With keyword "integer", a lower bound of 0 and
  // no upper bound the text is "integer [0, infinity]"; with no bounds at all it is just
  // "integer".
  std::string text(keyword);
  if (!has_lower && !has_upper) return text;
  text += " [";
  text += has_lower ? lower.str() : std::string("-infinity");
  text += ", ";
  text += has_upper ? upper.str() : std::string("infinity");
  text += "]";
  return text;
}

}  // namespace

BooleanTypeBase::BooleanTypeBase() : TypeBase(BOOLEAN) {}
BooleanTypeBase::~BooleanTypeBase() = default;

const std::string& BooleanTypeBase::reference_name() const {
  if (reference_name_.empty()) reference_name_ = "boolean";
  return reference_name_;
}

bool BooleanTypeBase::is_finite_domain() const { return true; }

StringTypeBase::StringTypeBase() : TypeBase(STRING) {}
StringTypeBase::~StringTypeBase() = default;

const std::string& StringTypeBase::reference_name() const {
  if (reference_name_.empty()) reference_name_ = "string";
  return reference_name_;
}

bool StringTypeBase::is_finite_domain() const { return false; }

IntegerTypeBase::IntegerTypeBase()
    : TypeBase(INTEGER), lower_(0), upper_(0), has_upper_(false), has_lower_(false) {}

IntegerTypeBase::IntegerTypeBase(integer lower, integer upper)
    : TypeBase(INTEGER), lower_(lower), upper_(upper), has_upper_(true), has_lower_(true) {}

// A single bound of 5 with is_lower true gives [5, infinity], with is_lower false [-infinity, 5].
// The open side stores 0 as a filler, which means nothing while its flag is false.
IntegerTypeBase::IntegerTypeBase(integer bound, bool is_lower)
    : TypeBase(INTEGER),
      lower_(is_lower ? bound : integer(0)),
      upper_(is_lower ? integer(0) : bound),
      has_upper_(!is_lower),
      has_lower_(is_lower) {}

IntegerTypeBase::~IntegerTypeBase() = default;

const std::string& IntegerTypeBase::reference_name() const {
  if (reference_name_.empty())
    reference_name_ = range_name("integer", lower_, upper_, has_lower_, has_upper_);
  return reference_name_;
}

// An inverted range such as [5, 1] counts as finite: only the presence of
// both bounds is asked.
bool IntegerTypeBase::is_finite_domain() const { return has_lower_ && has_upper_; }

// Throws for a missing bound instead of handing out the filler 0, which would pass for a real
// limit. The reference points into this type and lives as long as it does.
const integer& IntegerTypeBase::lower_bound() const {
  if (!has_lower_) throw InvalidParameterError("No lower bound exists.");
  return lower_;
}

const integer& IntegerTypeBase::upper_bound() const {
  if (!has_upper_) throw InvalidParameterError("No upper bound exists.");
  return upper_;
}

RationalTypeBase::RationalTypeBase()
    : TypeBase(RATIONAL), lower_(0), upper_(0), has_upper_(false), has_lower_(false) {}

RationalTypeBase::RationalTypeBase(rational lower, rational upper)
    : TypeBase(RATIONAL), lower_(lower), upper_(upper), has_upper_(true), has_lower_(true) {}

// Same scheme as the one-sided integer range: is_lower picks the side that bound closes, and the
// other side gets a filler 0.
RationalTypeBase::RationalTypeBase(rational bound, bool is_lower)
    : TypeBase(RATIONAL),
      lower_(is_lower ? bound : rational(0)),
      upper_(is_lower ? rational(0) : bound),
      has_upper_(!is_lower),
      has_lower_(is_lower) {}

RationalTypeBase::~RationalTypeBase() = default;

const std::string& RationalTypeBase::reference_name() const {
  if (reference_name_.empty())
    reference_name_ = range_name("float", lower_, upper_, has_lower_, has_upper_);
  return reference_name_;
}

// Only a single point is a finite set of rationals.
bool RationalTypeBase::is_finite_domain() const {
  // The flags must be tested before the values: a range with lower bound 0 and no upper bound
  // stores 0 on both sides, and comparing the bounds alone would take it for a single point.
  return has_lower_ && has_upper_ && lower_ == upper_;
}

const rational& RationalTypeBase::lower_bound() const {
  if (!has_lower_) throw InvalidParameterError("No lower bound exists.");
  return lower_;
}

const rational& RationalTypeBase::upper_bound() const {
  if (!has_upper_) throw InvalidParameterError("No upper bound exists.");
  return upper_;
}

}  // namespace model
}  // namespace ridaz
