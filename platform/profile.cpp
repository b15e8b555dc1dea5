// Private-profile (INI) files with Win32's semantics: sections and keys match
// without case, whitespace around keys and values is ignored, a missing file
// or key gives the default, and a write keeps every other line as it was.

#include <cstring>
#include <string>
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

// One line of the file as it was read, terminator included.
struct Line {
  std::string raw;
  std::string_view Body() const {
    std::string_view v(raw);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.remove_suffix(1);
    return v;
  }
  // The section name when this is a "[name]" line.
  bool Section(std::string_view* name) const {
    std::string_view t = Trim(Body());
    if (t.empty() || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
  }
  bool Entry(std::string_view* key, std::string_view* value) const {
    std::string_view body = Body();
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(body.substr(0, eq));
    *value = Trim(body.substr(eq + 1));
    return true;
  }
};

bool ReadLines(const std::string& hostPath, std::vector<Line>* lines) {
  std::FILE* file = OpenRegularFile(hostPath, "rb");
  if (file == nullptr) return false;
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  std::fclose(file);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
    lines->push_back(Line{text.substr(start, end - start)});
    start = end;
  }
  return true;
}

// Index of the section's header line, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (lines[i].Section(&name) && SameName(name, section)) return static_cast<long>(i);
  }
  return -1;
}

// One past the section's last line (the next header, or the end).
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t header) {
  std::size_t i = header + 1;
  std::string_view name;
  while (i < lines.size() && !lines[i].Section(&name)) ++i;
  return i;
}

long FindKey(const std::vector<Line>& lines, std::size_t header, std::string_view key) {
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (lines[i].Entry(&k, &v) && SameName(k, key)) return static_cast<long>(i);
  }
  return -1;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The whole file is saved anew, so a crash leaves either the old file or the
// new one.
bool WriteLines(const std::string& hostPath, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.raw;
  return ReplaceHostFile(hostPath, text.data(), text.size());
}

}  // namespace

unsigned int GetPrivateProfileStringA(const char* section, const char* key, const char* fallback,
                                      char* buffer, unsigned int size, const char* file) {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view result = fallback ? std::string_view(fallback) : std::string_view();
  std::vector<Line> lines;
  std::string_view found;
  if (section != nullptr && key != nullptr && file != nullptr && ReadLines(HostPath(file), &lines)) {
    const long header = FindSection(lines, Trim(section));
    if (header >= 0) {
      const long at = FindKey(lines, static_cast<std::size_t>(header), Trim(key));
      if (at >= 0) {
        std::string_view k;
        lines[static_cast<std::size_t>(at)].Entry(&k, &found);
        result = Unquote(found);
      }
    }
  }
  if (section == nullptr || key == nullptr) result = {};
  const std::size_t count = result.size() < size - 1 ? result.size() : size - 1;
  if (count > 0) std::memcpy(buffer, result.data(), count);
  buffer[count] = '\0';
  return static_cast<unsigned int>(count);
}

int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                               const char* file) {
  if (section == nullptr || file == nullptr) return 0;
  const std::string hostPath = HostPath(file);
  std::vector<Line> lines;
  ReadLines(hostPath, &lines);  // a missing file starts empty
  const std::string_view sectionName = Trim(section);
  long header = FindSection(lines, sectionName);

  if (key == nullptr) {  // removes the whole section
    if (header < 0) return 1;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
    lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(end));
    return WriteLines(hostPath, lines) ? 1 : 0;
  }

  const std::string_view keyName = Trim(key);
  const std::string entry = std::string(keyName) + "=" + (value ? value : "") + "\r\n";
  if (header < 0) {
    if (value == nullptr) return 1;
    if (!lines.empty()) {
      std::string& last = lines.back().raw;
      if (last.back() != '\n') last += "\r\n";
    }
    std::string headerLine = "[";
    headerLine.append(sectionName).append("]\r\n");
    lines.push_back(Line{std::move(headerLine)});
    lines.push_back(Line{entry});
    return WriteLines(hostPath, lines) ? 1 : 0;
  }

  const long at = FindKey(lines, static_cast<std::size_t>(header), keyName);
  if (at >= 0) {
    Line& line = lines[static_cast<std::size_t>(at)];
    if (value == nullptr) {
      lines.erase(lines.begin() + at);
    } else {
      // The key keeps the spelling the file gave it.
      std::string_view oldKey, oldValue;
      line.Entry(&oldKey, &oldValue);
      std::string replaced(oldKey);
      replaced.append("=").append(value).append("\r\n");
      line.raw = std::move(replaced);
    }
  } else {
    if (value == nullptr) return 1;
    // After the section's last non-blank line, so blank lines that part it
    // from the next section stay where they are.
    std::size_t insert = SectionEnd(lines, static_cast<std::size_t>(header));
    while (insert > static_cast<std::size_t>(header) + 1 && Trim(lines[insert - 1].Body()).empty())
      --insert;
    std::string& before = lines[insert - 1].raw;
    if (before.back() != '\n') before += "\r\n";
    lines.insert(lines.begin() + static_cast<long>(insert), Line{entry});
  }
  return WriteLines(hostPath, lines) ? 1 : 0;
}
