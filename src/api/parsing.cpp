// Problems as text: reading ANML and PDDL files, writing ANML files and the
// problem's ANML text.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/call_frame.hpp"
#include "api/files.hpp"
#include "api/handles.hpp"
#include "model/environment.hpp"
#include "model/problem_instance.hpp"
#include "model/problem_printer.hpp"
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

// Whether anything at all goes by `name`: a file of any kind and any
// permissions, or a link, even a dangling one. Asked of the directory, not
// of the file, so a file that cannot be read still counts; when even that
// cannot be told, the name is taken to exist.
bool name_exists(const std::string& name) {
  struct stat status;
  if (lstat(name.c_str(), &status) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// A file the dump may write. Writability is tested without truncating, so a
// dump refused later leaves an existing file as it was; a file the test had
// to create is removed again unless the dump is committed. Nothing that was
// there before the call is ever removed.
class OutputFile {
 public:
  explicit OutputFile(std::string name) : name_(std::move(name)) {
    existed_ = name_exists(name_);
    writable_ = std::ofstream(name_, std::ios::app).is_open();
  }
  ~OutputFile() {
    if (writable_ && !existed_ && !committed_) std::remove(name_.c_str());
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool writable() const { return writable_; }

  // Replaces the file's content by `content`; false when any part of the
  // write, the flush or the close failed.
  bool write(const std::string& content) {
    committed_ = true;
    std::ofstream out(name_, std::ios::trunc);
    out << content;
    out.flush();
    out.close();
    return !out.fail();
  }

 private:
  std::string name_;
  bool existed_ = false;
  bool writable_ = false;
  bool committed_ = false;
};

}  // namespace

extern "C" {

ridaz_problem ridaz_parse_anml(ridaz_env env, const char* filename) {
  return guard([&] {
    ridaz::AnmlParser parser(TO_CXX_PTR(env));
    std::ifstream in;
    if (!open_for_reading(in, filename)) return ridaz_problem{nullptr};
    in.unsetf(std::ios::skipws);
    return make_handle<ridaz_problem>(parser.parse(in));
  });
}

ridaz_problem ridaz_parse_pddl(ridaz_env env, const char* domain_filename,
                               const char* problem_filename) {
  return guard([&] {
    ridaz::PddlParser parser(TO_CXX_PTR(env));
    ridaz::ConcatIfStream files({text(domain_filename), text(problem_filename)});
    files.stream->unsetf(std::ios::skipws);
    return make_handle<ridaz_problem>(parser.parse(*files.stream));
  });
}

// The file is checked first, then the problem; the text is made in memory
// before the file is touched, so a refusal never damages the file.
int ridaz_dump_anml(ridaz_problem problem, const char* filename) {
  return guard([&] {
    const std::string name = text(filename);
    OutputFile file(name);
    if (!file.writable()) {
      ridaz_set_last_error_message(("Unable to open file '" + name + "' for writing!").c_str());
      return -1;
    }
    const std::string content = anml_text(problem) + "\n";
    if (!file.write(content)) {
      ridaz_set_last_error_message(("Unable to write file '" + name + "'!").c_str());
      return -1;
    }
    return 0;
  });
}

char* ridaz_problem_get_anml(ridaz_problem problem) {
  return guard([&] { return owned_copy(anml_text(problem)); });
}

}  // extern "C"
