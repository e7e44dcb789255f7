#pragma once

// Files named by a C caller. A file that cannot be read or written is an
// answer the caller reads in the slot as it stands, without an error class
// name: callers of the C interface compare those texts whole.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "api/call_frame.hpp"
#include "core/input_file.hpp"

namespace ridaz {
namespace api {

// Opens `name` for reading into `in`; when it cannot be, stores "File
// '<name>' does not exist!" or "File '<name>' is a directory, not a file!"
// in the slot and answers false. A null name is refused like any null
// text, as `argument`.
inline bool open_for_reading(std::ifstream& in, const char* name, const char* argument) {
  const std::string file = text(name, argument);
  const char* const why = open_input_file(in, file);
  if (why == nullptr) return true;
  ridaz_set_last_error_message(("File '" + file + "' " + why).c_str());
  return false;
}

// Whether anything at all goes by `name`: a file of any kind and any
// permissions, or a link, even a dangling one. Asked of the directory, not
// of the file, so a file that cannot be read still counts; when even that
// cannot be told, the name is taken to exist.
inline bool name_exists(const std::string& name) {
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


// The slot texts of an output file that cannot be opened or written; -1,
// the failure value of the dumps.
inline int unable_to_open(const std::string& name) {
  ridaz_set_last_error_message(("Unable to open file '" + name + "' for writing!").c_str());
  return -1;
}
inline int unable_to_write(const std::string& name) {
  ridaz_set_last_error_message(("Unable to write file '" + name + "'!").c_str());
  return -1;
}

}  // namespace api
}  // namespace ridaz
