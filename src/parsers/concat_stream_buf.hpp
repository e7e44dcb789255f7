#ifndef RIDAZ_PARSERS_CONCAT_STREAM_BUF_HPP
#define RIDAZ_PARSERS_CONCAT_STREAM_BUF_HPP

// A read-only stream buffer over several sources, one after another, read in
// blocks straight into its get area.
//
// When a source that delivered text does not end with a line end, one is
// delivered before the next source: otherwise a domain file ending in a
// comment would swallow the first line of the problem file. Sources that
// end with a line end read exactly as their concatenation.

#include <cstddef>
#include <streambuf>
#include <utility>
#include <vector>

namespace ridaz {

class ConcatStreamBuf : public std::streambuf {
 public:
  // The sources are not owned.
  explicit ConcatStreamBuf(std::vector<std::streambuf*> sources)
      : sources_(std::move(sources)) {
    setg(block_, block_, block_);
  }
  ~ConcatStreamBuf() override = default;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    while (current_ < sources_.size()) {
      std::streamsize count = sources_[current_]->sgetn(block_, block_size);
      if (count > 0) {
        delivered_ = true;
        last_ = block_[count - 1];
        setg(block_, block_, block_ + count);
        return traits_type::to_int_type(block_[0]);
      }
      // This source is exhausted (or failed, which reads the same).
      const bool needs_line_end = delivered_ && last_ != '\n';
      delivered_ = false;
      ++current_;
      if (needs_line_end && current_ < sources_.size()) {
        block_[0] = '\n';
        setg(block_, block_, block_ + 1);
        return traits_type::to_int_type('\n');
      }
    }
    setg(block_, block_, block_);
    return traits_type::eof();
  }

 private:
  static constexpr std::streamsize block_size = 1024;

  std::size_t current_ = 0;
  std::vector<std::streambuf*> sources_;
  char block_[block_size];
  bool delivered_ = false;  // the current source has given some text
  char last_ = '\n';        // the last character it gave
};

}  // namespace ridaz

#endif
