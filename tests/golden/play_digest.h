// A played-back stage summed up as text, so that a later build can be held
// to it: a line every kCheckEvery frames with the play state at that frame,
// each pool's objects summed so that one that differs can be named, and a
// hash of every frame since the line before, then the stage's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stage/pools.h"

class Scene_Stage;
class TaskPool;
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
  // All 64 bits stirred, so that any part of them serves as a hash.
  std::uint64_t Mixed() const;

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// A kit handle by its slot, not by the generation that the kit's earlier
// runs in this process left in it.
std::int64_t Slot(std::int32_t handle);

class PlayDigest {
 public:
  // With `calls`, the kit's draw and sound calls are recorded into the digest
  // (which draws every frame) until the digest goes. With `recorded`, the
  // first check line that leaves it is explained from the live pools.
  explicit PlayDigest(bool calls, const std::vector<std::string>* recorded = nullptr);
  ~PlayDigest();
  PlayDigest(const PlayDigest&) = delete;
  PlayDigest& operator=(const PlayDigest&) = delete;

  // After each frame of the play scene.
  void AfterFrame(const Scene_Stage& scene);
  // After the last frame: the last state, the frame count, the score and the
  // scene the play scene asked for.
  void End(const Scene_Stage& scene, int next);

  const std::vector<std::string>& Lines() const { return lines_; }
  // For the first check line that left the recorded one: which object of
  // each pool differs, and in which fields; empty when none did.
  std::string Named() const { return named_.value_or(""); }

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
  const std::vector<std::string>* recorded_;
  std::optional<std::string> named_;
};

// A pool's value on a check line: its live count, and while it holds
// objects the hash of them in list order, then what finds one object that
// differs (by its slot) or the one kind of those that differ, and which
// fields differ. `pool` may be null.
std::string PoolValue(PoolId id, const TaskPool* pool);

// What the played-back pool shows against its recorded value: the count,
// the object that differs (its place in the list, slot and kind) and its
// fields, or that several differ, of which kind when they share one, and in
// which fields.
std::string NamePoolDifference(PoolId id, const std::string& recorded, const TaskPool* played);

// "name=value" fields of a digest line, in order.
std::vector<std::pair<std::string, std::string>> SplitLine(const std::string& line);

}  // namespace golden
