#ifndef RIDAZ_PARSERS_CONCAT_IF_STREAM_HPP
#define RIDAZ_PARSERS_CONCAT_IF_STREAM_HPP

// One input stream over the contents of several files, in list order: a
// PDDL domain file and its problem file read as one text.

#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/input_file.hpp"
#include "parsers/concat_stream_buf.hpp"

namespace ridaz {

class ConcatIfStream {
 public:
  // Opens every file; a file that cannot be read (missing, or a directory)
  // fails the construction
  // (the files opened before it are closed again).
  explicit ConcatIfStream(std::vector<std::string> file_names) {
    std::vector<std::streambuf*> sources;
    for (const std::string& name : file_names) {
      files_.push_back(std::make_unique<std::ifstream>());
      const char* const why = open_input_file(*files_.back(), name);
      if (why != nullptr) throw InvalidParameterError("Input file '" + name + "' " + why + "\n");
      sources.push_back(files_.back()->rdbuf());
    }
    buffer_ = std::make_unique<ConcatStreamBuf>(std::move(sources));
    stream_ = std::make_unique<std::istream>(buffer_.get());
    stream = stream_.get();
  }
  ConcatIfStream(const ConcatIfStream&) = delete;
  ConcatIfStream& operator=(const ConcatIfStream&) = delete;
  virtual ~ConcatIfStream() = default;

 private:
  // Destroyed in reverse: the stream, then the buffer, then the files.
  std::vector<std::unique_ptr<std::ifstream>> files_;
  std::unique_ptr<ConcatStreamBuf> buffer_;
  std::unique_ptr<std::istream> stream_;

 public:
  // The joined text.
  std::istream* stream = nullptr;
};

}  // namespace ridaz

#endif
