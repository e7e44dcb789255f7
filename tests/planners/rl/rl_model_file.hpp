#pragma once

// A learned-heuristic model of one dense unit over a state vector of three
// entries, written to a file of the test's own: CTest runs tests in
// parallel, and other test runs may share the directory.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include <unistd.h>

namespace ridaz {
namespace testing {

class RLModelFile {
 public:
  RLModelFile()
      : path_(::testing::TempDir() + "rl_model_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
              std::to_string(::getpid()) + ".json") {}
  ~RLModelFile() { std::remove(path_.c_str()); }
  RLModelFile(RLModelFile const&) = delete;
  RLModelFile& operator=(RLModelFile const&) = delete;

  std::string const& path() const { return path_; }

  // activation(weights . v + bias). A linear model also stores the test
  // case v = (1, 1, 0), which the loader checks.
  void write(std::array<float, 3> const& weights, float bias,
             std::string const& activation = "linear") const {
    using json = nlohmann::json;
    auto layer = [](char const* kind, json config) {
      return json{{"class_name", kind}, {"config", config}};
    };
    json m;
    m["architecture"] = {
        {"class_name", "Sequential"},
        {"config",
         {{"layers",
           {layer("InputLayer", {{"name", "in"}, {"shape", {3}}}),
            layer("Dense", {{"name", "v"}, {"units", 1}, {"activation", activation}})}}}}};
    m["trainable_params"] = {
        {"v", {{"weights", {weights[0], weights[1], weights[2]}}, {"bias", {bias}}}}};
    if (activation == "linear") {
      float const output = weights[0] + weights[1] + bias;
      m["tests"] = {{{"inputs", {{{"shape", {1, 1, 1, 1, 3}}, {"values", {1, 1, 0}}}}},
                     {"outputs", {{{"shape", {1, 1, 1, 1, 1}}, {"values", {output}}}}}}};
    }
    std::ofstream(path_) << m.dump();
  }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace ridaz
