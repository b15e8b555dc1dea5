// A golden session summed up as text: for each named step, what every frame
// drew and played (the kit's calls; a run of equal frames on one line, and
// for a frame unlike the one before only its calls that changed), the boxes
// shown, the bytes of every file the game wrote or changed (the changed
// bytes, or for a large change the hashes of its 256-byte blocks) and the
// new lines of Log.txt without their times. The comparison names the first
// differing frame and call, or file and byte, of a step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct KitCall;

namespace golden {

class SessionDigest {
 public:
  // Takes note of the files already in `folder`, the game's working folder,
  // so that a step shows only what the game wrote.
  explicit SessionDigest(const std::filesystem::path& folder);

  void BeginStep(const std::string& name);
  void Call(const KitCall& call);
  // The calls since the last flush: a frame's, or (not a frame) those made
  // between frames, as a scene starts or ends.
  void Flush(bool frame);
  void Box(const std::string& text, const std::string& caption, unsigned flags, int answer);
  // The frames' last run, then the files and the log.
  void EndStep();
  void Note(const std::string& line);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  struct Known {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool haveBytes = false;
    bool told = false;  // the digest has told its bytes
    std::string bytes;
  };
  void CloseRun();
  void Files();
  void LogLines();

  std::filesystem::path folder_;
  std::vector<std::string> lines_;
  std::map<std::string, Known> files_;
  std::uintmax_t logRead_ = 0;
  std::vector<std::string> pending_;
  std::vector<std::string> previous_;  // the calls of the open run
  int frame_ = 0;
  bool runOpen_ = false;
  bool runIsFrame_ = false;
  int runFirst_ = 0;
  int runLast_ = 0;
  // The calls of the last entry whose calls the digest tells in full; a
  // frame after one kept by hashes tells them all.
  std::vector<std::string> known_;
  bool knownValid_ = true;
  std::vector<std::string> last_;  // the calls of the entry before, told or not
};

// A digest file: a heading, then the lines.
void WriteSessionFile(const std::filesystem::path& path, const std::string& name,
                      const std::vector<std::string>& lines);
std::vector<std::string> ReadSessionFile(const std::filesystem::path& path);

// Empty when the two agree; else, for the first step where they part, its
// first differing frame (with the call, or for a frame kept by hashes its
// group of calls and then the step's first later frame told whole that
// differs) and its first differing box, file byte or log line.
std::string FirstSessionDifference(const std::string& session, const std::vector<std::string>& recorded,
                                   const std::vector<std::string>& played);

}  // namespace golden
