// What every fuzz target over the game's loading code shares: a private
// working folder with the built data, the kit on its null renderer, the
// global records back at their defaults before each input, and seeds made
// from the built data when the run asks for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class Scene_Base;

namespace fuzzkit {

// Once per process, from LLVMFuzzerInitialize: a new working folder holding a
// copy of the built data's dat/ and model/ and a link to its audio/ (the data
// folder is QM_FUZZ_DATA, else the build's run folder), the kit started on
// its null renderer with every message box answered, the pad neutral, and
// scenes drawn every frame they are asked to. With `tables`, the image, sound,
// model and font tables and the spell-card names are loaded from it, as
// start-up does.
void Start(bool tables);

// The game status, configuration, score and spell records as a fresh start
// has them, and no play scene.
void ResetGlobals();

// Files under the working folder, by host path ("dat/stage1.dat").
void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; empty and *exists false when there is none.
std::string ReadFile(const std::string& path, bool* exists = nullptr);
void RemoveFile(const std::string& path);
// Whether a file the game refused was moved aside to `path` + ".bak": the
// run fails unless it was kept there whole as `content`. The name is freed
// again for the next input.
bool KeptWholeAside(const std::string& path, std::string_view content);
// The built data's own copy of a file of dat/ ("stage1.dat"), as Start found it.
const std::string& DataFile(const std::string& name);
// Puts dat/`name` back as the built data has it.
void RestoreDataFile(const std::string& name);

// The built script of `stage` from `lead` frames before its first boss on:
// the records before that are dropped, the others come as much earlier.
std::string ScriptFromFirstBoss(int stage, int lead);

// A spell-result file as some play leaves it: every card met and some taken.
std::string SpellResultSeed();

// An oracle failed: reports and aborts, so the fuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

// Seeds: when QM_FUZZ_SEEDS names a folder, targets write their seeds there
// from LLVMFuzzerInitialize.
bool WantSeeds();
void WriteSeed(const std::string& name, std::string_view bytes);

// One frame as the scene loop runs it, without pacing: pad bits held, Update,
// and Draw into the off-screen image when `draw`.
int Frame(Scene_Base& scene, int held, bool draw = true);

// Plays the stage of the game status in a new play scene from Initialize to
// Finalize as the loop does, with a restless player: 300 frames of the
// script's clock, drawn every `drawEvery` frames. The clock stands while a
// boss is here, so a boss met on the way is fought too, up to 1800 frames in
// all: enough for one to time out of her first attack and declare a card.
void PlayStage(int drawEvery);

// Plays `frames` frames of each of stages first..last (real scripts) in
// `playMode` (story or practice) with a restless player, leaving the temporary start
// records and logs in dat/ as the play scene writes them, and the game status
// as the replay scene finds it after the game.
void RecordGame(int playMode, int first, int last, int frames, int difficulty, int character);

// The replay the replay scene saves into slot 1 from the temporary files of
// RecordGame; empty when the save fails.
std::string SaveRecordedReplay();

// Reads the header of the replay in slot 1 as the replay list does. When the
// list accepts it, the stages it claims (story: 1 up to the stage reached,
// at most 3; practice: its stage) must each load for playback, or the run
// fails. Returns those stages, none when the list refuses the file.
std::vector<int> CheckListedReplayLoads();

// An input made of parts, each a 16-bit little-endian length and its bytes;
// a part cut short by the end of the input is what is left.
class Parts {
 public:
  Parts(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::string_view Next();
  // One byte, 0 at the end.
  std::uint8_t Byte();
  bool AtEnd() const { return size_ == 0; }
  static std::string Join(std::initializer_list<std::string_view> parts);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace fuzzkit
