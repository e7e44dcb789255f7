/*
 * Builds small Sequential models as JSON, loads them through fdeep and checks predictions,
 * stored-case verification and the messages of refused models. One two-layer model, small enough
 * to work out by hand, is the common base; tests load it as it stands or change one part of the
 * JSON first. Loading goes through a string, except where a file or a missing path is the point.
 * Failures are observed as the text of a std::runtime_error, matched by a part of the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "fdeep/fdeep.hpp"

namespace {

using json = nlohmann::json;

json layer(std::string const& kind, json config) {
  return json{{"class_name", kind}, {"config", std::move(config)}};
}

// Shape and values are written as given and not compared, which lets the refusal cases store a
// tensor with too few values.
json tensor(std::vector<std::size_t> shape, std::vector<float> values) {
  return json{{"shape", shape}, {"values", values}};
}

// Input of three values; a linear dense layer of two units
// (x0 + x2 + 0.5, x1 + x2 - 1), dropout, and a relu unit a + 2b: the input
// (1, 2, 3) gives 12.5 and (-5, -5, 0) gives 0.
json two_layer_model(float expected_output) {
  // The argument goes into the first stored case only; the second always expects 0. For (1, 2, 3)
  // the hidden units give 1 + 3 + 0.5 = 4.5 and 2 + 3 - 1 = 4, and the output is 4.5 + 2 * 4 =
  // 12.5. For (-5, -5, 0) they give -4.5 and -6, so the sum is -16.5 and relu makes it 0.
  json m;
  m["architecture"] = {
      {"class_name", "Sequential"},
      {"config",
       {{"layers",
         {layer("InputLayer", {{"name", "in"}, {"batch_input_shape", {nullptr, 3}}}),
          layer("Dense", {{"name", "hidden"}, {"units", 2}, {"activation", "linear"}}),
          layer("Dropout", {{"name", "drop"}, {"rate", 0.5}}),
          layer("Dense", {{"name", "out"}, {"units", 1}, {"activation", "relu"}})}}}}};
  // Weights are stored input by input, with one value per unit: x0 feeds (1, 0), x1 feeds (0, 1)
  // and x2 feeds (1, 1). Storing them unit by unit would give a different model of the same size.
  m["trainable_params"] = {
      {"hidden", {{"weights", {1, 0, 0, 1, 1, 1}}, {"bias", {0.5, -1}}}},
      {"out", {{"weights", {1, 2}}, {"bias", {0}}}}};
  m["tests"] = {{{"inputs", {tensor({1, 1, 1, 1, 3}, {1, 2, 3})}},
                 {"outputs", {tensor({1, 1, 1, 1, 1}, {expected_output})}}},
                {{"inputs", {tensor({1, 1, 1, 1, 3}, {-5, -5, 0})}},
                 {"outputs", {tensor({1, 1, 1, 1, 1}, {0})}}}};
  return m;
}

// Messages go to an empty callback to keep the test output quiet. No epsilon is passed, so
// verification uses the library's default.
fdeep::model read(json const& m, bool verify = true) {
  return fdeep::read_model_from_string(m.dump(), verify, [](std::string const&) {});
}

float predict(fdeep::model const& m, std::vector<float> input) {
  // Taken before the call below, because the order in which arguments are evaluated is unspecified
  // and the vector may already have been moved from.
  std::size_t const size = input.size();
  fdeep::tensor5 t(fdeep::shape5(1, 1, 1, 1, size), std::move(input));
  return m.predict_single_output({t});
}

// The message of the runtime_error the call raises, "" if none.
template <class F>
std::string refusal(F f) {
  // Exceptions of nlohmann::json do not derive from std::runtime_error and would escape from here.
  // The cases with a missing bias and with broken JSON therefore also show that the loader reports
  // them as its own error.
  try {
    f();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "";
}

TEST(FdeepModel, LoadsFileVerifiesAndPredicts) {
  std::string const path = ::testing::TempDir() + "fdeep_two_layer.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << two_layer_model(12.5f).dump();
  std::vector<std::string> messages;
  fdeep::model m = fdeep::load_model(path, true, [&](std::string const& s) { messages.push_back(s); },
                                     0.0001f);
  // Removed before the predictions, so the model must not need its file once it is loaded.
  std::remove(path.c_str());
  EXPECT_FALSE(messages.empty());
  // The input and dropout layers count too. Dropout leaves predictions alone: the results below
  // are the full hand-computed values despite its rate of 0.5.
  EXPECT_EQ(m.layer_count(), 4u);
  // The null batch entry of the model is dropped and the remaining 3 is filled up with leading
  // ones to five dimensions.
  EXPECT_EQ(m.input_shape(), fdeep::shape5(1, 1, 1, 1, 3));
  EXPECT_FLOAT_EQ(predict(m, {1, 2, 3}), 12.5f);
  EXPECT_FLOAT_EQ(predict(m, {-5, -5, 0}), 0.0f);
  EXPECT_FLOAT_EQ(predict(m, {0, 0, 0}), 0.0f);  // relu(0.5 - 2)
  fdeep::tensor5s out = m.predict({fdeep::tensor5(fdeep::shape5(1, 1, 1, 1, 3), {1, 1, 1})});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].shape(), fdeep::shape5(1, 1, 1, 1, 1));
  // For (1, 1, 1) the hidden units give 2.5 and 1, so the output is 4.5.
  EXPECT_FLOAT_EQ(out[0].get_first(), 2.5f + 2 * 1.0f);
}

TEST(FdeepModel, VerificationToleranceIsTheGivenEpsilon) {
  struct Case {
    float stored;
    bool accepted;
  };
  // The model computes 12.5. A stored value off by 0.00008 passes and one off by 0.0002 fails, so
  // the tolerance lies between the two. -12.5 shows that the sign matters.
  for (Case c : {Case{12.5f, true}, Case{12.50008f, true}, Case{12.5002f, false},
                 Case{12.6f, false}, Case{-12.5f, false}}) {
    std::string const error = refusal([&] { read(two_layer_model(c.stored)); });
    EXPECT_EQ(error.empty(), c.accepted) << c.stored << ": " << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("Verification failed: test case 0"), std::string::npos);
    }
    // Without verification the stored cases are not run.
    EXPECT_EQ(refusal([&] { read(two_layer_model(c.stored), false); }), "");
  }
}

TEST(FdeepModel, RefusesWhatItDoesNotKnow) {
  struct Case {
    char const* what;
    // Changes one thing in a fresh copy of the two-layer model. Layers are addressed by position:
    // 0 is the input, 1 hidden, 2 dropout and 3 the output.
    std::function<void(json&)> change;
    char const* message;
  };
  std::vector<Case> const cases = {
      {"unknown layer",
       [](json& m) {
         m["architecture"]["config"]["layers"][2] = layer("Conv2D", {{"name", "conv"}});
       },
       "Unsupported layer type Conv2D (layer conv)"},
      {"unknown activation",
       [](json& m) { m["architecture"]["config"]["layers"][3]["config"]["activation"] = "mish"; },
       "Unsupported activation 'mish' in layer out"},
      {"stateful layer",
       [](json& m) { m["architecture"]["config"]["layers"][1]["config"]["stateful"] = true; },
       "Stateful models are not supported (layer hidden)"},
      {"weights of the wrong size",
       [](json& m) { m["trainable_params"]["hidden"]["weights"] = {1, 2, 3}; },
       "Layer hidden has 3 weights, 6 expected"},
      {"missing bias", [](json& m) { m["trainable_params"]["out"].erase("bias"); },
       "Invalid model file"},
      {"missing parameters", [](json& m) { m["trainable_params"].erase("out"); },
       "Missing parameters of layer out"},
      {"no input layer",
       [](json& m) { m["architecture"]["config"]["layers"].erase(0); },
       "The first layer must be an InputLayer"},
      {"functional model", [](json& m) { m["architecture"]["class_name"] = "Functional"; },
       "Unsupported model type Functional"},
      {"test input of a wrong shape",
       [](json& m) { m["tests"][0]["inputs"][0] = tensor({1, 1, 1, 1, 2}, {1, 2}); },
       "Invalid input shape (1, 1, 1, 1, 2)"},
      {"test tensor with too few values",
       [](json& m) { m["tests"][0]["inputs"][0] = tensor({1, 1, 1, 1, 3}, {1, 2}); },
       "Invalid number of values"},
  };
  for (Case const& c : cases) {
    json m = two_layer_model(12.5f);
    c.change(m);
    // Verification stays on here. The last two cases damage only the stored test tensors, not the
    // model itself.
    std::string const error = refusal([&] { read(m); });
    // A part of the message is enough, so the loader may put its own context around it.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_NE(refusal([] { fdeep::read_model_from_string("{ not json", true); }).find("Invalid model file"),
            std::string::npos);
  EXPECT_NE(refusal([] { fdeep::load_model("/nonexistent/model.json"); }).find("Cannot open"),
            std::string::npos);
}

TEST(FdeepModel, TensorsCheckTheirVolumeAndEvaluationChecksItsInput) {
  EXPECT_EQ(fdeep::shape5(1, 2, 3, 4, 5).volume(), 120u);
  // This constructor fills the whole volume, 2 * 3 = 6 values, with one number, while the one
  // taking a vector requires exactly as many values as the shape holds.
  EXPECT_EQ(fdeep::tensor5(fdeep::shape5(1, 1, 1, 2, 3), 0.5f).as_vector(),
            std::vector<float>(6, 0.5f));
  EXPECT_NE(refusal([] { fdeep::tensor5(fdeep::shape5(1, 1, 1, 1, 3), {1, 2}); })
                .find("Invalid number of values for a tensor of shape (1, 1, 1, 1, 3): 2 given, 3"),
            std::string::npos);
  fdeep::model m = read(two_layer_model(12.5f));
  EXPECT_NE(refusal([&] { predict(m, {1, 2, 3, 4}); }).find("Invalid input shape"),
            std::string::npos);
  EXPECT_NE(refusal([&] { m.predict({}); }).find("Invalid number of inputs: 0 given"),
            std::string::npos);
  // A model whose output holds two values gives no single output.
  json two = two_layer_model(12.5f);
  // Drops the output layer, so the two hidden units become the output. For (1, 2, 3) that is 4.5
  // and 4.
  two["architecture"]["config"]["layers"].erase(3);
  // The stored cases expect one output value and would no longer fit, so they go before read()
  // verifies. The parameters of the dropped layer stay behind, and the model must load with them.
  two.erase("tests");
  fdeep::model wide = read(two);
  EXPECT_EQ(wide.predict({fdeep::tensor5(fdeep::shape5(1, 1, 1, 1, 3), {1, 2, 3})})[0].as_vector(),
            (std::vector<float>{4.5f, 4.0f}));
  EXPECT_NE(refusal([&] { predict(wide, {1, 2, 3}); }).find("not a single value"),
            std::string::npos);
}

// One unit with weight 1 and no bias under each activation, and a flatten
// of a 2 x 2 input in front of a two-unit softmax.
TEST(FdeepModel, ActivationsAndFlatten) {
  struct Case {
    char const* activation;
    float input;
    float output;
  };
  // With weight 1 and no bias the activation receives the input itself. Softmax over a single unit
  // is 1 for any input, hard_sigmoid gives 0.2 * 1 + 0.5 = 0.7, and elu of -1 is exp(-1) - 1.
  for (Case c : {Case{"linear", -2, -2}, Case{"relu", -2, 0}, Case{"sigmoid", 0, 0.5f},
                 Case{"tanh", 1, std::tanh(1.0f)}, Case{"elu", -1, std::expm1(-1.0f)},
                 Case{"softplus", 0, std::log(2.0f)}, Case{"softsign", 1, 0.5f},
                 Case{"exponential", 1, std::exp(1.0f)}, Case{"hard_sigmoid", 1, 0.7f},
                 Case{"swish", 0, 0}, Case{"selu", 1, 1.0507009873554805f},
                 Case{"softmax", 3, 1}}) {
    // The model has no stored tests and gives its input as "shape" without a batch entry; both
    // must load with verification on.
    json m;
    m["architecture"] = {
        {"class_name", "Sequential"},
        {"config",
         {{"layers",
           {layer("InputLayer", {{"name", "in"}, {"shape", {1}}}),
            layer("Dense", {{"name", "d"}, {"units", 1}, {"activation", c.activation},
                            {"use_bias", false}})}}}}};
    // No bias is stored, which is accepted here because the layer sets use_bias to false.
    m["trainable_params"] = {{"d", {{"weights", {1}}}}};
    EXPECT_NEAR(predict(read(m), {c.input}), c.output, 1e-6) << c.activation;
  }
  json m;
  m["architecture"] = {
      {"class_name", "Sequential"},
      {"config",
       {{"layers",
         {layer("InputLayer", {{"name", "in"}, {"batch_input_shape", {nullptr, 2, 2}}}),
          layer("Flatten", {{"name", "flat"}}),
          layer("Dense", {{"name", "d"}, {"units", 2}, {"activation", "softmax"}})}}}}};
  // Four flattened inputs times two units make eight weights. The first two inputs feed unit 0
  // with weight 1 and the rest is 0, so the input (1, 0, 0, 0) gives (1, 0) before softmax.
  m["trainable_params"] = {{"d", {{"weights", {1, 0, 1, 0, 0, 0, 0, 0}}, {"bias", {0, 0}}}}};
  fdeep::model model = read(m);
  EXPECT_EQ(model.input_shape(), fdeep::shape5(1, 1, 1, 2, 2));
  fdeep::tensor5s out =
      model.predict({fdeep::tensor5(fdeep::shape5(1, 1, 1, 2, 2), {1, 0, 0, 0})});
  ASSERT_EQ(out[0].shape(), fdeep::shape5(1, 1, 1, 1, 2));
  float const e = std::exp(1.0f);
  // Softmax of (1, 0) is e / (e + 1) and 1 / (e + 1), about 0.731 and 0.269, which add up to 1.
  EXPECT_NEAR(out[0].as_vector()[0], e / (e + 1), 1e-6);
  EXPECT_NEAR(out[0].as_vector()[1], 1 / (e + 1), 1e-6);
}

}  // namespace
