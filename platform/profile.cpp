// Private-profile (INI) files with Win32's semantics: sections and keys match
// without case, whitespace around keys and values is ignored, a missing file
// or key gives the default, and a write keeps every other line as it was.

#include "platform/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/kit.h"

namespace {

// Case-blind on ASCII letters only; the second byte of a double-byte
// character is compared exactly, as it may fall in the letter range.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (cp932::IsLeadByte(x)) {
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// A line's text without its line end.
std::string_view Body(std::string_view raw) {
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
  return raw;
}

// The section name when the line is a "[name]" line.
bool Section(std::string_view raw, std::string_view* name) {
  std::string_view t = Trim(Body(raw));
  if (t.empty() || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool Entry(std::string_view raw, std::string_view* key, std::string_view* value) {
  std::string_view body = Body(raw);
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(body.substr(0, eq));
  *value = Trim(body.substr(eq + 1));
  return true;
}

// One past the line that holds `at`: after its "\n", or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  const std::size_t newline = text.find('\n', at);
  return newline == std::string_view::npos ? text.size() : newline + 1;
}

// The line starting at `start`, line end included.
std::string_view LineAt(std::string_view text, std::size_t start) {
  return text.substr(start, LineEnd(text, start) - start);
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

ProfileImage::ProfileImage(std::string text) : text_(std::move(text)) { MarkLines(0, text_.size(), &marks_); }

bool ProfileImage::Read(const char* file) {
  text_.clear();
  marks_.clear();
  std::FILE* in = OpenRegularFile(HostPath(file), "rb");
  if (in == nullptr) return false;
  struct stat info{};
  if (fstat(fileno(in), &info) == 0 && info.st_size > 0) text_.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) text_.append(buffer, got);
  std::fclose(in);
  MarkLines(0, text_.size(), &marks_);
  return true;
}

void ProfileImage::MarkLines(std::size_t begin, std::size_t end, std::vector<std::size_t>* out) const {
  const std::string_view text(text_);
  std::size_t start = begin;
  while (start < end) {
    // Blank lines are stepped over at once: a file padded with them stays cheap.
    std::size_t at = start;
    for (; at < end; ++at) {
      const char c = text[at];
      if (c == '\n') start = at + 1;
      else if (c != ' ' && c != '\t' && c != '\r') break;
    }
    if (at == end) break;
    const std::string_view raw = LineAt(text, start);
    std::string_view name;
    if (Section(raw, &name) || Body(raw).find('=') != std::string_view::npos) out->push_back(start);
    start += raw.size();
  }
}

// Index into marks_ of the section's header line, or -1.
long ProfileImage::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    std::string_view name;
    if (Section(LineAt(text_, marks_[i]), &name) && SameName(name, section)) return static_cast<long>(i);
  }
  return -1;
}

// The mark of the next header after `header`, or the end of the marks.
std::size_t ProfileImage::SectionEndMark(std::size_t header) const {
  std::size_t i = header + 1;
  std::string_view name;
  while (i < marks_.size() && !Section(LineAt(text_, marks_[i]), &name)) ++i;
  return i;
}

// One past the section's last byte: where the next header starts, or the end.
std::size_t ProfileImage::SectionEnd(std::size_t header) const {
  const std::size_t end = SectionEndMark(header);
  return end < marks_.size() ? marks_[end] : text_.size();
}

long ProfileImage::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEndMark(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (Entry(LineAt(text_, marks_[i]), &k, &v) && SameName(k, key)) return static_cast<long>(i);
  }
  return -1;
}

// Puts `insert` in place of the whole lines [begin, end); what it brings is
// marked as a fresh read of the text would mark it.
void ProfileImage::Splice(std::size_t begin, std::size_t end, std::string_view insert) {
  const auto first = std::lower_bound(marks_.begin(), marks_.end(), begin);
  const auto last = std::lower_bound(first, marks_.end(), end);
  const std::size_t at = static_cast<std::size_t>(first - marks_.begin());
  marks_.erase(first, last);
  text_.replace(begin, end - begin, insert);
  for (std::size_t i = at; i < marks_.size(); ++i) marks_[i] = marks_[i] - (end - begin) + insert.size();
  std::vector<std::size_t> added;
  MarkLines(begin, begin + insert.size(), &added);
  marks_.insert(marks_.begin() + static_cast<long>(at), added.begin(), added.end());
}

unsigned int ProfileImage::Get(const char* section, const char* key, const char* fallback, char* buffer,
                               unsigned int size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view result = fallback ? std::string_view(fallback) : std::string_view();
  if (section != nullptr && key != nullptr) {
    const long header = FindSection(Trim(section));
    if (header >= 0) {
      const long at = FindKey(static_cast<std::size_t>(header), Trim(key));
      if (at >= 0) {
        std::string_view k, found;
        Entry(LineAt(text_, marks_[static_cast<std::size_t>(at)]), &k, &found);
        result = Unquote(found);
      }
    }
  } else {
    result = {};
  }
  const std::size_t count = result.size() < size - 1 ? result.size() : size - 1;
  if (count > 0) std::memcpy(buffer, result.data(), count);
  buffer[count] = '\0';
  return static_cast<unsigned int>(count);
}

bool ProfileImage::Write(const char* section, const char* key, const char* value) {
  if (section == nullptr) return false;
  const std::string_view sectionName = Trim(section);
  const long header = FindSection(sectionName);

  if (key == nullptr) {  // removes the whole section
    if (header < 0) return false;
    Splice(marks_[static_cast<std::size_t>(header)], SectionEnd(static_cast<std::size_t>(header)), {});
    return true;
  }

  const std::string_view keyName = Trim(key);
  const std::string entry = std::string(keyName) + "=" + (value ? value : "") + "\r\n";
  if (header < 0) {
    if (value == nullptr) return false;
    if (!text_.empty() && text_.back() != '\n') text_ += "\r\n";
    std::string lines = "[";
    lines.append(sectionName).append("]\r\n").append(entry);
    Splice(text_.size(), text_.size(), lines);
    return true;
  }

  const std::size_t headerStart = marks_[static_cast<std::size_t>(header)];
  const long at = FindKey(static_cast<std::size_t>(header), keyName);
  if (at >= 0) {
    const std::size_t start = marks_[static_cast<std::size_t>(at)];
    const std::size_t end = LineEnd(text_, start);
    if (value == nullptr) {
      Splice(start, end, {});
    } else {
      // The key keeps the spelling the file gave it.
      std::string_view oldKey, oldValue;
      Entry(LineAt(text_, start), &oldKey, &oldValue);
      std::string replaced(oldKey);
      replaced.append("=").append(value).append("\r\n");
      Splice(start, end, replaced);
    }
    return true;
  }
  if (value == nullptr) return false;
  // After the section's last non-blank line, so blank lines that part it
  // from the next section stay where they are.
  const std::size_t headerEnd = LineEnd(text_, headerStart);
  const std::size_t sectionEnd = SectionEnd(static_cast<std::size_t>(header));
  std::size_t insert = headerEnd;
  const std::size_t lastText = std::string_view(text_).substr(0, sectionEnd).find_last_not_of(" \t\r\n");
  if (lastText != std::string_view::npos && lastText >= headerEnd) insert = LineEnd(text_, lastText);
  if (text_[insert - 1] != '\n') {  // the last line of a file without a final line end
    text_ += "\r\n";
    insert = text_.size();
  }
  Splice(insert, insert, entry);
  return true;
}

unsigned int GetPrivateProfileStringA(const char* section, const char* key, const char* fallback,
                                      char* buffer, unsigned int size, const char* file) {
  ProfileImage profile;
  if (section != nullptr && key != nullptr && file != nullptr) profile.Read(file);
  return profile.Get(section, key, fallback, buffer, size);
}

// The whole file is saved anew, so a crash leaves either the old file or the
// new one.
int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                               const char* file) {
  if (section == nullptr || file == nullptr) return 0;
  ProfileImage profile;
  profile.Read(file);  // a missing file starts empty
  if (!profile.Write(section, key, value)) return 1;
  return ReplaceHostFile(HostPath(file), profile.Text().data(), profile.Text().size()) ? 1 : 0;
}
