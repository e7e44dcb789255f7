/*
 * Implements the shape and tensor types and the default log sink. A tensor checks its value count
 * against the shape's volume once, on construction, and then holds the values as shared constant
 * data, so later readers can rely on the two agreeing.
 */
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "fdeep.hpp"

namespace fdeep {

shape5::shape5(std::size_t size_dim_5, std::size_t size_dim_4, std::size_t height,
               std::size_t width, std::size_t depth)
    : dims_{size_dim_5, size_dim_4, height, width, depth} {}

std::size_t shape5::volume() const {
  std::size_t v = 1;
  // A single zero dimension makes the volume 0, so empty tensors can exist and get_first has to
  // test for them.
  for (std::size_t d : dims_) v *= d;
  return v;
}

std::string shape5::to_string() const {
  std::ostringstream os;
  os << "(";
  for (std::size_t i = 0; i < dims_.size(); ++i) os << (i == 0 ? "" : ", ") << dims_[i];
  os << ")";
  return os.str();
}

tensor5::tensor5(shape5 const& shape, float_vec values) : shape_(shape) {
  if (values.size() != shape.volume()) {
    std::ostringstream os;
    os << "Invalid number of values for a tensor of shape " << shape.to_string() << ": "
       << values.size() << " given, " << shape.volume() << " expected";
    throw std::runtime_error(os.str());
  }
  // Moved into shared storage only after the check.
  values_ = std::make_shared<float_vec const>(std::move(values));
}

tensor5::tensor5(shape5 const& shape, float_type fill)
    : shape_(shape), values_(std::make_shared<float_vec const>(shape.volume(), fill)) {}

float_type tensor5::get_first() const {
  if (values_->empty()) throw std::runtime_error("Reading a value of an empty tensor");
  return values_->front();
}

void cout_logger(std::string const& message) { std::cout << message << std::endl; }

}  // namespace fdeep
