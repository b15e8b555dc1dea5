/*
 * Reads Metasequoia text into triangle lists grouped by material, in one forward pass over its
 * lines. Parser walks the text with a byte position and a line counter; every chunk reader
 * advances through RawLine or NextLine, and every failure goes through Fail, which puts the
 * current line number into the message. Each object's faces are split into triangles and merged
 * into the model-wide map only when the object closes while visible. Material indices are checked
 * against the Material chunk only after Eof, so objects may come before it.
 */
#include "platform/mqo.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <system_error>

namespace kit {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the next whitespace-separated word.
std::string_view NextWord(std::string_view* s) {
  *s = Trim(*s);
  // After trimming, n counts the non-blank bytes; all-blank input gives an empty word and leaves
  // *s empty, which ParseInt and ParseFloat then reject.
  std::size_t n = 0;
  while (n < s->size() && !IsSpace((*s)[n])) ++n;
  const std::string_view word = s->substr(0, n);
  s->remove_prefix(n);
  return word;
}

bool ParseInt(std::string_view s, int* out) {
  if (s.empty()) return false;
  // from_chars takes no leading '+' or blanks, and the ptr check refuses trailing bytes, so "12x"
  // and "12 " both fail; a value outside int's range gives result_out_of_range.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float* out) {
  if (s.empty()) return false;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  // isfinite is needed because from_chars also accepts spellings such as inf and nan; a value such
  // as 1e99 already fails as out of range.
  return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(*out);
}

// Exactly `count` finite numbers separated by whitespace.
bool ParseFloats(std::string_view s, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    if (!ParseFloat(NextWord(&s), &out[i])) return false;
  }
  // Leftover text after the count-th number fails the whole list, so col(1 1 1) and col(1 1 1 1 1)
  // are both rejected.
  return Trim(s).empty();
}

// A quoted string at the front of *s (after blanks): its contents without the
// quotes; *s moves past the closing quote.
bool TakeQuoted(std::string_view* s, std::string_view* out) {
  *s = Trim(*s);
  if (s->empty() || s->front() != '"') return false;
  // There are no escapes: the first quote after the opening one closes the string, so a name
  // cannot hold a quote character.
  const std::size_t close = s->find('"', 1);
  if (close == std::string_view::npos) return false;
  *out = s->substr(1, close - 1);
  s->remove_prefix(close + 1);
  return true;
}

// One key(args) item at the front of *s. Quotes inside args may hold ')'.
bool TakeItem(std::string_view* s, std::string_view* key, std::string_view* args) {
  *s = Trim(*s);
  std::size_t n = 0;
  while (n < s->size() && (*s)[n] != '(' && !IsSpace((*s)[n])) ++n;
  // The key must be followed directly by '(' with no blank between; an empty key or a line with no
  // '(' fails.
  if (n == 0 || n >= s->size() || (*s)[n] != '(') return false;
  *key = s->substr(0, n);
  bool quoted = false;
  for (std::size_t i = n + 1; i < s->size(); ++i) {
    const char c = (*s)[i];
    // Each quote flips the state, so in tex("a)b") the ')' inside the quotes does not end the
    // item; the first unquoted ')' does.
    if (c == '"') quoted = !quoted;
    if (c == ')' && !quoted) {
      *args = s->substr(n + 1, i - n - 1);
      s->remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

// "{" and "}" outside quotes on one line: opened minus closed.
int BraceBalance(std::string_view line) {
  int depth = 0;
  bool quoted = false;
  for (char c : line) {
    // Quote state lasts one line only; a quote left open hides every later brace on that line.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') ++depth;
    if (c == '}') --depth;
  }
  return depth;
}

bool EndsWithOpen(std::string_view line) { return !line.empty() && line.back() == '{'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Parse(MqoModel* out) {
    std::string_view line;
    // The first two lines are read raw, so no blank line may come before the header or the format
    // line.
    if (!RawLine(&line) || line != "Metasequoia Document") return Fail("not a Metasequoia document");
    if (!RawLine(&line) || (line != "Format Text Ver 1.0" && line != "Format Text Ver 1.1")) {
      return Fail("unsupported format line");
    }
    bool haveMaterials = false;
    while (true) {
      if (!NextLine(&line)) return Fail("missing Eof");
      if (line == "Eof") break;
      std::string_view rest = line;
      const std::string_view word = NextWord(&rest);
      if (word == "Material") {
        if (haveMaterials) return Fail("second Material chunk");
        haveMaterials = true;
        if (!ParseMaterials(rest)) return false;
      } else if (word == "Object") {
        if (!ParseObject(rest)) return false;
      } else if (EndsWithOpen(line)) {
        if (!SkipChunk(line)) return false;
      } else {
        return Fail("unexpected line");
      }
    }
    // Checked here rather than per face because the Material chunk may follow the objects; line_
    // goes back to the face with the highest index so the message points there.
    if (maxMaterial_ >= static_cast<int>(materials_.size())) {
      line_ = maxMaterialLine_;
      return Fail("material index out of range");
    }
    out->materialCount = static_cast<int>(materials_.size());
    // triangles_ is an ordered map, so meshes come out in ascending material index; -1 sorts first
    // and is held back to be appended last. Only materials that received a triangle are keys.
    for (auto& [index, vertices] : triangles_) {
      if (index < 0) continue;
      out->meshes.push_back({index, materials_[index], std::move(vertices)});
    }
    if (auto none = triangles_.find(-1); none != triangles_.end()) {
      out->meshes.push_back({-1, MqoMaterial{}, std::move(none->second)});
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& message) {
    error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  // The next line, trimmed; false at the end of the text.
  bool RawLine(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = Trim(text_.substr(pos_, end - pos_));
    // pos_ may land one past the end after the last line, which the check above then treats as the
    // end of the text; Trim has already dropped a CRLF's '\r'.
    pos_ = end + 1;
    ++line_;
    return true;
  }

  // The next line that is not blank.
  bool NextLine(std::string_view* line) {
    while (RawLine(line)) {
      if (!line->empty()) return true;
    }
    return false;
  }

  // "N {" after a chunk's name.
  bool ParseCount(std::string_view rest, int* count) {
    const std::string_view number = NextWord(&rest);
    // Trim(rest) must be exactly "{", so "vertex 8{" or anything after the brace fails.
    if (!ParseInt(number, count) || *count < 0 || Trim(rest) != "{") {
      return Fail("bad chunk count");
    }
    return true;
  }

  // Skips a chunk whose opening line has been read, nested chunks included.
  bool SkipChunk(std::string_view opening) {
    const int start = line_;
    // depth starts from the opening line itself, so "Scene {" gives 1; the loop ends on the line
    // that brings it back to 0 or below, blank lines included.
    int depth = BraceBalance(opening);
    std::string_view line;
    while (depth > 0) {
      if (!RawLine(&line)) {
        // At the end of the text the counter points past every line, so it is set back to the
        // chunk's opening line.
        line_ = start;
        return Fail("chunk has no closing }");
      }
      depth += BraceBalance(line);
    }
    return true;
  }

  // Reads the lines of a counted chunk: exactly `count` item lines, then "}".
  template <typename ItemFn>
  bool ParseCounted(int count, const char* what, ItemFn item) {
    const int start = line_;
    std::string_view line;
    for (int i = 0; i < count; ++i) {
      if (!NextLine(&line)) {
        line_ = start;
        return Fail(std::string(what) + " chunk has no closing }");
      }
      // An early "}" is caught before item sees it, so the item functions never receive the
      // closing line.
      if (line == "}") return Fail(std::string(what) + " chunk has fewer lines than its count");
      if (!item(line)) return false;
    }
    if (!NextLine(&line)) {
      line_ = start;
      return Fail(std::string(what) + " chunk has no closing }");
    }
    if (line != "}") return Fail(std::string(what) + " chunk has more lines than its count");
    return true;
  }

  bool ParseMaterials(std::string_view rest) {
    int count = 0;
    if (!ParseCount(rest, &count)) return false;
    return ParseCounted(count, "Material", [this](std::string_view line) {
      MqoMaterial m;
      std::string_view name;
      if (!TakeQuoted(&line, &name)) return Fail("material without a quoted name");
      m.name = std::string(name);
      while (!Trim(line).empty()) {
        std::string_view key, args;
        if (!TakeItem(&line, &key, &args)) return Fail("bad material item");
        // Keys not matched below leave ok true and their args are ignored.
        bool ok = true;
        if (key == "col") {
          float c[4];
          ok = ParseFloats(args, 4, c);
          if (ok) m.r = c[0], m.g = c[1], m.b = c[2], m.a = c[3];
        } else if (key == "dif") {
          ok = ParseFloats(args, 1, &m.dif);
        } else if (key == "amb") {
          ok = ParseFloats(args, 1, &m.amb);
        } else if (key == "emi") {
          ok = ParseFloats(args, 1, &m.emi);
        } else if (key == "spc") {
          ok = ParseFloats(args, 1, &m.spc);
        } else if (key == "power") {
          ok = ParseFloats(args, 1, &m.power);
        } else if (key == "dbls") {
          int flag = 0;
          ok = ParseInt(Trim(args), &flag);
          m.doubleSided = flag != 0;
        } else if (key == "tex") {
          std::string_view file;
          // The quoted file name must be the only thing inside tex().
          ok = TakeQuoted(&args, &file) && Trim(args).empty();
          if (ok) m.texture = std::string(file);
        }
        if (!ok) return Fail("bad material " + std::string(key) + "()");
      }
      materials_.push_back(std::move(m));
      return true;
    });
  }

  bool ParseObject(std::string_view rest) {
    std::string_view name;
    if (!TakeQuoted(&rest, &name) || Trim(rest) != "{") return Fail("bad Object line");
    const int start = line_;
    std::vector<Vec3> vertices;
    bool haveVertices = false;
    bool visible = true;
    // This object's faces are kept apart so a hidden object can be dropped whole at its closing
    // brace, wherever its visible line stands.
    std::map<int, std::vector<MqoVertex>> triangles;
    std::string_view line;
    while (true) {
      if (!NextLine(&line)) {
        line_ = start;
        return Fail("Object chunk has no closing }");
      }
      if (line == "}") {
        // visible defaults to true, so an object without a visible line is kept; a hidden object's
        // material indices still count towards the check after Eof.
        if (visible) {
          for (auto& [material, list] : triangles) {
            std::vector<MqoVertex>& all = triangles_[material];
            all.insert(all.end(), list.begin(), list.end());
          }
        }
        return true;
      }
      std::string_view args = line;
      const std::string_view word = NextWord(&args);
      if (word == "vertex") {
        // Faces check indices against the vertices read so far, so a face chunk before the vertex
        // chunk fails with an index out of range.
        if (haveVertices) return Fail("second vertex chunk in one object");
        haveVertices = true;
        int count = 0;
        if (!ParseCount(args, &count)) return false;
        const bool ok = ParseCounted(count, "vertex", [&](std::string_view v) {
          float p[3];
          if (!ParseFloats(v, 3, p)) return Fail("bad vertex");
          vertices.push_back({p[0], p[1], p[2]});
          return true;
        });
        if (!ok) return false;
      } else if (word == "face") {
        int count = 0;
        if (!ParseCount(args, &count)) return false;
        const bool ok = ParseCounted(count, "face", [&](std::string_view f) {
          return ParseFace(f, vertices, &triangles);
        });
        if (!ok) return false;
      } else if (word == "visible") {
        int flag = 0;
        if (!ParseInt(Trim(args), &flag)) return Fail("bad visible");
        visible = flag != 0;
      } else if (word == "BVertex") {
        return Fail("binary vertex chunks are not supported");
      } else if (EndsWithOpen(line)) {
        if (!SkipChunk(line)) return false;
      } else if (BraceBalance(line) != 0) {
        return Fail("unexpected brace");
      }
      // Any other attribute line is of no use for drawing.
    }
  }

  bool ParseFace(std::string_view line, const std::vector<Vec3>& vertices,
                 std::map<int, std::vector<MqoVertex>>* triangles) {
    int n = 0;
    // n comes first because V and UV need it to know how many numbers to take.
    if (!ParseInt(NextWord(&line), &n) || n < 1) return Fail("bad face vertex count");
    if (n > 4) return Fail("faces of more than 4 vertices are not supported");
    int index[4] = {0, 0, 0, 0};
    float uv[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int material = -1;
    bool haveV = false;
    while (!Trim(line).empty()) {
      std::string_view key, args;
      if (!TakeItem(&line, &key, &args)) return Fail("bad face item");
      // A repeated V, M or UV item overwrites the earlier one; unknown keys are ignored.
      if (key == "V") {
        for (int i = 0; i < n; ++i) {
          if (!ParseInt(NextWord(&args), &index[i])) return Fail("bad V()");
          if (index[i] < 0 || index[i] >= static_cast<int>(vertices.size())) {
            return Fail("vertex index out of range");
          }
        }
        if (!Trim(args).empty()) return Fail("bad V()");
        haveV = true;
      } else if (key == "M") {
        if (!ParseInt(Trim(args), &material) || material < -1) return Fail("bad M()");
      } else if (key == "UV") {
        // UV fills the first 2n slots of uv; without it every corner keeps (0, 0).
        if (!ParseFloats(args, 2 * n, uv)) return Fail("bad UV()");
      }
    }
    if (!haveV) return Fail("face without V()");
    // Recorded before the early return for lines, so even a 2-vertex face with too high a material
    // index fails the parse.
    if (material > maxMaterial_) {
      maxMaterial_ = material;
      maxMaterialLine_ = line_;
    }
    if (n < 3) return true;  // lines are not drawn
    // operator[] creates a material's list only here, after lines are excluded, so no empty mesh
    // can appear.
    std::vector<MqoVertex>& out = (*triangles)[material];
    auto corner = [&](int i) {
      out.push_back({vertices[static_cast<std::size_t>(index[i])], uv[2 * i], uv[2 * i + 1]});
    };
    corner(0);
    corner(1);
    corner(2);
    // A quad a b c d gives (a b c) then (a c d), keeping the written winding in both triangles.
    if (n == 4) {
      corner(0);
      corner(2);
      corner(3);
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 0;
  std::string error_;
  std::vector<MqoMaterial> materials_;
  std::map<int, std::vector<MqoVertex>> triangles_;  // by material index, -1 none
  int maxMaterial_ = -1;
  int maxMaterialLine_ = 0;
};

}  // namespace

bool ParseMqo(const std::string& text, MqoModel* out, std::string* error) {
  *out = MqoModel{};
  // *out is cleared first and the result built in a local model, so on failure the caller sees an
  // empty model rather than a partial one.
  Parser parser(text);
  MqoModel model;
  if (!parser.Parse(&model)) {
    if (error) *error = parser.error();
    return false;
  }
  *out = std::move(model);
  // Cleared on success so no earlier message is left behind.
  if (error) error->clear();
  return true;
}

}  // namespace kit
