#pragma once

// A small feed-forward network evaluator: reads a network from a JSON model
// file, checks it against the test cases the file carries, and evaluates it
// on tensors of five dimensions. It covers what a value network over a flat
// input needs: an input layer, dense layers with the usual activations,
// dropout (the identity when evaluating) and flatten. Every failure is a
// std::runtime_error whose text says what was refused.
//
// The model file is one JSON object:
//   "architecture": {"class_name": "Sequential", "config": {"layers": [...]}}
//     each layer {"class_name": C, "config": {"name": N, ...}}, C one of
//     "InputLayer" (config "batch_input_shape": [null, d1, ...] or
//     "shape": [d1, ...], one to four dimensions), "Dense" ("units",
//     "activation", "use_bias"), "Dropout", "Flatten";
//   "trainable_params": {N: {"weights": [...], "bias": [...]}} for each
//     dense layer, weights row by row (input i, unit u at i * units + u);
//   "tests": [{"inputs": [T], "outputs": [T]}] with
//     T = {"shape": [five dimensions], "values": [...]}.
// Anything else, including a stateful model, is refused.
//
// The header keeps the linear algebra and the JSON reader out of its users.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fdeep {

using float_type = float;
using float_vec = std::vector<float_type>;

// Five dimensions, outermost first; the last one is the depth, along which
// a dense layer works.
class shape5 {
 public:
  shape5(std::size_t size_dim_5, std::size_t size_dim_4, std::size_t height, std::size_t width,
         std::size_t depth);

  std::size_t volume() const;
  std::size_t size_dim_5() const { return dims_[0]; }
  std::size_t size_dim_4() const { return dims_[1]; }
  std::size_t height() const { return dims_[2]; }
  std::size_t width() const { return dims_[3]; }
  std::size_t depth() const { return dims_[4]; }

  bool operator==(shape5 const& other) const { return dims_ == other.dims_; }
  bool operator!=(shape5 const& other) const { return !(*this == other); }

  // "(a, b, c, d, e)".
  std::string to_string() const;

 private:
  std::vector<std::size_t> dims_;
};

// A shape with its values, the depth varying fastest.
class tensor5 {
 public:
  // Refuses a value count that is not the shape's volume.
  tensor5(shape5 const& shape, float_vec values);
  tensor5(shape5 const& shape, float_type fill);

  shape5 const& shape() const { return shape_; }
  float_vec const& as_vector() const { return *values_; }
  // The first value; refused on an empty tensor.
  float_type get_first() const;

 private:
  shape5 shape_;
  // Shared: copies of a tensor are cheap and nothing changes it in place.
  std::shared_ptr<float_vec const> values_;
};

using tensor5s = std::vector<tensor5>;

using logger = std::function<void(std::string const&)>;
// Writes each message with a line end to the standard output stream.
void cout_logger(std::string const& message);

class model {
 public:
  // The model's outputs for one list of inputs: exactly one input, of the
  // input layer's shape.
  tensor5s predict(tensor5s const& inputs) const;
  // The only value of the only output; refused when it holds more or less.
  float_type predict_single_output(tensor5s const& inputs) const;

  shape5 const& input_shape() const;
  // How many layers the model has, the input layer included.
  std::size_t layer_count() const;

  struct impl;
  explicit model(std::shared_ptr<impl const> implementation);

 private:
  std::shared_ptr<impl const> impl_;
};

// Reads the model file. With verify, every stored test case is run and each
// output value must lie within verify_epsilon of the stored one.
model load_model(std::string const& path, bool verify = true, logger const& log = cout_logger,
                 float_type verify_epsilon = 0.0001f);
// The same from the file's text.
model read_model_from_string(std::string const& content, bool verify = true,
                             logger const& log = cout_logger,
                             float_type verify_epsilon = 0.0001f);

}  // namespace fdeep
