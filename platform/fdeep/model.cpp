// Loading, verifying and evaluating a sequential feed-forward network. The
// layers are checked against each other once, when the model is read, so an
// evaluation only has to check its input.

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "fdeep.hpp"

namespace fdeep {

namespace {

using json = nlohmann::json;
using RowMatrix = Eigen::Matrix<float_type, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Marked noreturn so that functions whose last statement is a call to it, such as
// activation_named, need no return value after it.
[[noreturn]] void fail(std::string const& message) { throw std::runtime_error(message); }

// Dense layers change nothing but the depth, so (1, 1, 1, 3, 4) with 2 units becomes (1, 1, 1, 3,
// 2).
shape5 with_depth(shape5 const& s, std::size_t depth) {
  return shape5(s.size_dim_5(), s.size_dim_4(), s.height(), s.width(), depth);
}

// Up to four dimensions (the batch excluded) fill the shape from its end.
shape5 shape_from_dims(std::vector<std::size_t> const& dims, std::string const& what) {
  // The upper limit also keeps 5 - dims.size() below from wrapping around, as the subtraction is
  // unsigned.
  if (dims.empty() || dims.size() > 4) {
    fail("Unsupported input shape of " + what + ": between one and four dimensions expected");
  }
  // Missing outer dimensions become 1: {28, 28, 3} starts from two ones and ends as (1, 1, 28, 28,
  // 3).
  std::vector<std::size_t> full(5 - dims.size(), 1);
  full.insert(full.end(), dims.begin(), dims.end());
  return shape5(full[0], full[1], full[2], full[3], full[4]);
}

using Activation = void (*)(float_vec& values, std::size_t depth);

// Rewrites the values in place, one by one. The activations built on it treat elements
// independently, which is why they leave their depth argument unnamed.
template <class F>
void each(float_vec& values, F f) {
  for (float_type& v : values) v = f(v);
}

void linear(float_vec&, std::size_t) {}
void relu(float_vec& v, std::size_t) { each(v, [](float_type x) { return std::max(x, 0.0f); }); }
void sigmoid(float_vec& v, std::size_t) {
  each(v, [](float_type x) { return 1.0f / (1.0f + std::exp(-x)); });
}
// A straight line clipped to [0, 1]: 0 gives 0.5, and the result stays at 0 below -2.5 and at 1
// above 2.5.
void hard_sigmoid(float_vec& v, std::size_t) {
  each(v, [](float_type x) { return std::min(1.0f, std::max(0.0f, 0.2f * x + 0.5f)); });
}
void tanh_(float_vec& v, std::size_t) { each(v, [](float_type x) { return std::tanh(x); }); }
// Negative inputs approach -1, so -1 gives about -0.632. expm1 keeps the digits that exp(x) - 1
// would lose for x close to zero.
void elu(float_vec& v, std::size_t) {
  each(v, [](float_type x) { return x >= 0.0f ? x : std::expm1(x); });
}
void selu(float_vec& v, std::size_t) {
  float_type const alpha = 1.6732632423543772f;
  float_type const scale = 1.0507009873554805f;
  // The scale applies to both branches, alpha to the negative one alone: 1 gives about 1.051 and
  // -1 gives about -1.111.
  each(v, [&](float_type x) { return scale * (x >= 0.0f ? x : alpha * std::expm1(x)); });
}
void softplus(float_vec& v, std::size_t) {
  // Equal to log(1 + exp(x)) but rearranged so that the exponent is never positive. For x = 100 it
  // gives 100, where exp(100) would already overflow a float.
  each(v, [](float_type x) { return std::log1p(std::exp(-std::abs(x))) + std::max(x, 0.0f); });
}
void softsign(float_vec& v, std::size_t) {
  each(v, [](float_type x) { return x / (1.0f + std::abs(x)); });
}
void exponential(float_vec& v, std::size_t) { each(v, [](float_type x) { return std::exp(x); }); }
void swish(float_vec& v, std::size_t) {
  each(v, [](float_type x) { return x / (1.0f + std::exp(-x)); });
}
// Along the depth of each row; the largest value is taken off first so that
// large inputs do not overflow.
void softmax(float_vec& v, std::size_t depth) {
  // The depth must not be zero, or the loop would not advance. Here it is a dense layer's unit
  // count, which make_layer refuses when zero.
  for (std::size_t start = 0; start + depth <= v.size(); start += depth) {
    auto first = v.begin() + static_cast<std::ptrdiff_t>(start);
    auto last = first + static_cast<std::ptrdiff_t>(depth);
    float_type const top = *std::max_element(first, last);
    float_type sum = 0.0f;
    // The assignment yields the new value, so one pass both replaces and sums. For finite input
    // the largest element becomes exp(0) = 1, so the sum is at least 1 and the division below is
    // well defined: {1000, 1000} turns into {1, 1} and then {0.5, 0.5}.
    for (auto it = first; it != last; ++it) sum += (*it = std::exp(*it - top));
    for (auto it = first; it != last; ++it) *it /= sum;
  }
}

// Resolves the name while the model is being built, so an evaluation calls through a plain
// function pointer without comparing text. The match is exact, case included, and "silu" and
// "swish" share one function.
Activation activation_named(std::string const& name, std::string const& layer) {
  static std::pair<char const*, Activation> const table[] = {
      {"linear", linear},         {"relu", relu},
      {"sigmoid", sigmoid},       {"hard_sigmoid", hard_sigmoid},
      {"tanh", tanh_},            {"elu", elu},
      {"selu", selu},             {"softplus", softplus},
      {"softsign", softsign},     {"exponential", exponential},
      {"swish", swish},           {"silu", swish},
      {"softmax", softmax},
  };
  for (auto const& entry : table) {
    if (name == entry.first) return entry.second;
  }
  fail("Unsupported activation '" + name + "' in layer " + layer);
}

// Checks each element itself so that the error names the list concerned. Integers pass as numbers
// and are converted to float, while null, booleans and strings are refused.
std::vector<float_type> floats(json const& j, std::string const& what) {
  if (!j.is_array()) fail("Invalid model file: " + what + " is not a list of numbers");
  std::vector<float_type> values;
  values.reserve(j.size());
  for (json const& x : j) {
    if (!x.is_number()) fail("Invalid model file: " + what + " is not a list of numbers");
    values.push_back(x.get<float_type>());
  }
  return values;
}

// Does not compare the number of values with the shape, because the tensor5 constructor does. A
// missing key throws a JSON exception, which read_model_from_string turns into the usual error.
tensor5 tensor_from_json(json const& j, std::string const& what) {
  std::vector<std::size_t> dims = j.at("shape").get<std::vector<std::size_t>>();
  if (dims.size() != 5) fail("Invalid model file: the shape of " + what + " has not five dimensions");
  return tensor5(shape5(dims[0], dims[1], dims[2], dims[3], dims[4]),
                 floats(j.at("values"), "the values of " + what));
}

}  // namespace

// One layer of the chain: it knows its output shape and maps a tensor of
// its input shape to one of its output shape.
class Layer {
 public:
  explicit Layer(std::string name) : name_(std::move(name)) {}
  // Layers are deleted through a unique_ptr to this base class, which requires a virtual
  // destructor.
  virtual ~Layer() = default;
  virtual tensor5 apply(tensor5 const& input) const = 0;
  // Must agree with the shape that apply gives its result: build uses this function to size the
  // next layer's weights before a tensor has passed through the chain.
  virtual shape5 output_shape(shape5 const& input) const = 0;
  std::string const& name() const { return name_; }

 private:
  std::string name_;
};

namespace {

class IdentityLayer : public Layer {
 public:
  using Layer::Layer;
  // The returned tensor shares its values with the input, so nothing is copied element by element.
  tensor5 apply(tensor5 const& input) const override { return input; }
  shape5 output_shape(shape5 const& input) const override { return input; }
};

class FlattenLayer : public Layer {
 public:
  using Layer::Layer;
  // Only the shape changes. The values are already stored with the depth varying fastest, so (1,
  // 1, 2, 3, 4) becomes (1, 1, 1, 1, 24) with its values in the same order.
  tensor5 apply(tensor5 const& input) const override {
    return tensor5(output_shape(input.shape()), input.as_vector());
  }
  shape5 output_shape(shape5 const& input) const override {
    return shape5(1, 1, 1, 1, input.volume());
  }
};

// Relies on make_layer having checked the sizes: weights_ holds inputs_ * units_ values and bias_
// holds either units_ values or none. The Eigen maps below read raw memory by these counts and
// would run past the vectors if they were wrong.
class DenseLayer : public Layer {
 public:
  DenseLayer(std::string name, std::size_t inputs, std::size_t units, float_vec weights,
             float_vec bias, Activation activation)
      : Layer(std::move(name)),
        inputs_(inputs),
        units_(units),
        weights_(std::move(weights)),
        bias_(std::move(bias)),
        activation_(activation) {}

  // Treats the tensor as a matrix with one row per position and the depth as columns, and
  // multiplies it by the weights. With input (1, 2), 3 units and weights {1, 2, 3, 4, 5, 6}, the
  // row is (1*1 + 2*4, 1*2 + 2*5, 1*3 + 2*6) = (9, 12, 15) before bias and activation.
  tensor5 apply(tensor5 const& input) const override {
    std::size_t const rows = input.shape().volume() / inputs_;
    // The maps are views on existing memory, not copies. Their row-major order has to match both
    // the tensor layout and the weight order of the model file.
    Eigen::Map<RowMatrix const> x(input.as_vector().data(), static_cast<Eigen::Index>(rows),
                                  static_cast<Eigen::Index>(inputs_));
    Eigen::Map<RowMatrix const> w(weights_.data(), static_cast<Eigen::Index>(inputs_),
                                  static_cast<Eigen::Index>(units_));
    float_vec out(rows * units_);
    Eigen::Map<RowMatrix> y(out.data(), static_cast<Eigen::Index>(rows),
                            static_cast<Eigen::Index>(units_));
    // noalias lets Eigen write the product straight into y without a temporary. This is correct
    // because out is a fresh vector that overlaps neither x nor w.
    y.noalias() = x * w;
    // An empty bias stands for a layer with use_bias off.
    if (!bias_.empty()) {
      Eigen::Map<Eigen::Matrix<float_type, 1, Eigen::Dynamic> const> b(
          bias_.data(), static_cast<Eigen::Index>(units_));
      y.rowwise() += b;
    }
    // y is a view of out, so out already holds the result here. units_ is the row length over
    // which softmax normalises.
    activation_(out, units_);
    return tensor5(output_shape(input.shape()), std::move(out));
  }
  shape5 output_shape(shape5 const& input) const override { return with_depth(input, units_); }

 private:
  std::size_t inputs_;
  std::size_t units_;
  float_vec weights_;
  float_vec bias_;
  Activation activation_;
};

}  // namespace

// Filled by build and then held as const, so copies of a model can share one instance. The
// InputLayer is represented by input_shape alone and has no entry in layers, hence the + 1 in
// layer_count.
struct model::impl {
  shape5 input_shape{1, 1, 1, 1, 1};
  std::vector<std::unique_ptr<Layer>> layers;
};

model::model(std::shared_ptr<impl const> implementation) : impl_(std::move(implementation)) {}

shape5 const& model::input_shape() const { return impl_->input_shape; }

std::size_t model::layer_count() const { return impl_->layers.size() + 1; }

tensor5s model::predict(tensor5s const& inputs) const {
  if (inputs.size() != 1) {
    fail("Invalid number of inputs: " + std::to_string(inputs.size()) + " given, 1 expected");
  }
  // The one shape check of an evaluation. The layers do not check again, since build has already
  // fitted each of them to the shape that the previous one produces.
  if (inputs.front().shape() != impl_->input_shape) {
    fail("Invalid input shape " + inputs.front().shape().to_string() + ", expected " +
         impl_->input_shape.to_string());
  }
  tensor5 t = inputs.front();
  // Each result replaces the previous tensor, whose values are released once no other tensor
  // shares them. A model without further layers returns its input.
  for (auto const& layer : impl_->layers) t = layer->apply(t);
  return tensor5s{t};
}

float_type model::predict_single_output(tensor5s const& inputs) const {
  tensor5s const outputs = predict(inputs);
  // predict returns exactly one tensor, so front() is valid in the message as well. The volume
  // test refuses empty outputs along with those of several values.
  if (outputs.size() != 1 || outputs.front().shape().volume() != 1) {
    fail("The model's output is not a single value: its shape is " +
         outputs.front().shape().to_string());
  }
  return outputs.front().get_first();
}

namespace {

// Builds the layer for an incoming tensor of shape `input`, which build carries along the chain.
// Dropout and Flatten return before the parameters are looked at, so they need no entry there.
std::unique_ptr<Layer> make_layer(json const& spec, json const& params, shape5 const& input) {
  std::string const kind = spec.at("class_name").get<std::string>();
  json const& config = spec.at("config");
  std::string const name = config.value("name", std::string("<unnamed>"));
  if (config.value("stateful", false)) fail("Stateful models are not supported (layer " + name + ")");
  if (kind == "Dropout") return std::make_unique<IdentityLayer>(name);
  if (kind == "Flatten") return std::make_unique<FlattenLayer>(name);
  if (kind != "Dense") fail("Unsupported layer type " + kind + " (layer " + name + ")");

  std::size_t const units = config.at("units").get<std::size_t>();
  if (units == 0) fail("Dense layer " + name + " has no units");
  Activation activation = activation_named(config.value("activation", std::string("linear")), name);
  if (!params.contains(name)) fail("Missing parameters of layer " + name);
  json const& p = params.at(name);
  float_vec weights = floats(p.at("weights"), "the weights of layer " + name);
  // The layer works on the depth alone and does not flatten: for an input of (1, 1, 1, 3, 4) and 2
  // units it wants 4 * 2 = 8 weights, not 24.
  std::size_t const inputs = input.depth();
  if (weights.size() != inputs * units) {
    fail("Layer " + name + " has " + std::to_string(weights.size()) + " weights, " +
         std::to_string(inputs * units) + " expected for " + std::to_string(inputs) +
         " inputs and " + std::to_string(units) + " units");
  }
  float_vec bias;
  // A missing "use_bias" counts as true, and then the "bias" list has to be present. With false, a
  // stored bias is ignored.
  if (config.value("use_bias", true)) {
    bias = floats(p.at("bias"), "the bias of layer " + name);
    if (bias.size() != units) {
      fail("Layer " + name + " has " + std::to_string(bias.size()) + " bias values, " +
           std::to_string(units) + " expected");
    }
  }
  return std::make_unique<DenseLayer>(name, inputs, units, std::move(weights), std::move(bias),
                                      activation);
}

std::shared_ptr<model::impl> build(json const& root) {
  json const& architecture = root.at("architecture");
  std::string const kind = architecture.at("class_name").get<std::string>();
  if (kind != "Sequential") fail("Unsupported model type " + kind);
  json const& layers = architecture.at("config").at("layers");
  if (!layers.is_array() || layers.empty()) fail("Invalid model file: the model has no layers");
  // Has to be a named object that outlives params, which is a reference. Without
  // "trainable_params" a model of Dropout and Flatten layers still loads, while a dense layer is
  // refused in make_layer.
  json const empty = json::object();
  json const& params = root.contains("trainable_params") ? root.at("trainable_params") : empty;

  auto result = std::make_shared<model::impl>();
  json const& first = layers.front();
  std::string const first_kind = first.at("class_name").get<std::string>();
  json const& first_config = first.at("config");
  std::string const first_name = first_config.value("name", std::string("<unnamed>"));
  if (first_kind != "InputLayer") {
    fail("The first layer must be an InputLayer, found " + first_kind + " (layer " + first_name +
         ")");
  }
  std::vector<std::size_t> dims;
  if (first_config.contains("batch_input_shape")) {
    json const& batch = first_config.at("batch_input_shape");
    if (!batch.is_array() || batch.empty()) fail("Invalid input shape of layer " + first_name);
    // Entry 0 is the batch size, usually null, and is skipped. [null, 4] gives {4}, and [null]
    // gives no dimensions, which shape_from_dims refuses.
    for (std::size_t i = 1; i < batch.size(); ++i) dims.push_back(batch[i].get<std::size_t>());
  } else {
    dims = first_config.at("shape").get<std::vector<std::size_t>>();
  }
  result->input_shape = shape_from_dims(dims, "layer " + first_name);

  // Follows the tensor's shape from layer to layer, so a weight count that does not fit the
  // preceding output is found at loading time.
  shape5 shape = result->input_shape;
  for (std::size_t i = 1; i < layers.size(); ++i) {
    if (layers[i].at("class_name").get<std::string>() == "InputLayer") {
      fail("Models with more than one input are not supported (layer " +
           layers[i].at("config").value("name", std::string("<unnamed>")) + ")");
    }
    result->layers.push_back(make_layer(layers[i], params, shape));
    shape = result->layers.back()->output_shape(shape);
  }
  return result;
}

bool close_enough(float_type value, float_type expected, float_type epsilon) {
  // NaN compares unequal even to itself, so it needs its own rule: a stored NaN is matched by a
  // computed NaN and by nothing else.
  if (std::isnan(value) || std::isnan(expected)) return std::isnan(value) && std::isnan(expected);
  return std::abs(value - expected) <= epsilon;
}

void verify(model const& m, json const& tests, float_type epsilon, logger const& log) {
  if (!tests.is_array()) fail("Invalid model file: the test cases are not a list");
  log("Running " + std::to_string(tests.size()) + " test case(s)");
  for (std::size_t t = 0; t < tests.size(); ++t) {
    std::string const which = "test case " + std::to_string(t);
    tensor5s inputs;
    for (json const& input : tests[t].at("inputs")) inputs.push_back(tensor_from_json(input, which));
    tensor5s expected;
    for (json const& output : tests[t].at("outputs")) {
      expected.push_back(tensor_from_json(output, which));
    }
    // A test case with the wrong number or shape of inputs is refused by predict itself, with its
    // own message.
    tensor5s const outputs = m.predict(inputs);
    if (outputs.size() != expected.size()) {
      fail("Verification failed: " + which + " expects " + std::to_string(expected.size()) +
           " outputs, the model gives " + std::to_string(outputs.size()));
    }
    for (std::size_t o = 0; o < outputs.size(); ++o) {
      // Equal shapes imply equally many values, because tensor5 enforces the count. This is what
      // makes indexing want by the size of got valid below.
      if (outputs[o].shape() != expected[o].shape()) {
        fail("Verification failed: " + which + ", output " + std::to_string(o) + " has shape " +
             outputs[o].shape().to_string() + ", expected " + expected[o].shape().to_string());
      }
      float_vec const& got = outputs[o].as_vector();
      float_vec const& want = expected[o].as_vector();
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (!close_enough(got[i], want[i], epsilon)) {
          std::ostringstream os;
          os << "Verification failed: " << which << ", output " << o << ", value " << i << " is "
             << got[i] << ", expected " << want[i];
          fail(os.str());
        }
      }
    }
  }
}

}  // namespace

// The parameter is called verify_model because the header's name for it, verify, would hide the
// function of that name called below.
model read_model_from_string(std::string const& content, bool verify_model, logger const& log,
                             float_type verify_epsilon) {
  try {
    json const root = json::parse(content);
    model m(build(root));
    // A file without "tests" is accepted unverified, and no message is logged about it.
    if (verify_model && root.contains("tests")) verify(m, root.at("tests"), verify_epsilon, log);
    return m;
  } catch (json::exception const& e) {
    fail(std::string("Invalid model file: ") + e.what());
  }
}

model load_model(std::string const& path, bool verify_model, logger const& log,
                 float_type verify_epsilon) {
  std::ifstream in(path);
  if (!in) fail("Cannot open the model file " + path);
  log("Loading model " + path);
  std::stringstream content;
  // Reads the whole file before parsing. An empty file leaves empty text, which the parser
  // refuses.
  content << in.rdbuf();
  model m = read_model_from_string(content.str(), verify_model, log, verify_epsilon);
  // Reached only after parsing and any requested verification have succeeded, since failures leave
  // by exception.
  log("Model " + path + " loaded");
  return m;
}

}  // namespace fdeep
