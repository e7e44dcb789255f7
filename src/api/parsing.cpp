// Problems as text: reading ANML and PDDL files, writing ANML and PDDL
// files and the problem's ANML and PDDL texts.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "api/call_frame.hpp"
#include "api/files.hpp"
#include "api/handles.hpp"
#include "encoders/pddl_printer.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/anml_parser.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"

using namespace ridaz::api;
using ridaz::model::ProblemInstanceImpl;

namespace {

std::string anml_text(ridaz_problem problem) {
  std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
  std::ostringstream os;
  os << p;
  return os.str();
}

// The domain and problem texts of the PDDL writer, made in memory.
std::pair<std::string, std::string> pddl_texts(ridaz_problem problem) {
  ridaz::PddlPrinter printer(TO_CXX_PTR(problem), "pddldomain", "pddlproblem");
  std::ostringstream domain;
  std::ostringstream problem_text;
  printer.print_domain(domain);
  printer.print_problem(problem_text);
  return {domain.str(), problem_text.str()};
}

}  // namespace

extern "C" {

ridaz_problem ridaz_parse_anml(ridaz_env env, const char* filename) {
  return guard([&] {
    ridaz::AnmlParser parser(TO_CXX_PTR(env));
    std::ifstream in;
    if (!open_for_reading(in, filename, "filename")) return ridaz_problem{nullptr};
    in.unsetf(std::ios::skipws);
    return make_handle<ridaz_problem>(parser.parse(in));
  });
}

ridaz_problem ridaz_parse_pddl(ridaz_env env, const char* domain_filename,
                               const char* problem_filename) {
  return guard([&] {
    ridaz::PddlParser parser(TO_CXX_PTR(env));
    ridaz::ConcatIfStream files({text(domain_filename, "domain_filename"), text(problem_filename, "problem_filename")});
    files.stream->unsetf(std::ios::skipws);
    return make_handle<ridaz_problem>(parser.parse(*files.stream));
  });
}

// The file is checked first, then the problem; the text is made in memory
// before the file is touched, so a refusal never damages the file.
int ridaz_dump_anml(ridaz_problem problem, const char* filename) {
  return guard([&] {
    const std::string name = text(filename, "filename");
    OutputFile file(name);
    if (!file.writable()) return unable_to_open(name);
    const std::string content = anml_text(problem) + "\n";
    if (!file.write(content)) return unable_to_write(name);
    return 0;
  });
}

// Both files are checked first, then the texts are made; only then is
// either file touched, so a refused problem leaves both files as they were.
int ridaz_dump_pddl(ridaz_problem problem, const char* domain_filename,
                    const char* problem_filename) {
  return guard([&] {
    const std::string domain_name = text(domain_filename, "domain_filename");
    const std::string problem_name = text(problem_filename, "problem_filename");
    OutputFile domain_file(domain_name);
    if (!domain_file.writable()) return unable_to_open(domain_name);
    OutputFile problem_file(problem_name);
    if (!problem_file.writable()) return unable_to_open(problem_name);
    const std::pair<std::string, std::string> texts = pddl_texts(problem);
    if (!domain_file.write(texts.first)) return unable_to_write(domain_name);
    if (!problem_file.write(texts.second)) return unable_to_write(problem_name);
    return 0;
  });
}

char* ridaz_problem_get_anml(ridaz_problem problem) {
  return guard([&] { return owned_copy(anml_text(problem)); });
}

char* ridaz_problem_get_pddl(ridaz_problem problem) {
  return guard([&] {
    const std::pair<std::string, std::string> texts = pddl_texts(problem);
    return owned_copy("Domain:\n" + texts.first + "\nProblem:\n" + texts.second + "\n");
  });
}

}  // extern "C"
