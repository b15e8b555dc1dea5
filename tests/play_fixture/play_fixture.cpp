/*
 * Sets up and tears down a live play scene for tests. SetUp starts the kit on its null renderer,
 * saves the global image, font and sound tables and refills them with fake handles, resets global
 * game state, and starts recording kit calls into a CallLog. TearDown undoes this in reverse
 * order: it stops recording, deletes the scene, restores the saved tables, clears the injected pad
 * input, and shuts the kit down only if it started. MakeStage and StartStage each replace any
 * earlier scene and point CurrentStage at the new one. Frame and Frames then drive that scene one
 * Step at a time with injected pad bits.
 */
#include "play_fixture/play_fixture.h"

#include <algorithm>
#include <cstring>

#include "frame/config.h"
#include "frame/pad_input.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"

namespace playtest {

namespace {

// SetUp copies the real tables here and TearDown writes them back, so the fake handles never
// outlive a test.
ImageTable g_savedImages;
FontTable g_savedFonts;
SoundTable g_savedSounds;

void FillFakeHandles() {
  for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = ImageHandle(i);
  for (int s = 0; s < FontTable::kSlots; ++s) g_fontTable.handles[s] = FontHandle(s);
  for (int k = 0; k < SoundTable::kEffects; ++k) g_soundTable.se[k] = EffectHandle(k);
  // Music slot 5 gets handle 0, as the header describes; every other slot gets kBgmHandleBase plus
  // its slot.
  for (int m = 0; m < SoundTable::kBgmSlots; ++m) g_soundTable.bgm[m].handle = m == 5 ? 0 : BgmHandle(m);
}

// Appends the four bytes least significant first, so 258 becomes 02 01 00 00; a negative value is
// written in its unsigned two's-complement form.
void PutLe32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

// For example, handle 100005 gives 5, while a handle below the base, or at the base plus kCount or
// above, gives -1.
int ImageIndexOf(int handle) {
  const int index = handle - kImageHandleBase;
  return index >= 0 && index < ImageTable::kCount ? index : -1;
}

bool IsImageDraw(const KitCall& call) {
  const std::string_view name = call.name;
  return name.starts_with("DrawImage");
}

void CallLog::Start() {
  // The recorder captures this, so Stop must run before the log is destroyed; TearDown calls it
  // first.
  KitSetCallRecorder([this](const KitCall& call) { calls_.push_back(call); });
}

void CallLog::Stop() { KitSetCallRecorder(nullptr); }

std::vector<KitCall> CallLog::Named(std::string_view name) const {
  std::vector<KitCall> out;
  for (const KitCall& c : calls_)
    if (name == c.name) out.push_back(c);
  return out;
}

int CallLog::Count(std::string_view name) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const KitCall& c) { return name == c.name; }));
}

std::vector<KitCall> CallLog::ImageDraws(int index) const {
  std::vector<KitCall> out;
  for (const KitCall& c : calls_)
    if (IsImageDraw(c) && ImageIndexOf(c.handle) == index) out.push_back(c);
  return out;
}

std::vector<KitCall> CallLog::SoundCalls(std::string_view name, int handle) const {
  std::vector<KitCall> out;
  for (const KitCall& c : calls_)
    if (name == c.name && c.handle == handle) out.push_back(c);
  return out;
}

std::vector<std::string> CallLog::Texts() const {
  std::vector<std::string> out;
  for (const KitCall& c : calls_)
    if (std::string_view(c.name) == "DrawTextWithFont") out.push_back(c.text);
  return out;
}

void PlayTest::SetUp() {
  qmtest::TempDirTest::SetUp();
  std::filesystem::create_directories(dir_ / "dat");
  KitSetNullRenderer(true);
  SetAllowSecondInstance(1);
  // The flag is stored before the assertion, so TearDown skips ShutdownLibrary when startup
  // failed.
  kitStarted_ = StartLibrary() == 0;
  ASSERT_TRUE(kitStarted_);
  KitInjectPadAnalog(std::make_pair(0, 0));
  KitInjectPadState(0);
  // The tables are saved here, before FillFakeHandles overwrites them.
  g_savedImages = g_imageTable;
  g_savedFonts = g_fontTable;
  g_savedSounds = g_soundTable;
  FillFakeHandles();
  g_padInput = PadInput{};
  g_config = Config{};
  g_scoreData.Reset();
  g_spellData.Reset();
  g_gameStatus.playMode = kPlayStory;
  g_gameStatus.difficulty = 0;
  g_gameStatus.character = 0;
  g_gameStatus.replaySlot = 0;
  g_gameStatus.Reset(true);
  // Recording starts last, so none of setup's own kit calls are logged.
  calls_.Start();
}

void PlayTest::TearDown() {
  calls_.Stop();
  stage_.reset();
  // Clearing CurrentStage right after deleting the scene leaves no pointer to freed memory.
  CurrentStage = nullptr;
  g_imageTable = g_savedImages;
  g_fontTable = g_savedFonts;
  g_soundTable = g_savedSounds;
  KitInjectPadState(std::nullopt);
  KitInjectPadAnalog(std::nullopt);
  if (kitStarted_) ShutdownLibrary();
  KitSetNullRenderer(false);
  qmtest::TempDirTest::TearDown();
}

namespace {

// A fresh game status for a stage of this mode, level and character.
void SetGameStatus(int playMode, int stage, int difficulty, int character) {
  g_gameStatus.playMode = static_cast<std::uint16_t>(playMode);
  g_gameStatus.difficulty = static_cast<std::uint16_t>(difficulty);
  g_gameStatus.character = static_cast<std::uint16_t>(character);
  g_gameStatus.Reset(true);
  // Stage is written after Reset, so Reset cannot replace it.
  g_gameStatus.stage = static_cast<std::uint16_t>(stage);
}

}  // namespace

Scene_Stage& PlayTest::MakeStage(int playMode, int stage, int difficulty, int character,
                                 std::uint32_t seed) {
  stage_.reset();
  SetGameStatus(playMode, stage, difficulty, character);
  stage_ = std::make_unique<Scene_Stage>();
  CurrentStage = stage_.get();
  // Runs only the base Initialize, then state reset and pools, so no script, dialogue or
  // background file is read.
  stage_->Scene_Base::Initialize(false);
  stage_->ResetStageState();
  stage_->CreatePools();
  g_gameStatus.seed = seed;
  SeedRandom(seed);
  return *stage_;
}

bool PlayTest::StartStage(int playMode, int stage, int difficulty, int character,
                          const std::string& script) {
  stage_.reset();
  SetGameStatus(playMode, stage, difficulty, character);
  // For stage 2 and character 0 this gives stage2.dat and story21.dat. Files that already exist
  // are kept, so a test can write its own beforehand.
  const std::string scriptName = "stage" + std::to_string(stage) + ".dat";
  const std::string storyName =
      "story" + std::to_string(stage) + std::to_string(character + 1) + ".dat";
  if (!std::filesystem::exists(dir_ / "dat" / scriptName)) qmtest::WriteFile(dir_ / "dat" / scriptName, script);
  if (!std::filesystem::exists(dir_ / "dat" / storyName))
    qmtest::WriteFile(dir_ / "dat" / storyName, "end\n999\n");
  stage_ = std::make_unique<Scene_Stage>();
  CurrentStage = stage_.get();
  return stage_->Initialize(false);
}

std::string PlayTest::ScriptRecord(int kind, int frame, int id, int x, int y, int param, int filter) {
  std::string out;
  // Seven 4-byte fields make the 28-byte record.
  for (int v : {kind, frame, id, x, y, param, filter}) PutLe32(out, v);
  return out;
}

int PlayTest::Frame(int held, bool draw) {
  KitInjectPadState(held);
  stage_->draw = draw ? 1 : 0;
  return stage_->Step();
}

int PlayTest::Frames(int count, int held, bool draw) {
  for (int i = 0; i < count; ++i) {
    const int r = Frame(held, draw);
    // Stops at the first non-zero result. Zero means every frame returned 0, which is also the
    // result when count is 0 or less.
    if (r != 0) return r;
  }
  return 0;
}

void PlayTest::FinishStage() {
  // Does nothing when there is no scene; the scene is deleted only after Finalize.
  if (!stage_) return;
  stage_->Finalize();
  stage_.reset();
}

void PlayTest::DropStage() { stage_.reset(); }

}  // namespace playtest
