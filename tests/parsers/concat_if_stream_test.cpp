/*
 * Checks that a list of files can be read as one stream, in list order, with a line end put
 * between two texts only where the first lacks one. Each test writes its files to a temporary
 * directory and reads through the `stream` member. Long files, reads past the end, an empty list
 * and missing files have their own tests.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/parser_test_support.hpp"

namespace {

using ridaz::test::TempDirectory;

// Stream buffer iterators pass on every character; formatted reading with >> would drop the white
// space these tests compare.
std::string read_all(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ConcatIfStream, JoinsFilesInListOrder) {
  TempDirectory dir;
  const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
      // Files ending with a line end read as their plain concatenation.
      {{"a\n", "b\n"}, "a\nb\n"},
      {{"(domain)\n", "", "(problem)\n"}, "(domain)\n(problem)\n"},
      {{"", ""}, ""},
      {{"x"}, "x"},
      // Otherwise a line end comes between the two.
      {{"a", "b"}, "a\nb"},
      {{"; comment", "(problem)"}, "; comment\n(problem)"},
      {{"a", "", "b"}, "a\nb"},
      {{"a\r", "b"}, "a\r\nb"},
  };
  for (const auto& entry : table) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < entry.first.size(); ++i) {
      // The names f0, f1 and so on recur in every row, so each write has to replace the content
      // left by the row before.
      names.push_back(dir.write("f" + std::to_string(i), entry.first[i]));
    }
    ridaz::ConcatIfStream joined(names);
    EXPECT_EQ(read_all(*joined.stream), entry.second);
  }
}

TEST(ConcatIfStream, ReadsLongFilesInBlocks) {
  TempDirectory dir;
  std::string first(5000, 'a');
  std::string second(3000, 'b');
  // Ending the first text with a line end keeps the joiner from adding one, so the plain sum is
  // the expected text.
  first += "\n";
  ridaz::ConcatIfStream joined({dir.write("first", first), dir.write("second", second)});
  EXPECT_EQ(read_all(*joined.stream), first + second);
}

TEST(ConcatIfStream, StaysAtTheEndOnceThere) {
  TempDirectory dir;
  ridaz::ConcatIfStream joined({dir.write("one", "z")});
  EXPECT_EQ(joined.stream->get(), 'z');
  EXPECT_EQ(joined.stream->get(), std::char_traits<char>::eof());
  // Without clear() the next get() would fail on the stream's state alone and never ask the buffer
  // again.
  joined.stream->clear();
  EXPECT_EQ(joined.stream->get(), std::char_traits<char>::eof());
}

TEST(ConcatIfStream, AnEmptyListIsAtItsEndAtOnce) {
  ridaz::ConcatIfStream joined({});
  EXPECT_EQ(joined.stream->get(), std::char_traits<char>::eof());
}

TEST(ConcatIfStream, AMissingFileIsNamedWithALineEnd) {
  TempDirectory dir;
  const std::string present = dir.write("domain.pddl", "(define)\n");
  const std::string missing = dir.path("problem.pddl");
  try {
    ridaz::ConcatIfStream joined({present, missing});
    FAIL();
  } catch (const ridaz::InvalidParameterError& e) {
    EXPECT_EQ(std::string(e.what()),
              "InvalidParameterError: Input file '" + missing + "' does not exist!\n");
  }
  // The missing file now comes first: its place in the list does not matter.
  EXPECT_THROW(ridaz::ConcatIfStream({missing, present}), ridaz::InvalidParameterError);
}

}  // namespace
