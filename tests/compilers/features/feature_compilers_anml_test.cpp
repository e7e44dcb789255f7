// The feature compilers on problems read from ANML: the printed result of
// each against its golden text.

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/features/bounder.hpp"
#include "compilers/features/contains_compiler.hpp"
#include "compilers/features/intermediate_effects_compiler.hpp"
#include "compilers/features/usertype_fluents_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/anml_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

// parse() reads a problem into the fixture's env, compiled() runs a transformer and prints its
// result_problem, and golden() supplies the text to compare with. The comparison is exact, so a
// change in names, order or spacing of the printer shows up too.
class FeatureCompilersAnmlTest : public CompilerTest {
 protected:
  static std::string path(const std::string& name) {
    // RIDAZ_TEST_DATA_DIR has to be defined as a string when the tests are built.
    return std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/" + name;
  }
  std::shared_ptr<ProblemInstanceImpl> parse(const std::string& name) {
    std::ifstream in(path(name));
    // A file that can't be opened marks the test as failed and names the file, but the parser
    // still runs on the bad stream.
    EXPECT_TRUE(in) << name;
    AnmlParser parser(env);
    return parser.parse(in);
  }
  static std::string golden(const std::string& name) {
    std::ifstream in(path(name));
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The problem's text, ending in a line end as the golden files do.
  static std::string anml(const std::shared_ptr<ProblemInstanceImpl>& problem) {
    std::ostringstream os;
    // The standard operator<< for shared_ptr prints an address, so the problem printer's own
    // overload has to be visible here.
    os << problem << "\n";
    return os.str();
  }
  std::string compiled(model::BasicTransformer& compiler) {
    // Taking the base class lets one helper serve all four compilers. result_problem is read only
    // after do_computation() has run.
    compiler.do_computation();
    return anml(compiler.result_problem);
  }
};

TEST_F(FeatureCompilersAnmlTest, ContainsStatements) {
  model::ContainsCompiler compiler(parse("features.contains.anml"));
  EXPECT_EQ(compiled(compiler), golden("features.contains.golden"));
}

TEST_F(FeatureCompilersAnmlTest, IntermediateEffects) {
  model::IntermediateEffectsCompiler compiler(parse("features.cut.anml"), rational(1, 10));
  EXPECT_EQ(compiled(compiler), golden("features.cut.golden"));
}

TEST_F(FeatureCompilersAnmlTest, ObjectValuedFluents) {
  model::UserTypeFluentsCompiler compiler(parse("features.objects.anml"));
  EXPECT_EQ(compiled(compiler), golden("features.objects.golden"));
}

TEST_F(FeatureCompilersAnmlTest, BoundedObjects) {
  // Both problems are parsed in the same env before the Bounder gets them.
  model::Bounder compiler(parse("features.bounded.anml"), parse("features.universe.anml"));
  EXPECT_EQ(compiled(compiler), golden("features.bounded.golden"));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
