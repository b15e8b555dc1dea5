/*
 * Records, as text lines, what a game session draws and sounds and what it writes to its game
 * folder, step by step, and finds the first place where a played-back digest leaves a recorded
 * one. On the writing side, Call queues each kit call and Flush ends a frame, folding consecutive
 * frames with equal calls into one run. CloseRun then writes each run either as its changes
 * against the last list told whole or, when much changed, as hashes of 64 calls at a time. EndStep
 * adds the folder's file changes and the new lines of Log.txt; BeginStep must open each step,
 * since it resets the frame count and the list later frames are told against. On the reading side,
 * lines are parsed into steps of frame entries and event entries, runs are expanded back into
 * per-frame call lists, and file lines are replayed into images, so that a difference can be named
 * by call or by byte.
 */
#include "golden/session_digest.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "common/test_env.h"
#include "golden/play_digest.h"
#include "platform/kit_test.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// Large changes of a file go in as block hashes, not bytes.
constexpr std::size_t kMaxChangedBytes = 16384;
// Bytes per block hash of a file that changed too much, and bytes per "@" line of one that did
// not.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kHexLine = 64;
// More changed calls than this lets a frame be kept as group hashes; each group hash covers up to
// kCallGroup calls.
constexpr std::size_t kMaxChangedCalls = 40;
constexpr std::size_t kCallGroup = 64;
// Files past this are the game's data, which it only reads: known by size
// and time alone.
constexpr std::uintmax_t kMaxKeptFile = 1u << 20;

// Printable ASCII stays as it is except backslash and quote, which bound the text on a line; every
// other byte becomes \xNN, so a newline turns into \x0a and a line never breaks.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The call's name, then "#" and its slot, its ints after one space joined by commas, its reals
// after " r" in %.17g so that a double prints back to the same bits, then its escaped text in
// quotes; two ints 1 and 2 with one real 0.5 give "<name> #<slot> 1,2 r0.5".
std::string CallText(const KitCall& call) {
  std::string s = call.name;
  s += " #" + std::to_string(Slot(call.handle));
  for (int i = 0; i < call.intCount; ++i)
    s += (i == 0 ? " " : ",") + std::to_string(call.ints[static_cast<std::size_t>(i)]);
  for (int i = 0; i < call.realCount; ++i) {
    char real[32];
    std::snprintf(real, sizeof real, "%.17g", call.reals[static_cast<std::size_t>(i)]);
    s += (i == 0 ? " r" : ",");
    s += real;
  }
  if (!call.text.empty()) s += " \"" + Escaped(call.text) + "\"";
  return s;
}

// The hash of the calls from `from` on, at most kCallGroup of them; the last group of a list may
// be shorter.
std::string GroupHash(const std::vector<std::string>& calls, std::size_t from) {
  Hash h;
  for (std::size_t i = from; i < calls.size() && i < from + kCallGroup; ++i) h.Text(calls[i]);
  return h.Hex();
}

std::string HashOf(const std::string& bytes) {
  Hash h;
  h.Bytes(bytes.data(), bytes.size());
  return h.Hex();
}

// Two lowercase hex digits per byte; the caller keeps from + count within `bytes`.
std::string Hex(const std::string& bytes, std::size_t from, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = from; i < from + count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The game's name of a file: "dat\score.dat".
std::string GameName(const fs::path& relative) {
  // generic_string separates with '/', which the game's names write as a backslash.
  std::string name = relative.generic_string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The calls of `now` unlike those of `before`, by place. Calls put in or
// taken out shift the rest: a list of another length keeps what it shares
// at both ends with the one before and tells the middle.
struct Changes {
  // Calls kept at the front and the back of the list before, and the indices of `now` that are
  // told.
  std::size_t keepFront = 0, keepBack = 0;
  std::vector<std::size_t> changed;
  static Changes All(std::size_t count) {
    Changes c;
    for (std::size_t i = 0; i < count; ++i) c.changed.push_back(i);
    return c;
  }
};

// Lists of equal length are compared place by place. Otherwise the shared front and back are
// trimmed, the back never overlapping the front, and every call between them is told. Before A B C
// and now A X B C give keepFront 1, keepBack 2 and only index 1 changed.
Changes ChangesFrom(const std::vector<std::string>& before, const std::vector<std::string>& now) {
  Changes c;
  if (before.size() != now.size()) {
    const std::size_t shorter = std::min(before.size(), now.size());
    while (c.keepFront < shorter && before[c.keepFront] == now[c.keepFront]) ++c.keepFront;
    while (c.keepBack < shorter - c.keepFront &&
           before[before.size() - 1 - c.keepBack] == now[now.size() - 1 - c.keepBack])
      ++c.keepBack;
  }
  // When ends are kept, every middle index is told even if it equals the call in that place
  // before, since the places have shifted; with no shared end the lists are compared by place, and
  // an index past the end of `before` always counts as changed.
  const bool kept = c.keepFront + c.keepBack > 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (kept && (i < c.keepFront || i >= now.size() - c.keepBack)) continue;
    if (kept || i >= before.size() || before[i] != now[i]) c.changed.push_back(i);
  }
  return c;
}

}  // namespace

// Takes stock of every regular file under the folder but Log.txt: its size, its time and, up to
// kMaxKeptFile, its bytes. An error ends the walk without failing, and a file whose bytes are not
// kept is later judged by size and time only.
SessionDigest::SessionDigest(const fs::path& folder) : folder_(folder) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // The log is told by its lines, and each run of the program starts it anew.
    const std::string name = GameName(it->path().lexically_relative(folder_));
    if (name == "Log.txt") continue;
    Known k;
    k.size = it->file_size();
    k.time = it->last_write_time();
    if (k.size <= kMaxKeptFile) {
      k.haveBytes = true;
      k.bytes = qmtest::ReadFile(it->path());
    }
    // Keyed by the game's name, as Files keys the folder it finds later.
    files_[name] = std::move(k);
  }
}

// An empty known list with knownValid_ set makes the step's first run told whole, every call as
// new. The open run is not closed here: EndStep of the step before has to have closed it.
void SessionDigest::BeginStep(const std::string& name) {
  lines_.push_back("step " + name);
  frame_ = 0;
  previous_.clear();
  pending_.clear();
  known_.clear();
  knownValid_ = true;
  last_.clear();
}

// Held in pending_ until Flush decides which run the calls belong to.
void SessionDigest::Call(const KitCall& call) { pending_.push_back(CallText(call)); }

// At the end of a frame (`frame` true) the count goes up, and a frame whose calls equal those of
// the open frame run only extends that run: frames 3, 4 and 5 alike give one line "frame 3-5".
// Calls outside a frame make a "between" run at the current frame number, and only when there are
// any.
void SessionDigest::Flush(bool frame) {
  if (frame) ++frame_;
  if (!frame && pending_.empty()) return;
  if (frame && runOpen_ && runIsFrame_ && pending_ == previous_) {
    runLast_ = frame_;
    pending_.clear();
    return;
  }
  CloseRun();
  runOpen_ = true;
  runIsFrame_ = frame;
  runFirst_ = runLast_ = frame_;
  // previous_ keeps the open run's calls until CloseRun writes them; pending_ is cleared after the
  // move to leave it surely empty.
  previous_ = std::move(pending_);
  pending_.clear();
}

void SessionDigest::CloseRun() {
  if (!runOpen_) return;
  runOpen_ = false;
  Hash h;
  for (const std::string& c : previous_) h.Text(c);
  // The head line: kind, frame or frame range, call count and the hash of all the run's calls in
  // order.
  std::string head = runIsFrame_ ? "frame " + std::to_string(runFirst_) : "between " + std::to_string(runFirst_);
  if (runLast_ != runFirst_) head += "-" + std::to_string(runLast_);
  lines_.push_back(head + " n=" + std::to_string(previous_.size()) + " h=" + h.Hex());
  // After a run kept by hashes there is no list to tell against, so every call is told.
  const Changes told = knownValid_ ? ChangesFrom(known_, previous_) : Changes::All(previous_.size());
  // A frame unlike the one before in many calls (a page sliding, a fade of
  // everything) keeps only hashes of its calls, 64 at a time, unless
  // the screen then stays as it is; a step's first is told whole, and so is
  // the first frame after hashed ones that is like the one before it, so
  // that later frames have one to be told against.
  const bool first = knownValid_ && known_.empty();
  // Measured against the run just before, hashed or not, while `told` is measured against the last
  // list told whole.
  const bool sliding = ChangesFrom(last_, previous_).changed.size() > kMaxChangedCalls;
  last_ = previous_;
  // Hashes only when many calls changed against both, the run is a single frame and it is not the
  // step's first; a run over several frames means the screen stayed, so it is told whole to give
  // later frames a base.
  if (told.changed.size() > kMaxChangedCalls && sliding && runLast_ == runFirst_ && !first) {
    std::string line = "  groups";
    for (std::size_t at = 0; at < previous_.size(); at += kCallGroup) {
      line += " " + GroupHash(previous_, at);
      // Eight group hashes per line; a line is pushed early only when more groups follow, so no
      // empty "groups" line is left.
      if ((at / kCallGroup) % 8 == 7 && at + kCallGroup < previous_.size()) {
        lines_.push_back(line);
        line = "  groups";
      }
    }
    lines_.push_back(line);
    // The next run is then told whole.
    knownValid_ = false;
    return;
  }
  // Expand rebuilds the list from this line and the index lines after it.
  if (told.keepFront + told.keepBack > 0)
    lines_.push_back("  keep " + std::to_string(told.keepFront) + " " + std::to_string(told.keepBack));
  for (std::size_t i : told.changed) lines_.push_back("  " + std::to_string(i) + " " + previous_[i]);
  known_ = previous_;
  knownValid_ = true;
}

// A box is told in order with the frames, so the open run is closed before it is written.
void SessionDigest::Box(const std::string& text, const std::string& caption, unsigned flags, int answer) {
  CloseRun();
  lines_.push_back("box \"" + Escaped(text) + "\" \"" + Escaped(caption) + "\" flags=" + std::to_string(flags) +
                   " answer=" + std::to_string(answer));
}

void SessionDigest::Note(const std::string& line) {
  CloseRun();
  lines_.push_back(line);
}

// Calls left since the last frame go out as a between run before the run is closed; file and log
// lines then follow as the step's last events.
void SessionDigest::EndStep() {
  Flush(false);
  CloseRun();
  Files();
  LogLines();
}

// Lists the files now present, tells the removed ones, then tells every new or changed file
// against what was last told of it.
void SessionDigest::Files() {
  std::map<std::string, fs::path> now;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name = GameName(it->path().lexically_relative(folder_));
    if (name != "Log.txt") now[name] = it->path();
  }
  for (auto it = files_.begin(); it != files_.end();) {
    if (now.count(it->first) == 0) {
      lines_.push_back("removed " + it->first);
      it = files_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, path] : now) {
    Known& k = files_[name];
    const std::uintmax_t size = fs::file_size(path, ec);
    const fs::file_time_type time = fs::last_write_time(path, ec);
    // A large file known only by size and time is skipped while neither changes; one that changes
    // is read from then on.
    if (!k.haveBytes && k.size == size && k.time == time && size > kMaxKeptFile) continue;
    std::string bytes = qmtest::ReadFile(path);
    // Same bytes with a new time tell nothing; only the time is kept.
    if (k.haveBytes && bytes == k.bytes) {
      k.time = time;
      continue;
    }
    // The first change of a file that was there before the session is told
    // whole: the digest knows nothing of what stood there.
    const std::string& old = k.haveBytes && k.told ? k.bytes : std::string();
    lines_.push_back("file " + name + " size=" + std::to_string(bytes.size()) + " hash=" + HashOf(bytes));
    // The runs of changed bytes, joined across short stretches of equal ones.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t changed = 0;
    // A byte past old's end counts as changed; bytes lost from the end show only in size=. Changes
    // closer than 8 join into one run, equal bytes between them included: changes at 10 and 15
    // give the run [10, 16).
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i < old.size() && old[i] == bytes[i]) continue;
      if (!runs.empty() && i - runs.back().second < 8) {
        runs.back().second = i + 1;
      } else {
        runs.emplace_back(i, i + 1);
      }
    }
    for (const auto& r : runs) changed += r.second - r.first;
    // Past kMaxChangedBytes the whole file goes in as 256-byte block hashes, 16 to a line, the
    // last block maybe shorter.
    if (changed > kMaxChangedBytes) {
      std::string line = "  blocks";
      for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        line += " " + HashOf(bytes.substr(at, kBlock));
        if ((at / kBlock) % 16 == 15) {
          lines_.push_back(line);
          line = "  blocks";
        }
      }
      if (line != "  blocks") lines_.push_back(line);
    } else {
      // Otherwise each run is written as "@<offset> <hex>" lines of up to 64 bytes.
      for (const auto& [from, to] : runs)
        for (std::size_t at = from; at < to; at += kHexLine)
          lines_.push_back("  @" + std::to_string(at) + " " + Hex(bytes, at, std::min(kHexLine, to - at)));
    }
    // What is now told becomes the base for the file's next change.
    k.size = bytes.size();
    k.time = time;
    k.haveBytes = true;
    k.told = true;
    k.bytes = std::move(bytes);
  }
}

// Tells only the log bytes past logRead_ up to the last newline; a line still being written waits
// for a later step.
void SessionDigest::LogLines() {
  const std::string log = qmtest::ReadFile(folder_ / "Log.txt");
  if (log.size() <= logRead_) return;
  const std::size_t end = log.rfind('\n');
  if (end == std::string::npos || end < logRead_) return;
  std::istringstream in(log.substr(logRead_, end + 1 - logRead_));
  logRead_ = end + 1;
  std::string line;
  while (std::getline(in, line)) {
    // "<milliseconds since start-up>: " leads every line.
    const std::size_t colon = line.find(": ");
    // Drops a leading run of digits and ": ", so the time a line was logged does not enter the
    // digest; a line without it stays whole.
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return c >= '0' && c <= '9'; }))
      line.erase(0, colon + 2);
    lines_.push_back("log " + Escaped(line));
  }
}

// The two header lines begin with '#', which ReadSessionFile drops.
void WriteSessionFile(const fs::path& path, const std::string& name, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  out << "# Golden session " << name << ": scripted key presses through the real scenes from a fresh game\n"
      << "# folder. Written by tools/record_golden.sh; never by hand or by a test.\n";
  for (const std::string& line : lines) out << line << '\n';
}

// Lines beginning with '#' are dropped; empty lines are kept.
std::vector<std::string> ReadSessionFile(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') lines.push_back(line);
  return lines;
}

namespace {

// A head line and the indented lines under it, with their two leading spaces removed.
struct Entry {
  std::string head;
  std::vector<std::string> subs;
  bool operator==(const Entry&) const = default;
};

// Frame and between runs go in `frames`; every other line (boxes, notes, files, removals, log)
// goes in `events`.
struct Step {
  std::string name;
  std::vector<Entry> frames;
  std::vector<Entry> events;
};

// Lines before any "step" line go into a step of their own. An indented line joins the last entry
// read; one that directly follows a step line has no entry and is dropped.
std::vector<Step> Parse(const std::vector<std::string>& lines) {
  std::vector<Step> steps;
  std::vector<Entry>* last = nullptr;
  for (const std::string& line : lines) {
    if (line.rfind("step ", 0) == 0) {
      steps.push_back({line.substr(5), {}, {}});
      last = nullptr;
      continue;
    }
    if (steps.empty()) steps.push_back({"(before the first step)", {}, {}});
    Step& s = steps.back();
    if (line.rfind("  ", 0) == 0) {
      if (last && !last->empty()) last->back().subs.push_back(line.substr(2));
    } else if (line.rfind("frame ", 0) == 0 || line.rfind("between ", 0) == 0) {
      s.frames.push_back({line, {}});
      last = &s.frames;
    } else {
      s.events.push_back({line, {}});
      last = &s.events;
    }
  }
  return steps;
}

// "name=value" of a line's words.
std::string Field(const std::string& line, const std::string& name) {
  std::istringstream words(line);
  std::string word;
  while (words >> word)
    if (word.rfind(name + "=", 0) == 0) return word.substr(name.size() + 1);
  return {};
}

// One frame after its run is expanded: calls shared by every frame of the run, or only group
// hashes.
struct Frame {
  std::string label;
  std::string hash;
  std::shared_ptr<const std::vector<std::string>> calls;  // null where only group hashes were kept
  std::vector<std::string> groups;
  std::size_t count = 0;
};

// One element a frame, each with its whole list of calls where known.
std::vector<Frame> Expand(const std::vector<Entry>& entries) {
  std::vector<Frame> frames;
  std::shared_ptr<const std::vector<std::string>> known = std::make_shared<const std::vector<std::string>>();
  for (const Entry& e : entries) {
    std::istringstream words(e.head);
    std::string kind, range;
    words >> kind >> range;
    // An absent n= reads as 0 instead of throwing.
    const std::size_t count = static_cast<std::size_t>(std::stoul("0" + Field(e.head, "n")));
    std::shared_ptr<const std::vector<std::string>> calls;
    std::vector<std::string> groups;
    if (!e.subs.empty() && e.subs[0].rfind("groups", 0) == 0) {
      for (const std::string& sub : e.subs) {
        std::istringstream in(sub.substr(6));
        for (std::string h; in >> h;) groups.push_back(h);
      }
    } else {
      // Index lines overwrite a copy of the list before, cut or padded to the run's count.
      const std::vector<std::string> before = known ? *known : std::vector<std::string>();
      auto next = std::make_shared<std::vector<std::string>>(before);
      next->resize(count);
      for (const std::string& sub : e.subs) {
        // A keep line rebuilds the list from the shared ends of the list before, with an empty
        // middle that index lines fill: before A B C, n=4, "keep 1 2" and "1 X" give A X B C.
        if (sub.rfind("keep ", 0) == 0) {
          std::istringstream in(sub.substr(5));
          std::size_t front = 0, back = 0;
          in >> front >> back;
          next->assign(count, "");
          for (std::size_t i = 0; i < front && i < count && i < before.size(); ++i) (*next)[i] = before[i];
          for (std::size_t i = 1; i <= back && i <= count && i <= before.size(); ++i)
            (*next)[count - i] = before[before.size() - i];
          continue;
        }
        const std::size_t space = sub.find(' ');
        const std::size_t at = static_cast<std::size_t>(std::stoul("0" + sub.substr(0, space)));
        // An index past the count is ignored.
        if (at < next->size()) (*next)[at] = space == std::string::npos ? "" : sub.substr(space + 1);
      }
      calls = next;
    }
    known = calls;
    const std::size_t dash = range.find('-');
    const int first = std::stoi("0" + range.substr(0, dash));
    const int lastFrame = dash == std::string::npos ? first : std::stoi("0" + range.substr(dash + 1));
    // A run "frame 3-5" becomes three frames sharing one call list.
    for (int f = first; f <= lastFrame; ++f) {
      frames.push_back({kind == "frame" ? "frame " + std::to_string(f)
                                        : "the calls between frame " + std::to_string(f) + " and the next",
                        Field(e.head, "h"), calls, groups, count});
    }
  }
  return frames;
}

// Group hashes worked out from a whole list, so that a frame kept by hashes can be set against one
// told whole.
std::vector<std::string> GroupsOf(const Frame& f) {
  if (!f.calls) return f.groups;
  std::vector<std::string> groups;
  for (std::size_t at = 0; at < f.calls->size(); at += kCallGroup) groups.push_back(GroupHash(*f.calls, at));
  return groups;
}

// With both lists whole, names the first call that differs; otherwise the first group that
// differs, with its first call on each side whose list is known.
std::string CallDifference(const Frame& r, const Frame& p) {
  std::ostringstream out;
  out << r.label << ": ";
  if (r.calls && p.calls) {
    for (std::size_t c = 0; c < r.calls->size() || c < p.calls->size(); ++c) {
      const std::string want = c < r.calls->size() ? (*r.calls)[c] : "(no call)";
      const std::string got = c < p.calls->size() ? (*p.calls)[c] : "(no call)";
      if (want == got) continue;
      out << "call " << c << ": recorded " << want << ", played back " << got;
      break;
    }
  } else {
    // Only hashes of 64 calls at a time were kept of a frame that
    // changed much: the group is named, and the call where one is known.
    const std::vector<std::string> want = GroupsOf(r);
    const std::vector<std::string> got = GroupsOf(p);
    for (std::size_t g = 0; g < want.size() || g < got.size(); ++g) {
      if (g < want.size() && g < got.size() && want[g] == got[g]) continue;
      // Group g covers calls g*64 to g*64+63: group 1 is calls 64 to 127.
      out << "calls " << g * kCallGroup << " to " << (g + 1) * kCallGroup - 1 << " (of a frame kept by hashes)";
      const std::size_t at = g * kCallGroup;
      if (r.calls && at < r.calls->size()) out << ", recorded from " << (*r.calls)[at];
      if (p.calls && at < p.calls->size()) out << ", played back from " << (*p.calls)[at];
      break;
    }
  }
  out << " (recorded " << r.count << " calls, played back " << p.count << ")";
  return out.str();
}

// The first difference from frame `from` on, where the frames part or (with
// `whole`, only among frames both tell whole) differ; `at` is the frame's.
std::string FirstFrameDifference(const std::vector<Frame>& recorded, const std::vector<Frame>& played,
                                 std::size_t from, bool whole, std::size_t* at) {
  *at = std::string::npos;
  // Frames are compared by position; a differing label means the frame numbers or kinds have come
  // apart.
  for (std::size_t i = from; i < recorded.size() || i < played.size(); ++i) {
    if (i >= played.size()) return "the step ended before its " + recorded[i].label;
    if (i >= recorded.size()) return "the step went on past its recorded end with " + played[i].label;
    const Frame& r = recorded[i];
    const Frame& p = played[i];
    if (r.label != p.label) return "recorded " + r.label + ", played back " + p.label;
    // Frames agree when hash and count do; with `whole`, a frame either side kept only by hashes
    // is passed over.
    if ((r.hash == p.hash && r.count == p.count) || (whole && (!r.calls || !p.calls))) continue;
    *at = i;
    return CallDifference(r, p);
  }
  return {};
}

// Equal entries end the search at once. When the first differing frame has only hashes, later
// frames told whole are searched for one that can name a call.
std::string FrameDifference(const std::vector<Entry>& recordedEntries, const std::vector<Entry>& playedEntries) {
  if (recordedEntries == playedEntries) return {};
  const std::vector<Frame> recorded = Expand(recordedEntries);
  const std::vector<Frame> played = Expand(playedEntries);
  std::size_t at = 0;
  const std::string first = FirstFrameDifference(recorded, played, 0, false, &at);
  // The entries differ while every frame agrees, as when the same calls are told with other keep
  // lines.
  if (first.empty()) return "the frames' lines differ in form";
  if (at == std::string::npos || (recorded[at].calls && played[at].calls)) return first;
  // Hashes name no call: a later frame told whole may.
  const std::string then = FirstFrameDifference(recorded, played, at + 1, true, &at);
  if (then.empty()) return first + "; no frame told whole differs after it in the step";
  return first + (at == std::string::npos ? "; after it, " : "; the first frame told whole that differs is ") + then;
}

// A file as the lines of the digest so far make it.
struct FileImage {
  std::string bytes;
  bool known = true;
  std::vector<std::string> blocks;
};

// A file line sets the image's size (new bytes are zero), writes the bytes of its "@" lines over
// the image and keeps any block hashes; a removed line drops the image; other events leave the
// images alone.
void Apply(const Entry& e, std::map<std::string, FileImage>* files) {
  std::istringstream words(e.head);
  std::string kind, name;
  words >> kind >> name;
  if (kind == "removed") {
    files->erase(name);
    return;
  }
  if (kind != "file") return;
  FileImage& f = (*files)[name];
  f.bytes.resize(static_cast<std::size_t>(std::stoul("0" + Field(e.head, "size"))));
  f.blocks.clear();
  for (const std::string& sub : e.subs) {
    std::istringstream in(sub);
    std::string first;
    in >> first;
    if (first == "blocks") {
      // known is not set back to true, so from here on this image is compared by its blocks.
      f.known = false;
      for (std::string h; in >> h;) f.blocks.push_back(h);
      continue;
    }
    std::string hex;
    in >> hex;
    std::size_t at = static_cast<std::size_t>(std::stoul("0" + first.substr(1)));
    for (std::size_t i = 0; i + 1 < hex.size() && at < f.bytes.size(); i += 2, ++at)
      f.bytes[at] = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
}

// The first byte that differs when both images are known byte for byte, else the first block that
// differs; equal bytes mean only the lines telling them differ.
std::string ByteDifference(const std::string& name, const FileImage& r, const FileImage& p) {
  std::ostringstream out;
  out << "file " << name << " (size recorded " << r.bytes.size() << ", played back " << p.bytes.size() << "): ";
  if (r.known && p.known) {
    for (std::size_t i = 0; i < r.bytes.size() || i < p.bytes.size(); ++i) {
      if (i < r.bytes.size() && i < p.bytes.size() && r.bytes[i] == p.bytes[i]) continue;
      out << "byte " << i << ": recorded " << (i < r.bytes.size() ? "0x" + Hex(r.bytes, i, 1) : "(past its end)")
          << ", played back " << (i < p.bytes.size() ? "0x" + Hex(p.bytes, i, 1) : "(past its end)");
      return out.str();
    }
    out << "the same bytes, told differently";
    return out.str();
  }
  for (std::size_t b = 0; b < r.blocks.size() || b < p.blocks.size(); ++b) {
    if (b < r.blocks.size() && b < p.blocks.size() && r.blocks[b] == p.blocks[b]) continue;
    out << "the " << kBlock << " bytes from byte " << b * kBlock << " differ";
    return out.str();
  }
  out << "the contents differ";
  return out.str();
}

}  // namespace

// Compares step by step, frames first and then events. Both sides' file images are updated at
// every event before the two are compared, so a differing file line is judged by the whole file as
// the digest makes it. The first step with any difference ends the search, and it may report one
// frame difference and one event difference.
std::string FirstSessionDifference(const std::string& session, const std::vector<std::string>& recordedLines,
                                   const std::vector<std::string>& playedLines) {
  const std::vector<Step> recorded = Parse(recordedLines);
  const std::vector<Step> played = Parse(playedLines);
  std::map<std::string, FileImage> recordedFiles, playedFiles;
  for (std::size_t s = 0; s < recorded.size() || s < played.size(); ++s) {
    // The played digest may lack steps that were played: a run that did not
    // end well wrote none.
    if (s >= played.size() && played.empty())
      return "session " + session + ": no step was played back; the recorded digest begins with step " +
             recorded[s].name;
    if (s >= played.size())
      return "session " + session + ": the played digest ends after step " + played.back().name +
             "; the recorded one goes on to step " + recorded[s].name;
    if (s >= recorded.size()) return "session " + session + ": the playback went on to a step " + played[s].name;
    const Step& r = recorded[s];
    const Step& p = played[s];
    const std::string where = "session " + session + ", step " + r.name + ": ";
    if (r.name != p.name) return where + "played back as step " + p.name;
    std::string out;
    if (const std::string frames = FrameDifference(r.frames, p.frames); !frames.empty())
      out += where + frames + "\n";
    for (std::size_t e = 0; e < r.events.size() || e < p.events.size(); ++e) {
      // Stands in for the side that has fewer events in this step.
      const Entry none{"(nothing)", {}};
      const Entry& re = e < r.events.size() ? r.events[e] : none;
      const Entry& pe = e < p.events.size() ? p.events[e] : none;
      Apply(re, &recordedFiles);
      Apply(pe, &playedFiles);
      if (re == pe) continue;
      std::istringstream rw(re.head), pw(pe.head);
      std::string rk, rn, pk, pn;
      rw >> rk >> rn;
      pw >> pk >> pn;
      if (rk == "file" && pk == "file" && rn == pn) {
        out += where + ByteDifference(rn, recordedFiles[rn], playedFiles[pn]) + "\n";
      } else {
        out += where + "recorded: " + re.head + "\n    played back: " + pe.head + "\n";
      }
      // Only the first differing event of the step is told.
      break;
    }
    if (!out.empty()) return out;
  }
  return {};
}

}  // namespace golden
