// A private-profile (INI) file held in memory: read once, asked and changed
// any number of times by the rules of GetPrivateProfileStringA and
// WritePrivateProfileStringA, and written back in one piece by its owner.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ProfileImage {
 public:
  ProfileImage() = default;
  explicit ProfileImage(std::string text);

  // The plain file at game path `file`; false, leaving the image empty, when
  // it can't be opened.
  bool Read(const char* file);

  // GetPrivateProfileStringA on this text.
  unsigned int Get(const char* section, const char* key, const char* fallback, char* buffer,
                   unsigned int size) const;
  // The change WritePrivateProfileStringA makes to this text; false when it
  // has nothing to change (the file is then not to be written).
  bool Write(const char* section, const char* key, const char* value);

  const std::string& Text() const { return text_; }

 private:
  long FindSection(std::string_view name) const;
  std::size_t SectionEndMark(std::size_t header) const;
  std::size_t SectionEnd(std::size_t header) const;
  long FindKey(std::size_t header, std::string_view key) const;
  void Splice(std::size_t begin, std::size_t end, std::string_view insert);
  void MarkLines(std::size_t begin, std::size_t end, std::vector<std::size_t>* out) const;

  std::string text_;
  // Where the lines that can matter start (section headers and lines with a
  // "="), in file order: the blank and comment lines between are never looked at.
  std::vector<std::size_t> marks_;
};
