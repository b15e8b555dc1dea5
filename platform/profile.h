// A private-profile (INI) file held in memory: its text is read once by its
// owner, asked and changed any number of times by the rules of Win32's
// private-profile functions, and written back in one piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProfileImage {
 public:
  ProfileImage() = default;
  explicit ProfileImage(std::string text);

  // The value of `key` in the first section of that name (both matched
  // without case or the blanks around them, one pair of quotes taken off),
  // else `fallback`; empty when `section` or `key` is null. Written to
  // `buffer` cut to size - 1 bytes and ended with a zero; returns the bytes
  // before the zero.
  unsigned int Get(const char* section, const char* key, const char* fallback, char* buffer,
                   unsigned int size) const;
  // Whether a section of that name is there (matched as Get matches it).
  bool HasSection(const char* section) const;
  // Sets `key` in the first section of that name to `value`: on the key's
  // first line (its spelling kept), else on a new line after the section's
  // last one, else in a new section at the end. Other lines stay as they are.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Text() const { return text_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Header {
    std::size_t mark;  // index into marks_
    bool first;        // the first section of its name: the one that counts
  };

  std::size_t FindSection(std::string_view name) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t HeaderBefore(std::size_t mark) const;
  bool IsHeader(std::size_t mark) const;
  void IndexEntry(std::size_t header, std::size_t mark);
  void Splice(std::size_t begin, std::size_t end, std::string_view insert);
  void MarkLines(std::size_t begin, std::size_t end, std::vector<std::size_t>* out) const;
  void BuildIndex();

  std::string text_;
  // Where the lines that can matter start (section headers and lines with a
  // "="), in file order: the blank and comment lines between are never looked at.
  std::vector<std::size_t> marks_;
  // Built in one pass, so that a question never walks the lines: every header
  // in file order; each section name (as names compare) to its first header,
  // an index into headers_; each key of such a section, after the header's
  // index, to the mark of its first line.
  std::vector<Header> headers_;
  std::unordered_map<std::string, std::size_t> sections_;
  std::unordered_map<std::string, std::size_t> keys_;
};
