// Private-profile (INI) text with Win32's semantics: sections and keys match
// without case, whitespace around keys and values is ignored, a missing key
// gives the default, and a write keeps every other line as it was.

#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"

namespace {

// Names compare case-blind on ASCII letters only; the second byte of a
// double-byte character is compared exactly, as it may fall in the letter
// range. `out` gets the form in which names that compare the same are equal.
// False for a name that ends in a lone lead byte: it equals no name, itself
// included.
bool Folded(std::string_view name, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(c)) {
      if (i + 1 >= name.size()) return false;
      out->push_back(name[i]);
      out->push_back(name[++i]);
    } else {
      out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : name[i]);
    }
  }
  return true;
}

// The name under which a key of the section at `header` is indexed.
std::string KeyName(std::size_t header, std::string_view folded) {
  std::string name(sizeof header, '\0');
  std::memcpy(name.data(), &header, sizeof header);
  name.append(folded);
  return name;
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

ProfileImage::ProfileImage(std::string text) : text_(std::move(text)) {
  MarkLines(0, text_.size(), &marks_);
  BuildIndex();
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

void ProfileImage::BuildIndex() {
  headers_.clear();
  sections_.clear();
  keys_.clear();
  std::string folded;
  std::size_t current = kNone;  // the header whose keys count
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    std::string_view name;
    if (Section(LineAt(text_, marks_[i]), &name)) {
      const bool first = Folded(name, &folded) && sections_.try_emplace(folded, headers_.size()).second;
      current = first ? headers_.size() : kNone;
      headers_.push_back({i, first});
    } else if (current != kNone) {
      IndexEntry(current, i);
    }
  }
}

// Indexes the key of the line at `mark`, in the section at `header`, unless
// an earlier line of that section has it.
void ProfileImage::IndexEntry(std::size_t header, std::size_t mark) {
  std::string_view key, value;
  std::string folded;
  if (!Entry(LineAt(text_, marks_[mark]), &key, &value) || !Folded(key, &folded)) return;
  const auto [it, added] = keys_.try_emplace(KeyName(header, folded), mark);
  if (!added && it->second > mark) it->second = mark;
}

// Index into headers_ of the first section of that name, or kNone.
std::size_t ProfileImage::FindSection(std::string_view name) const {
  std::string folded;
  if (!Folded(name, &folded)) return kNone;
  const auto it = sections_.find(folded);
  return it == sections_.end() ? kNone : it->second;
}

// Index into marks_ of the key's first line in that section, or kNone.
std::size_t ProfileImage::FindKey(std::size_t header, std::string_view key) const {
  std::string folded;
  if (!Folded(key, &folded)) return kNone;
  const auto it = keys_.find(KeyName(header, folded));
  return it == keys_.end() ? kNone : it->second;
}

// One past the section's last byte: where the next header starts, or the end.
std::size_t ProfileImage::SectionEnd(std::size_t header) const {
  return header + 1 < headers_.size() ? marks_[headers_[header + 1].mark] : text_.size();
}

// Index into headers_ of the last header before the mark, or kNone.
std::size_t ProfileImage::HeaderBefore(std::size_t mark) const {
  const auto after = std::upper_bound(headers_.begin(), headers_.end(), mark,
                                      [](std::size_t m, const Header& h) { return m < h.mark; });
  return after == headers_.begin() ? kNone : static_cast<std::size_t>(after - headers_.begin()) - 1;
}

bool ProfileImage::IsHeader(std::size_t mark) const {
  std::string_view name;
  return Section(LineAt(text_, marks_[mark]), &name);
}

// Puts `insert` in place of the whole lines [begin, end); what it brings is
// marked and indexed as a fresh read of the text would. The index follows in
// place when only key lines come and go and a replaced line's key is the
// first of what replaces it (every change the game makes); any other change
// indexes the text anew.
void ProfileImage::Splice(std::size_t begin, std::size_t end, std::string_view insert) {
  const auto first = std::lower_bound(marks_.begin(), marks_.end(), begin);
  const auto last = std::lower_bound(first, marks_.end(), end);
  const std::size_t at = static_cast<std::size_t>(first - marks_.begin());
  const std::size_t erased = static_cast<std::size_t>(last - first);
  bool inPlace = erased <= 1 && (erased == 0 || !IsHeader(at));
  std::string erasedKey, folded;
  std::string_view key, value;
  if (inPlace && erased == 1 && !(Entry(LineAt(text_, marks_[at]), &key, &value) && Folded(key, &erasedKey)))
    inPlace = false;

  marks_.erase(first, last);
  text_.replace(begin, end - begin, insert);
  for (std::size_t i = at; i < marks_.size(); ++i) marks_[i] = marks_[i] - (end - begin) + insert.size();
  std::vector<std::size_t> added;
  MarkLines(begin, begin + insert.size(), &added);
  marks_.insert(marks_.begin() + static_cast<long>(at), added.begin(), added.end());

  for (std::size_t i = at; inPlace && i < at + added.size(); ++i) inPlace = !IsHeader(i);
  if (inPlace && erased == 1) {
    inPlace = !added.empty() && Entry(LineAt(text_, marks_[at]), &key, &value) && Folded(key, &folded) &&
              folded == erasedKey;
  }
  if (!inPlace) {
    BuildIndex();
    return;
  }
  // From here added.size() >= erased: later lines only move down.
  const std::size_t moved = added.size() - erased;
  if (moved != 0) {
    for (Header& h : headers_)
      if (h.mark >= at + erased) h.mark += moved;
    for (auto& entry : keys_)
      if (entry.second >= at + erased) entry.second += moved;
  }
  // A replacing line keeps its key's place; every other new line joins its section.
  for (std::size_t i = at + erased; i < at + added.size(); ++i) {
    const std::size_t header = HeaderBefore(i);
    if (header != kNone && headers_[header].first) IndexEntry(header, i);
  }
}

unsigned int ProfileImage::Get(const char* section, const char* key, const char* fallback, char* buffer,
                               unsigned int size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view result = fallback ? std::string_view(fallback) : std::string_view();
  if (section != nullptr && key != nullptr) {
    const std::size_t header = FindSection(Trim(section));
    const std::size_t at = header == kNone ? kNone : FindKey(header, Trim(key));
    if (at != kNone) {
      std::string_view k, found;
      Entry(LineAt(text_, marks_[at]), &k, &found);
      result = Unquote(found);
    }
  } else {
    result = {};
  }
  const std::size_t count = result.size() < size - 1 ? result.size() : size - 1;
  if (count > 0) std::memcpy(buffer, result.data(), count);
  buffer[count] = '\0';
  return static_cast<unsigned int>(count);
}

bool ProfileImage::HasSection(const char* section) const {
  return section != nullptr && FindSection(Trim(section)) != kNone;
}

void ProfileImage::Write(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  const std::size_t header = FindSection(sectionName);
  std::string entry(keyName);
  entry.append("=").append(value).append("\r\n");
  if (header == kNone) {
    if (!text_.empty() && text_.back() != '\n') text_ += "\r\n";
    std::string lines = "[";
    lines.append(sectionName).append("]\r\n").append(entry);
    Splice(text_.size(), text_.size(), lines);
    return;
  }

  const std::size_t at = FindKey(header, keyName);
  if (at != kNone) {
    const std::size_t start = marks_[at];
    // The key keeps the spelling the file gave it.
    std::string_view oldKey, oldValue;
    Entry(LineAt(text_, start), &oldKey, &oldValue);
    std::string replaced(oldKey);
    replaced.append("=").append(value).append("\r\n");
    Splice(start, LineEnd(text_, start), replaced);
    return;
  }
  // After the section's last non-blank line, so blank lines that part it
  // from the next section stay where they are.
  const std::size_t headerEnd = LineEnd(text_, marks_[headers_[header].mark]);
  const std::size_t sectionEnd = SectionEnd(header);
  std::size_t insert = headerEnd;
  const std::size_t lastText = std::string_view(text_).substr(0, sectionEnd).find_last_not_of(" \t\r\n");
  if (lastText != std::string_view::npos && lastText >= headerEnd) insert = LineEnd(text_, lastText);
  if (text_[insert - 1] != '\n') {  // the last line of a file without a final line end
    text_ += "\r\n";
    insert = text_.size();
  }
  Splice(insert, insert, entry);
}
