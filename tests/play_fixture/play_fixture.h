// A live play scene for stage and enemy tests: the kit runs on its null
// renderer in a temporary folder, every kit drawing and sound call is
// recorded, the image, font and sound tables hold recognisable fake handles,
// and frames run as the scene loop runs them (without its pacing).
//
//   class MyTest : public playtest::PlayTest {};
//   TEST_F(MyTest, Something) {
//     Scene_Stage& stage = MakeStage();          // pools and ship, no script
//     new (stage.eshotPool) EShot(param);
//     calls_.Clear();
//     Frame();                                   // Update + Draw, nothing held
//     EXPECT_EQ(calls_.ImageDraws(img::kLifeIcon).size(), 2u);
//   }
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_env.h"
#include "frame/game_status.h"
#include "platform/kit_test.h"
#include "stage/scene_stage.h"

namespace playtest {

// Pad bits of the kit with the default button assignment (the directions as
// frame/pad_input.h names them; qualify them where both are in sight).
constexpr int kPadDown = 1;
constexpr int kPadLeft = 2;
constexpr int kPadRight = 4;
constexpr int kPadUp = 8;
constexpr int kPadShot = 16;   // button 1: shot and decide
constexpr int kPadSlow = 32;   // button 2
constexpr int kPadBomb = 64;   // button 3: bomb and cancel
constexpr int kPadEx = 128;    // button 4
constexpr int kPadPause = 4096;  // button 5

// Fake handles the fixture puts in the global tables: image index i is
// kImageHandleBase + i, font slot s kFontHandleBase + s, effect k
// kEffectHandleBase + k, music slot m kBgmHandleBase + m (slot 5 has none: 0).
constexpr int kImageHandleBase = 100000;
constexpr int kFontHandleBase = 200000;
constexpr int kEffectHandleBase = 300000;
constexpr int kBgmHandleBase = 400000;
inline int ImageHandle(int index) { return kImageHandleBase + index; }
inline int EffectHandle(int effect) { return kEffectHandleBase + effect; }
inline int BgmHandle(int slot) { return kBgmHandleBase + slot; }
inline int FontHandle(int slot) { return kFontHandleBase + slot; }
// The image-table index of a fake image handle, -1 for any other handle.
int ImageIndexOf(int handle);

// The kit calls made while recording.
class CallLog {
 public:
  void Start();
  void Stop();
  void Clear() { calls_.clear(); }
  const std::vector<KitCall>& All() const { return calls_; }
  std::vector<KitCall> Named(std::string_view name) const;
  int Count(std::string_view name) const;
  // Every image drawing (DrawImage, DrawImageRotated, ...) of table index `index`.
  std::vector<KitCall> ImageDraws(int index) const;
  // Sound calls of a fake effect or music handle.
  std::vector<KitCall> SoundCalls(std::string_view name, int handle) const;
  // The texts drawn with DrawTextWithFont, CP932 bytes.
  std::vector<std::string> Texts() const;

 private:
  std::vector<KitCall> calls_;
};

// Is `call` an image drawing operation?
bool IsImageDraw(const KitCall& call);

class PlayTest : public qmtest::TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A play scene as Initialize leaves it but without script, dialogue or
  // background files: state reset, pools and ship made, the generator seeded
  // with `seed`. Sets the game status's mode, stage, difficulty and character
  // first (after GameStatus::Reset). Replaces an earlier scene.
  Scene_Stage& MakeStage(int playMode = kPlayStory, int stage = 1, int difficulty = 0,
                         int character = 0, std::uint32_t seed = 1);
  // The whole Initialize of a scene from the files: writes `script` (28-byte
  // records, may be empty) as "dat\stageN.dat" and a dialogue file that holds
  // no talk, unless the files exist already. False when Initialize failed.
  bool StartStage(int playMode = kPlayStory, int stage = 1, int difficulty = 0, int character = 0,
                  const std::string& script = {});
  // One stage-script record of 28 bytes.
  static std::string ScriptRecord(int kind, int frame, int id, int x = 0, int y = 0, int param = 0,
                                  int filter = 0);

  // One frame as the scene loop runs it: count, pad (held bits), Update, and
  // Draw when `draw`. Returns Update's result.
  int Frame(int held = 0, bool draw = true);
  // `count` frames; returns the first non-zero result (and stops there).
  int Frames(int count, int held = 0, bool draw = true);

  Scene_Stage& Stage() { return *stage_; }
  // Ends the scene as the loop does after a normal exit: Finalize, then delete.
  void FinishStage();
  // Deletes the scene without Finalize (as the loop does when it gives up).
  void DropStage();

  std::unique_ptr<Scene_Stage> stage_;
  CallLog calls_;
  bool kitStarted_ = false;
};

}  // namespace playtest
