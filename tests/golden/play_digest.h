// A played-back stage summed up as text, so that a later build can be held
// to it: a line every kCheckEvery frames with the play state at that frame
// and a hash of every frame since the line before, then the stage's end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Scene_Stage;
struct KitCall;

namespace golden {

inline constexpr int kCheckEvery = 120;

// FNV-1a over the bytes given, printed as 8 hex digits.
class Hash {
 public:
  void Bytes(const void* data, std::size_t size);
  void Int(std::int64_t value) { Bytes(&value, sizeof value); }
  // By its bits: -0.0 and 0.0 differ, as they may in play.
  void Float(float value) { Bytes(&value, sizeof value); }
  void Double(double value) { Bytes(&value, sizeof value); }
  void Text(const std::string& text);
  std::string Hex() const;

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// A kit handle by its slot, not by the generation that the kit's earlier
// runs in this process left in it.
std::int64_t Slot(std::int32_t handle);

class PlayDigest {
 public:
  // With `calls`, the kit's draw and sound calls are recorded into the digest
  // (which draws every frame) until the digest goes.
  explicit PlayDigest(bool calls);
  ~PlayDigest();
  PlayDigest(const PlayDigest&) = delete;
  PlayDigest& operator=(const PlayDigest&) = delete;

  // After each frame of the play scene.
  void AfterFrame(const Scene_Stage& scene);
  // After the last frame: the last state, the frame count, the score and the
  // scene the play scene asked for.
  void End(const Scene_Stage& scene, int next);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // `objects`: each pool's live objects hashed, not only counted.
  Fields Read(const Scene_Stage& scene, bool objects) const;
  void Check(const Scene_Stage& scene);
  void OnCall(const KitCall& call);

  bool calls_;
  int frame_ = 0;
  int lastChecked_ = 0;
  Hash window_;  // the frames since the last line
  Hash frameCalls_;
  int frameCallCount_ = 0;
  std::string lastCalls_;
  std::vector<std::string> lines_;
};

// "name=value" fields of a digest line, in order.
std::vector<std::pair<std::string, std::string>> SplitLine(const std::string& line);

}  // namespace golden
