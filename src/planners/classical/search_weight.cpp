#include "planners/classical/search_weight.hpp"

#include <charconv>
#include <string>

#include "core/configuration.hpp"
#include "core/errors.hpp"

namespace ridaz {

double search_weight(const Configuration& configuration) {
  const double weight = configuration.get_float_value("weight");
  // Also false for NaN.
  if (weight >= 0.0 && weight <= 1.0) return weight;
  // The shortest text that reads back as the value: a float set through
  // the C interface shows as the double it became.
  char text[32];
  const std::to_chars_result printed = std::to_chars(text, text + sizeof text, weight);
  throw InvalidParameterError("weight must be a number from 0 to 1, not " +
                              std::string(text, printed.ptr));
}

}  // namespace ridaz
