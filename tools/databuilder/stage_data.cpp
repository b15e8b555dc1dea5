/*
 * Compiles the readable stage scripts and dialogue sources into the byte files the play scene
 * reads. ParseStageScript splits each line into seven columns and turns words into ids through the
 * Name tables. It then checks each record with CheckRecord and caps the record count, and
 * StageScriptBytes lays the records out as little-endian words closed by a kind -1 record.
 * ParseStory turns speaker lines into CP932 text with speaker codes and turns commands into
 * control codes; StoryBytes writes the texts, "end", the codes and 999. BuildStageData runs both
 * for stages 1 to 3 and both characters, checks stage 3 against SisterLines and hands each result
 * to the write callback, and every refusal is a SourceError naming file and line.
 */
#include "tools/databuilder/stage_data.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "tools/cp932_convert.h"

namespace db {

namespace {

// The play scene keeps 499 waiting records; a 500th would be dropped.
constexpr std::size_t kMaxScriptRecords = 499;
// Dialogue limits: 299 text slots ("end" takes one), 500 codes (999 takes one),
// 47 bytes a line.
constexpr std::size_t kMaxStoryLines = 298;
// Both story limits are compared after each line is appended, so a source may hold exactly this
// many before the next one is refused.
constexpr std::size_t kMaxStoryCodes = 499;
// Measured on the CP932 bytes after conversion, not on the UTF-8 source, so a double-byte
// character counts two.
constexpr std::size_t kMaxLineBytes = 47;

// Pairs a source word with its numeric id; tables are searched linearly both ways, so a script may
// give either the word or the number.
struct Name {
  const char* word;
  std::int32_t value;
};

// The kind chosen here picks the id table in ParseStageScript; since IdOf only returns values
// found in this table, the switch's default there is reached only by kNotice.
constexpr Name kKinds[] = {{"enemy", script_kind::kEnemy},    {"boss", script_kind::kBoss},
                           {"talk", script_kind::kTalk},      {"clear", script_kind::kScreenClear},
                           {"end", script_kind::kStageEnd},   {"notice", script_kind::kNotice}};

// Every class a script can place; ids missing here place nothing.
constexpr Name kEnemies[] = {
    {"Elf1", 101},           {"Elf1Revenge", 102},     {"Book1", 103},        {"ArrowElf1", 104},
    {"FlowerElf1", 105},     {"ItemElf1", 106},        {"ItemElf1Revenge", 107}, {"ArrowElf2", 109},
    {"BirdGenerator1", 111}, {"ElfGenerator1", 112},   {"Elf2", 201},         {"Elf2Revenge", 202},
    {"ItemElf2", 203},       {"ArrowElf3", 204},       {"Skull1", 205},       {"Book2", 207},
    {"FlowerElf2", 208},     {"Ghost1_Generator", 210}, {"Goyle1", 211},      {"RotateLaser", 301},
    {"Book3", 302},          {"Elf3", 303},            {"Elf3Revenge", 304},  {"ArrowElf4", 305},
    {"ElfGenerator3", 306},  {"ItemElf3", 307}};
// Ids 3 and 4 both pick the stage-2 boss by the player character.
constexpr Name kBosses[] = {{"Tessaly1", 1}, {"Tessaly2", 2}, {"PirellaOrQuilla1", 3}, {"PirellaOrQuilla2", 4},
                            {"Zarovek1", 5}, {"Zarovek2", 6}, {"Vessa1", 7}};
constexpr Name kTalks[] = {{"start", 0}, {"camera", 1}};
constexpr Name kClears[] = {{"wave", 4}, {"silentwave", 5}};
constexpr Name kEnds[] = {{"tally", 0}, {"stage", 1}};
// Id 110 is the one notice CheckRecord inspects: its x picks one of kMusicTitles titles.
constexpr Name kNotices[] = {{"title1", 100}, {"title2", 101}, {"title3", 102}, {"music", 110}};
constexpr int kMusicTitles = 10;

// Exact, case-sensitive match; the first entry wins, and nullptr lets IdOf fall back to reading a
// number.
template <std::size_t N>
const Name* FindWord(const Name (&table)[N], const std::string& word) {
  for (const Name& n : table)
    if (word == n.word) return &n;
  return nullptr;
}

// Reverse lookup, used to confirm that a numeric id names a real entry.
template <std::size_t N>
const Name* FindValue(const Name (&table)[N], std::int32_t value) {
  for (const Name& n : table)
    if (value == n.value) return &n;
  return nullptr;
}

// Accepts one leading '+', which from_chars alone rejects; the whole token must be consumed and
// non-empty, so "+30" gives 30, "-5" gives -5, while "12x", "+" and out-of-range values fail.
bool ParseInt(const std::string& token, std::int32_t* out) {
  const char* first = token.data();
  const char* last = first + token.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *out);
  return ec == std::errc() && end == last && first != last;
}

// Splits on any whitespace and drops empty pieces, so blank text yields an empty vector.
std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Source lines without their line ends.
std::vector<std::string> SourceLines(const std::string& source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    // Drops one trailing CR so CRLF sources parse the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Cuts at the first '#' anywhere in the line, so no column can contain '#'.
std::string WithoutComment(const std::string& line) {
  const auto hash = line.find('#');
  return hash == std::string::npos ? line : line.substr(0, hash);
}

template <std::size_t N>
std::int32_t IdOf(const Name (&table)[N], const std::string& token, const std::string& file, int line,
                  const char* what) {
  // The word comes first, then a number that must itself be in the table: for enemies "Elf1" and
  // "101" both give 101, "100" fails with "no enemy has id 100" and "Elfx" with "unknown enemy".
  if (const Name* n = FindWord(table, token)) return n->value;
  std::int32_t value = 0;
  if (!ParseInt(token, &value)) throw SourceError(file, line, std::string("unknown ") + what + " '" + token + "'");
  if (!FindValue(table, value))
    throw SourceError(file, line, std::string("no ") + what + " has id " + token);
  return value;
}

// What the record's action and its class accept.
void CheckRecord(const ScriptRecord& r, const std::string& file, int line) {
  // refuse throws, so a record stops at its first failing check.
  auto refuse = [&](const std::string& reason) { throw SourceError(file, line, reason); };
  if (r.frame < 0) refuse("a negative frame never comes");
  if (r.filter < -4 || r.filter > 4)
    refuse("filter " + std::to_string(r.filter) + " is outside -4..4 (it would run on no level or on all)");
  // Only the enemy ids listed below have their columns checked; every other class passes with any
  // values.
  if (r.kind == script_kind::kEnemy) {
    switch (r.id) {
      case 101:
      case 102:
        if (r.param < 0 || r.param > 6) refuse("Elf1 has courses 0 to 6, not " + std::to_string(r.param));
        break;
      case 106:
      case 107:
        if (r.param < 0 || r.param > 3)
          refuse("ItemElf1 has courses 0 to 3, not " + std::to_string(r.param));
        break;
      case 111:
        if (r.param <= 0) refuse("BirdGenerator1 needs a positive duration (param)");
        // BirdGenerator1 uses x and y as its left and right bounds, so they must be strictly
        // ordered.
        if (r.x >= r.y) refuse("BirdGenerator1's left x must lie left of its right x (y)");
        break;
      case 112:
        if (r.y < 2) refuse("ElfGenerator1's period (y) must be at least 2");
        if (r.x <= 0) refuse("ElfGenerator1 needs a positive duration (x)");
        break;
      case 201:
      case 202:
        // Any other course stands still inside the field for the rest of the stage.
        if (r.param < 0 || r.param > 2) refuse("Elf2 has courses 0 to 2, not " + std::to_string(r.param));
        break;
      case 203:
        if (r.param < 0 || r.param > 3)
          refuse("ItemElf2 has courses 0 to 3, not " + std::to_string(r.param));
        break;
      case 208:
        if (r.y <= 0 || r.y >= 450) refuse("FlowerElf2's stop height (y) must lie inside the field");
        break;
      case 210:
        if (r.param < 0 || r.param > 12)
          refuse("Ghost1_Generator has courses 0 to 12, not " + std::to_string(r.param));
        // Together with the range check this leaves courses 0 and 5 to 12.
        if (r.param >= 1 && r.param <= 4)
          refuse("Ghost1_Generator course " + std::to_string(r.param) +
                 " never moves: its ghosts would stay for the rest of the stage");
        break;
      case 301: {
        // The sign of param is dropped before it is split, in 64 bits so negating the lowest
        // 32-bit value cannot overflow; -90045 gives heading 90 and start angle 45, while 360000
        // is refused.
        const std::int64_t v = r.param < 0 ? -static_cast<std::int64_t>(r.param) : r.param;
        if (v / 1000 >= 360 || v % 1000 >= 360)
          refuse("RotateLaser's param is heading * 1000 + start angle, each 0 to 359 degrees");
        break;
      }
      case 303:
      case 304:
        if (r.param < 0 || r.param > 6) refuse("Elf3 has courses 0 to 6, not " + std::to_string(r.param));
        break;
      case 306: {
        // param packs course * 100000 + a zero digit * 10000 + period * 100 + count: 302005 gives
        // course 3, period 20, count 5, while 312005 is refused for its ten-thousands digit 1.
        const std::int32_t course = r.param / 100000;
        const std::int32_t period = (r.param % 10000) / 100;
        const std::int32_t count = r.param % 100;
        // A negative param fails here first, before the period and count splits can report
        // anything.
        if (r.param < 0 || course > 6)
          refuse("ElfGenerator3's course (param / 100000) must be 0 to 6");
        if ((r.param / 10000) % 10 != 0)
          refuse("ElfGenerator3 ignores the ten-thousands digit of its param; keep it 0");
        if (period < 1) refuse("ElfGenerator3's period ((param / 100) mod 100) must be at least 1");
        if (count < 1) refuse("ElfGenerator3's count (param mod 100) must be at least 1");
        break;
      }
      case 307:
        if (r.param < 0 || r.param > 3)
          refuse("ItemElf3 has courses 0 to 3, not " + std::to_string(r.param));
        break;
      default:
        break;
    }
  }
  if (r.kind == script_kind::kNotice && r.id == 110 && (r.x < 0 || r.x >= kMusicTitles))
    refuse("music title " + std::to_string(r.x) + " is outside 0..9");
}

// Goes through uint32 so negative values keep their two's complement bytes: -1 writes FF FF FF FF.
void AppendLe32(std::string* out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// rfind from position 0 can only match at the start, so this tests a prefix without scanning the
// text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Trims only spaces and tabs; an all-blank string gives an empty one.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Binary mode hands CR bytes to SourceLines unchanged; a missing file throws a plain runtime_error
// rather than a SourceError.
std::string ReadSource(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

SourceError::SourceError(const std::string& name, int lineNumber, const std::string& reason)
    : std::runtime_error(name + ":" + std::to_string(lineNumber) + ": " + reason), line(lineNumber) {}

std::vector<ScriptRecord> ParseStageScript(const std::string& source, const std::string& name) {
  std::vector<ScriptRecord> records;
  const std::vector<std::string> lines = SourceLines(source);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Counts from 1 and includes blank and comment lines, so messages point at the editor line.
    const int lineNumber = static_cast<int>(i) + 1;
    const std::vector<std::string> w = SplitWords(WithoutComment(lines[i]));
    if (w.empty()) continue;
    if (w.size() != 7)
      throw SourceError(name, lineNumber,
                        "expected 7 columns (frame kind id x y param filter), found " + std::to_string(w.size()));
    ScriptRecord r;
    // The frame is parsed before the kind, so a bad frame is reported first on a line with several
    // faults.
    if (!ParseInt(w[0], &r.frame)) throw SourceError(name, lineNumber, "frame '" + w[0] + "' is not a number");
    r.kind = IdOf(kKinds, w[1], name, lineNumber, "kind");
    switch (r.kind) {
      case script_kind::kEnemy: r.id = IdOf(kEnemies, w[2], name, lineNumber, "enemy"); break;
      case script_kind::kBoss: r.id = IdOf(kBosses, w[2], name, lineNumber, "boss"); break;
      case script_kind::kTalk: r.id = IdOf(kTalks, w[2], name, lineNumber, "talk action"); break;
      case script_kind::kScreenClear: r.id = IdOf(kClears, w[2], name, lineNumber, "screen clear"); break;
      case script_kind::kStageEnd: r.id = IdOf(kEnds, w[2], name, lineNumber, "end action"); break;
      default: r.id = IdOf(kNotices, w[2], name, lineNumber, "notice"); break;
    }
    // fields and names run in parallel over the last four columns, in source order.
    std::int32_t* const fields[] = {&r.x, &r.y, &r.param, &r.filter};
    const char* const names[] = {"x", "y", "param", "filter"};
    for (int f = 0; f < 4; ++f)
      if (!ParseInt(w[3 + f], fields[f]))
        throw SourceError(name, lineNumber, std::string(names[f]) + " '" + w[3 + f] + "' is not a number");
    // Validation runs before the count check, so a faulty 500th line reports its own fault.
    CheckRecord(r, name, lineNumber);
    // Checked before the push, so 499 records pass and the 500th is refused.
    if (records.size() == kMaxScriptRecords)
      throw SourceError(name, lineNumber, "more than 499 records: the play scene keeps no more");
    records.push_back(r);
  }
  return records;
}

std::string StageScriptBytes(const std::vector<ScriptRecord>& records) {
  std::string out;
  for (const ScriptRecord& r : records)
    for (std::int32_t v : {r.kind, r.frame, r.id, r.x, r.y, r.param, r.filter}) AppendLe32(&out, v);
  // The terminating record: kind -1 with six zero words.
  for (std::int32_t v : {-1, 0, 0, 0, 0, 0, 0}) AppendLe32(&out, v);
  return out;
}

Story ParseStory(const std::string& source, const std::string& name) {
  Story story;
  // Where the last one-line speaker code sits, so "+:" can make it two lines.
  std::size_t singleLineCode = std::string::npos;
  const std::vector<std::string> lines = SourceLines(source);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    const std::string& raw = lines[i];
    // Blank and '#' lines are skipped; a '#' later inside a text line stays part of the text,
    // since only command lines strip comments.
    if (Trim(raw).empty() || Trim(raw)[0] == '#') continue;
    auto refuse = [&](const std::string& reason) { throw SourceError(name, lineNumber, reason); };
    const std::string line = Trim(raw);
    // The ':' must directly follow the speaker letter: "A :" falls through to the command branch
    // and is refused as unknown.
    if (line.size() >= 2 && line[1] == ':' && (line[0] == 'A' || line[0] == 'B' || line[0] == '+')) {
      const std::string text = Trim(line.substr(2));
      if (text.empty()) refuse("a line with no text");
      std::string bytes;
      std::size_t badAt = 0;
      // badAt reports where conversion failed, counted in the trimmed text.
      if (!tools::Utf8ToCp932(text, &bytes, &badAt))
        refuse("character at byte " + std::to_string(badAt) + " of the text has no CP932 form");
      if (bytes.size() > kMaxLineBytes)
        refuse("text is " + std::to_string(bytes.size()) + " bytes in CP932, more than 47");
      // The game's reader takes a line starting with "end" for the end of the texts.
      if (StartsWith(bytes, "end")) refuse("a text line may not begin with \"end\"");
      // A "+:" line adds text but no code: it turns the preceding one-line code into its two-line
      // form and clears the marker, so a second "+:" in a row is refused.
      if (line[0] == '+') {
        if (singleLineCode == std::string::npos) refuse("'+:' follows no single line of a speaker");
        story.codes[singleLineCode] += 2;  // 10 -> 12, 11 -> 13
        singleLineCode = std::string::npos;
      } else {
        // A gives 10 and B gives 11; codeLines keeps the source line so CheckSisterLines can point
        // at it.
        story.codes.push_back(line[0] == 'A' ? 10 : 11);
        story.codeLines.push_back(lineNumber);
        singleLineCode = story.codes.size() - 1;
      }
      story.lines.push_back(bytes);
    } else {
      // Comments are stripped and words rejoined with single spaces, so "box   in" or "box<TAB>in"
      // both match "box in".
      const std::string command = Trim(WithoutComment(line));
      const std::vector<std::string> w = SplitWords(command);
      std::string joined;
      for (const std::string& word : w) joined += (joined.empty() ? "" : " ") + word;
      std::int32_t code = 0;
      if (joined == "box in") code = 2;
      else if (joined == "box out") code = 3;
      else if (joined == "pause") code = 4;
      else if (joined == "end") code = 1;
      else if (joined == "end keep box") code = 5;
      else refuse("unknown command '" + joined + "'");
      story.codes.push_back(code);
      story.codeLines.push_back(lineNumber);
      // Any command ends the chance for a following "+:".
      singleLineCode = std::string::npos;
    }
    if (story.lines.size() > kMaxStoryLines) refuse("more than 298 text lines");
    if (story.codes.size() > kMaxStoryCodes) refuse("more than 499 codes");
  }
  // The final code must be 1 or 5; a story with no codes passes, and the error names the source's
  // last line.
  if (!story.codes.empty() && story.codes.back() != 1 && story.codes.back() != 5)
    throw SourceError(name, static_cast<int>(lines.size()), "the last conversation has no 'end'");
  return story;
}

void CheckSisterLines(const Story& story, const std::vector<int>& indices, const std::string& name) {
  for (int index : indices) {
    // A negative index becomes a huge size_t and fails the range check below.
    const auto at = static_cast<std::size_t>(index);
    if (at >= story.codes.size())
      throw SourceError(name, 0, "code " + std::to_string(index) + " names a sister, but the dialogue has only " +
                                     std::to_string(story.codes.size()) + " codes");
    // 11 and 13 are speaker B's one-line and two-line codes.
    if (story.codes[at] != 11 && story.codes[at] != 13)
      throw SourceError(name, story.codeLines[at],
                        "code " + std::to_string(index) + " names a sister: it must be a line of speaker B");
  }
}

// Texts "x" with codes 10 and 1 give "x\nend\n10\n1\n999\n", with LF line ends.
std::string StoryBytes(const Story& story) {
  std::string out;
  for (const std::string& line : story.lines) out += line + "\n";
  out += "end\n";
  for (std::int32_t code : story.codes) out += std::to_string(code) + "\n";
  out += "999\n";
  return out;
}

void BuildStageData(const std::filesystem::path& dataDir,
                    const std::function<void(const std::string& gamePath, const std::string& bytes)>& write) {
  // Three scripts and six dialogues: each stage's script is written before its two stories, and
  // any exception stops the loop so later files never reach write.
  for (int stage = 1; stage <= 3; ++stage) {
    const std::string s = std::to_string(stage);
    const std::string script = "stage" + s + ".txt";
    // Game paths use backslashes; the "data/..." names only appear in error messages.
    write("dat\\stage" + s + ".dat",
          StageScriptBytes(ParseStageScript(ReadSource(dataDir / script), "data/" + script)));
    for (int character = 1; character <= 2; ++character) {
      const std::string story = "story" + s + std::to_string(character) + ".txt";
      const Story parsed = ParseStory(ReadSource(dataDir / story), "data/" + story);
      // Only stage 3 is checked; SisterLines takes the character zero-based.
      if (stage == 3) {
        std::vector<int> codes;
        for (const SisterLine& line : SisterLines(character - 1)) codes.push_back(line.code);
        CheckSisterLines(parsed, codes, "data/" + story);
      }
      write("dat\\story" + s + std::to_string(character) + ".dat", StoryBytes(parsed));
    }
  }
}

}  // namespace db
