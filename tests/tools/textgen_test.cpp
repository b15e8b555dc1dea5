/*
 * Checks textgen::GenerateHeader through a small Generate wrapper that passes a text list under
 * the fixed name data/texts.txt and keeps the result flag, the header and the error text. The
 * first test checks the emitted definitions across comments, blank and indented lines, a leading
 * byte order mark, CRLF line ends, escapes and a last line with no line end. The other tests check
 * that faulty lines are refused with a "file:line: error:" prefix, and that every fault, including
 * a repeated name, is reported in line order.
 */
#include "tools/textgen/textgen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds one GenerateHeader call: ok is its return value, while header and errors are filled
// through its out-pointers.
struct Result {
  bool ok;
  std::string header;
  std::string errors;
};

Result Generate(const std::string& list) {
  Result r;
  // The path given here is the name every error line starts with, so the fault tests can match the
  // prefix "data/texts.txt:N: error: ".
  r.ok = textgen::GenerateHeader(list, "data/texts.txt", &r.header, &r.errors);
  return r;
}

// The definition line the header holds for `name`, or "" when there is none.
std::string Definition(const std::string& header, const std::string& name) {
  const std::string start = "inline constexpr char " + name + "[] = ";
  const std::size_t at = header.find(start);
  if (at == std::string::npos) return "";
  // Takes from the end of the prefix up to the next newline; with no newline after it, find gives
  // npos, the count wraps to a huge value, and substr clamps it to the end of the header.
  return header.substr(at + start.size(), header.find('\n', at) - at - start.size());
}

TEST(Textgen, WritesEachTextAsCodePage932Bytes) {
  const Result r = Generate(
      "\xEF\xBB\xBF# a comment\n"
      "\n"
      "   # an indented comment\n"
      "Caption      エラー\n"
      "LogLine\tシーンが正しく完了しました。\\n\r\n"
      "KanaThenHexDigit アA1\n"
      "Spaces       \\sa  b\\s\n"
      "Quoted       say \"hi\" \\\\ back\n"
      "Plain ok?\n"
      "Last         no line end");
  // ASSERT stops the test here, so the lookups below never run on an empty header; streaming
  // r.errors shows why it failed.
  ASSERT_TRUE(r.ok) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(Definition(r.header, "Caption"), R"("\x83G\x83\x89\x81[";)");
  EXPECT_EQ(Definition(r.header, "LogLine"),
            R"("\x83V\x81[\x83\x93\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x8A\xAE\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n";)");
  // A hex escape would swallow the digit-like letters after it.
  EXPECT_EQ(Definition(r.header, "KanaThenHexDigit"), R"("\x83" "AA1";)");
  EXPECT_EQ(Definition(r.header, "Spaces"), R"(" a  b ";)");
  EXPECT_EQ(Definition(r.header, "Quoted"), R"("say \"hi\" \\ back";)");
  EXPECT_EQ(Definition(r.header, "Plain"), R"("ok?";)");
  EXPECT_EQ(Definition(r.header, "Last"), R"("no line end";)");
  // Besides the definitions, the header must open a txt namespace, guard against double inclusion
  // and name its source without the data/ directory.
  EXPECT_NE(r.header.find("namespace txt {"), std::string::npos);
  EXPECT_NE(r.header.find("#pragma once"), std::string::npos);
  EXPECT_NE(r.header.find("Generated from texts.txt"), std::string::npos);
}

TEST(Textgen, RefusesAFaultyLineNamingItsFileAndLine) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"lowerCase text", "'lowerCase' is not a text name"},
      {"Under_score text", "'Under_score' is not a text name"},
      {"Length text", "'Length' is not a text name"},
      {"NoText", "'NoText' has no text"},
      {"Trailing text ", "blanks at the end of the line"},
      {"Escape a\\tb", "'Escape' has an unknown escape \\t"},
      {"LoneSlash a\\", "'LoneSlash' ends in a lone \\"},
      {"Hangul 한", "'Hangul' has a character code page 932 can't hold: 한"},
      {"Emoji ok 😀", "'Emoji' has a character code page 932 can't hold: 😀"},
      {"BadUtf8 a\xFF" "b", "'BadUtf8' has a character code page 932 can't hold"},
      {"Control a\x01", "'Control' has a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = Generate(std::string("# first\nGood fine\n") + c.line + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.rfind("data/texts.txt:3: error: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
    // The first newline being the last character means this case yields exactly one error line.
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line per fault";
  }
}

TEST(Textgen, ReportsEveryFaultAndARepeatedNameWithItsFirstLine) {
  const Result r = Generate(
      "Title   one\n"
      "Other   two\n"
      "Title   three\n"
      "Broken  \\q\n"
      "Fine    four\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors,
            "data/texts.txt:3: error: 'Title' again (first on line 1)\n"
            "data/texts.txt:4: error: 'Broken' has an unknown escape \\q (only \\n, \\s and \\\\)\n");
}

}  // namespace
