/*
 * Checks the text that the error types build and keep. An error starts as its kind, a colon and
 * its message, and later text is streamed onto it, so what() and message() have to follow each
 * append. The later tests copy, throw and catch such errors, because a throw copies or moves a
 * local and the appended text must survive that.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace ridaz {
namespace {

RIDAZ_DECLARE_ERROR(SampleKindError);

static_assert(std::is_base_of<RidazError, InternalError>::value, "");
static_assert(std::is_base_of<std::exception, RidazError>::value, "");

TEST(Errors, TextIsKindColonMessage) {
  EXPECT_STREQ(InternalError("x").what(), "InternalError: x");
  EXPECT_STREQ(InvalidParameterError("").what(), "InvalidParameterError: ");
  EXPECT_STREQ(ParserError("bad token").what(), "ParserError: bad token");
  EXPECT_STREQ(SampleKindError("m").what(), "SampleKindError: m");
  // kind() is the bare type name, while message() has the same full text as what(), kind included.
  EXPECT_EQ(InternalError("x").kind(), "InternalError");
  EXPECT_EQ(SampleKindError("m").message(), "SampleKindError: m");
}

TEST(Errors, AppendedTextJoinsTheMessage) {
  ParserError e("unexpected token");
  e << " at line " << 12;
  EXPECT_STREQ(e.what(), "ParserError: unexpected token at line 12");
  EXPECT_EQ(e.message(), "ParserError: unexpected token at line 12");
}

TEST(Errors, WhatRefreshesAfterAppending) {
  InternalError e("a");
  // The text is taken into a std::string, so the later append cannot change it through the pointer
  // from what().
  std::string first = e.what();
  EXPECT_EQ(first, e.what());
  e.stream() << "b" << 3;
  EXPECT_EQ(std::string(e.what()), "InternalError: ab3");
  EXPECT_EQ(first, "InternalError: a");
}

TEST(Errors, CopyCarriesTheFullTextAndIsIndependent) {
  ParserError source("m");
  source << " at line " << 4;
  ParserError copy(source);
  EXPECT_STREQ(copy.what(), "ParserError: m at line 4");
  EXPECT_EQ(copy.kind(), "ParserError");
  copy << " more";
  EXPECT_STREQ(copy.what(), "ParserError: m at line 4 more");
  EXPECT_STREQ(source.what(), "ParserError: m at line 4");
  // The source is changed last, so independence is checked in both directions.
  source << "!";
  EXPECT_STREQ(copy.what(), "ParserError: m at line 4 more");
}

TEST(Errors, ThrownLocalKeepsAppendedTextWhateverTheCatch) {
  auto thrower = [] {
    ParserError e("m");
    e << " at line " << 7;
    throw e;
  };
  try {
    thrower();
    FAIL();
  } catch (ParserError const& e) {
    EXPECT_STREQ(e.what(), "ParserError: m at line 7");
  }
  try {
    throw InternalError("x");
  } catch (RidazError const& e) {
    EXPECT_STREQ(e.what(), "InternalError: x");
  }
  try {
    throw InternalError("x");
  } catch (std::exception const& e) {
    EXPECT_STREQ(e.what(), "InternalError: x");
  }
  EXPECT_THROW(throw SampleKindError("y"), RidazError);
}

}  // namespace
}  // namespace ridaz
