/*
 * Reads the list one line at a time, skipping blank lines and lines whose first non-blank is '#'.
 * Each other line must be a CamelCase name, blanks, then text; the name is checked against earlier
 * lines, the text unescaped and converted to code page 932. Each valid line adds one constexpr
 * char array to a body string. Faults are collected across the whole list, and the header is
 * assembled only when there are none.
 */
#include "tools/textgen/textgen.h"

#include <cstdio>
#include <map>

#include "tools/cp932_convert.h"

namespace textgen {

namespace {

// Only space and tab count as blanks; any other control character is rejected later by Unescape.
constexpr std::string_view kBlanks = " \t";

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ASCII letters and digits only, so "Title2" passes while "title" and "Big_Name" fail.
bool IsCamelCaseName(std::string_view name) {
  if (name.empty() || !IsUpper(name[0])) return false;
  for (char c : name)
    if (!IsAlnum(c)) return false;
  return true;
}

// The UTF-8 character starting at `at`, for naming it in an error.
std::string_view CharacterAt(std::string_view text, std::size_t at) {
  // An offset at or past the end yields an empty view, so the message simply ends after the colon.
  if (at >= text.size()) return text.substr(text.size());
  const auto c = static_cast<unsigned char>(text[at]);
  // The width comes from the lead byte: 0xE3 gives 3. A stray continuation byte (0x80 to 0xBF)
  // gives 1, and substr clamps a truncated sequence.
  const std::size_t width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return text.substr(at, width);
}

// Resolves \n, \s and \\. Returns what is wrong with the text, empty when nothing.
std::string Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Bytes of 0x80 and above pass because of the unsigned cast; a raw tab inside the text is
    // refused.
    if (static_cast<unsigned char>(c) < 0x20) return "has a control character (write a line break as \\n)";
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // Moves onto the escape letter, so the loop's own increment then steps past it.
    if (++i == text.size()) return "ends in a lone \\ (write \\\\ for a backslash)";
    switch (text[i]) {
      case 'n': out->push_back('\n'); break;
      case 's': out->push_back(' '); break;
      case '\\': out->push_back('\\'); break;
      // Returns at the first bad escape; *out is left partial, but callers skip the line on any
      // problem.
      default: return std::string("has an unknown escape \\").append(1, text[i]).append(" (only \\n, \\s and \\\\)");
    }
  }
  return {};
}

// A C++ string literal of the bytes: printable ASCII as itself, the rest as
// hex escapes; a hex escape followed by a hex digit closes the literal there,
// as the escape would otherwise swallow the digit.
std::string Literal(std::string_view bytes) {
  std::string out = "\"";
  bool afterHex = false;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
      afterHex = false;
    } else if (c >= 0x20 && c < 0x7F) {
      // Bytes 0x82 then 'A' give "\x82" "A"; without the split, \x82A would read as a single
      // escape.
      if (afterHex && IsHexDigit(ch)) out += "\" \"";
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
      afterHex = false;
    } else {
      char escape[5];
      // Five bytes hold the backslash, the x, two hex digits and the terminator.
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
      afterHex = true;
    }
  }
  return out + "\"";
}

// Splits on either slash, so the header's first comment names only the list's file.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool GenerateHeader(std::string_view source, std::string_view fileName, std::string* header,
                    std::string* errors) {
  errors->clear();
  std::string body;
  // Maps each name to the line it first appeared on, for the duplicate message.
  std::map<std::string, int, std::less<>> firstLine;
  // One error line: where, the text's name when known, what is wrong.
  auto fail = [&](int line, std::string_view name, std::string_view problem) {
    errors->append(fileName).append(":").append(std::to_string(line)).append(": error: ");
    if (!name.empty()) errors->append("'").append(name).append("' ");
    errors->append(problem).append("\n");
  };

  // Drops a UTF-8 byte order mark so it does not become part of the first name.
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  int lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // A final line without a newline is consumed whole, and a trailing newline adds no empty line.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    // The line is non-empty here. Trailing blanks are refused because the text would otherwise
    // keep them unseen.
    if (kBlanks.find(line.back()) != std::string_view::npos) {
      fail(lineNumber, {}, "blanks at the end of the line (write a closing space as \\s)");
      continue;
    }
    const std::size_t nameEnd = line.find_first_of(kBlanks);
    const std::string_view name = line.substr(0, nameEnd);
    // The header defines a Length template in the same namespace, so a text of that name would
    // clash with it.
    if (!IsCamelCaseName(name) || name == "Length") {
      fail(lineNumber, name, "is not a text name (CamelCase letters and digits; Length is taken)");
      continue;
    }
    if (nameEnd == std::string_view::npos) {
      fail(lineNumber, name, "has no text");
      continue;
    }
    // Never npos: a blank follows the name, and the line does not end in one.
    const std::string_view text = line.substr(line.find_first_not_of(kBlanks, nameEnd));

    // A name is recorded even when its text later fails, so a repeat is still reported against its
    // first line.
    const auto [first, added] = firstLine.emplace(name, lineNumber);
    if (!added) {
      fail(lineNumber, name, "again (first on line " + std::to_string(first->second) + ")");
      continue;
    }
    std::string utf8;
    if (const std::string problem = Unescape(text, &utf8); !problem.empty()) {
      fail(lineNumber, name, problem);
      continue;
    }
    std::string bytes;
    std::size_t badAt = 0;
    if (!tools::Utf8ToCp932(utf8, &bytes, &badAt)) {
      std::string problem = "has a character code page 932 can't hold: ";
      fail(lineNumber, name, problem.append(CharacterAt(utf8, badAt)));
      continue;
    }
    // For example, "Title Hi\s" adds: inline constexpr char Title[] = "Hi ";
    body += "inline constexpr char " + std::string(name) + "[] = " + Literal(bytes) + ";\n";
  }
  // A fault on any line leaves *header untouched.
  if (!errors->empty()) return false;

  *header = "// Generated from " + std::string(BaseName(fileName)) +
            " by textgen: edit that list, not this file.\n"
            "#pragma once\n"
            "\n"
            "#include <cstddef>\n"
            "\n"
            "namespace txt {\n"
            "\n"
            "// Bytes of a text without its terminator.\n"
            "template <std::size_t N>\n"
            "constexpr std::size_t Length(const char (&)[N]) {\n"
            "  return N - 1;\n"
            "}\n"
            "\n" +
            body +
            "\n"
            "}  // namespace txt\n";
  return true;
}

}  // namespace textgen
