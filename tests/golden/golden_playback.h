// The golden replays' files and their playback: what the test and the
// recorder share, so that both play back by the same road.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/soak_bot.h"
#include "frame/config.h"
#include "frame/pad_input.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "golden/play_digest.h"
#include "menus/scene_replay.h"

namespace golden {

inline constexpr int kMenuFrameCap = 2000;

// The levels whose replays are also played back drawn, their draw and sound
// calls in the digest: one a character, so that what only one of them draws
// (her ship, her bomb, her ex-shot) is held too.
inline bool IsDrawnLevel(int difficulty, int character) {
  return (difficulty == 3 && character == 0) || (difficulty == 4 && character == 1);
}

// One stage of one replay file, and its digest.
struct Section {
  std::string file;  // under the golden data folder
  int slot = 0;      // where the playback finds it
  int stage = 0;     // the stage picked in the list; 0 for a practice replay
  bool drawn = false;
  std::vector<std::string> lines;
};

inline std::filesystem::path DataFolder() { return std::filesystem::path(QM_SOURCE_DIR) / "tests/golden/data"; }

inline std::string ReplayFileName(const std::string& level, int slot) {
  return level + "-slot" + std::to_string(slot) + ".rpy";
}

// The slot's file in a game folder: "rpy\velmor_replayNN.rpy".
inline std::filesystem::path SlotPath(const std::filesystem::path& game, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "velmor_replay%02d.rpy", slot);
  return game / "rpy" / name;
}

inline std::string SectionHeading(const Section& s) {
  return "replay " + s.file + " slot " + std::to_string(s.slot) + " stage " + std::to_string(s.stage) +
         (s.drawn ? " drawn" : "");
}

inline void WriteDigestFile(const std::filesystem::path& path, const std::string& level,
                            const std::vector<Section>& sections) {
  std::ofstream out(path, std::ios::binary);
  out << "# " << level << ": every stage of its replays played back through the replay list.\n"
      << "# Written by tools/record_golden.sh; never by hand or by a test.\n";
  for (const Section& s : sections) {
    out << SectionHeading(s) << '\n';
    for (const std::string& line : s.lines) out << line << '\n';
  }
  EXPECT_TRUE(out.good()) << path;
}

inline std::vector<Section> ReadDigestFile(const std::filesystem::path& path) {
  std::vector<Section> sections;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("replay ", 0) == 0) {
      Section s;
      std::istringstream words(line.substr(7));
      std::string word;
      words >> s.file >> word >> s.slot >> word >> s.stage;
      s.drawn = static_cast<bool>(words >> word) && word == "drawn";
      sections.push_back(s);
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    }
  }
  return sections;
}

// What a playback starts from, in the recorder as in the test: the records
// are fresh, so that what the screen shows of them (the high score, a card's
// history) is the same in both.
inline void ResetForPlayback() {
  g_config = Config{};
  g_padInput = PadInput{};
  g_scoreData.Reset();
  g_spellData.Reset();
  g_gameStatus.replaySlot = 0;
}

// The sound device stopped, so that whether an effect still plays, which
// decides whether it is started again, follows the frames and not the
// machine's clock: with `mix` the mix advances by hand 1/60 s a frame, as
// where the sound calls are digested; else every sound once started plays on.
class FrameDrivenSound {
 public:
  explicit FrameDrivenSound(bool mix)
      : buffer_(mix ? 2 * static_cast<std::size_t>(KitAudioSampleRate() / 60) : 0) {
    KitPauseAudioDevice(true);
  }
  ~FrameDrivenSound() { KitPauseAudioDevice(false); }
  FrameDrivenSound(const FrameDrivenSound&) = delete;
  FrameDrivenSound& operator=(const FrameDrivenSound&) = delete;
  void Frame() {
    if (!buffer_.empty()) KitMixAudio(buffer_.data(), KitAudioSampleRate() / 60);
  }

 private:
  std::vector<std::int16_t> buffer_;
};

// The replay list as a player uses it: down to `slot`, decide, and for a
// story replay down to `stage` and decide. Returns the scene it asks for.
inline int PickInReplayList(int slot, int stage, FrameDrivenSound* sound) {
  g_gameStatus.playMode = kPlayNone;
  auto scene = std::make_unique<Scene_Replay>();
  EXPECT_TRUE(scene->Initialize(false));
  int next = 0;
  for (int frame = 0; frame < kMenuFrameCap && next == 0; ++frame) {
    int key = 0;
    if (frame % 2 == 1) {  // a release between presses
      if (scene->state == Scene_Replay::kSlotList)
        key = scene->listCursor.cursor == slot - 1 ? soak::kShotButton : soak::kDown;
      else if (scene->state == Scene_Replay::kStageChoice)
        key = scene->stageCursor.cursor == stage - 1 ? soak::kShotButton : soak::kDown;
    }
    KitInjectPadState(key);
    next = scene->Step();
    sound->Frame();
  }
  EXPECT_TRUE(scene->Finalize());
  return next;
}

// Picks the section's replay in the list and plays it back to its end,
// digesting every frame. Where the section has its recorded lines, `named`
// gets what differs in the pools at the first check line that leaves them.
inline std::vector<std::string> PlayBack(const Section& s, FrameDrivenSound* sound, std::string* named = nullptr) {
  const int next = PickInReplayList(s.slot, s.stage, sound);
  EXPECT_EQ(next, kSceneStage) << "the replay list did not start " << s.file;
  if (next != kSceneStage) return {};
  PlayDigest digest(s.drawn, s.lines.empty() ? nullptr : &s.lines);
  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  EXPECT_TRUE(scene->Initialize(false));
  int result = 0;
  for (int frame = 0; frame < soak::kStageFrameCap && result == 0; ++frame) {
    KitInjectPadState(0);
    result = scene->Step();
    sound->Frame();
    digest.AfterFrame(*scene);
  }
  digest.End(*scene, result);
  EXPECT_TRUE(scene->Finalize());
  scene.reset();
  CurrentStage = nullptr;
  if (named) *named = digest.Named();
  return digest.Lines();
}

// Puts each section's replay file from `from` into its slot of the game
// folder `game` and plays every section back from fresh records, as a
// player would after starting the game. `named`: each section's pool
// differences, as PlayBack gives them.
inline std::vector<std::vector<std::string>> PlayBackAll(const std::filesystem::path& from,
                                                         const std::filesystem::path& game,
                                                         const std::vector<Section>& sections,
                                                         std::vector<std::string>* named = nullptr) {
  std::filesystem::create_directories(game / "rpy");
  for (const Section& s : sections)
    std::filesystem::copy_file(from / s.file, SlotPath(game, s.slot),
                               std::filesystem::copy_options::overwrite_existing);
  ResetForPlayback();
  bool drawn = false;
  for (const Section& s : sections) drawn = drawn || s.drawn;
  FrameDrivenSound sound(drawn);
  std::vector<std::vector<std::string>> digests;
  for (const Section& s : sections) {
    SCOPED_TRACE(SectionHeading(s));
    std::string pools;
    digests.push_back(PlayBack(s, &sound, &pools));
    if (named) named->push_back(pools);
  }
  return digests;
}

}  // namespace golden
