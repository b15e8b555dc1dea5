/*
 * Gives the fuzz targets a private working folder and a headless game kit to run in. Start must
 * come first: it copies the built data there, keeps each dat/ file's bytes in memory and makes
 * that folder current, so every later relative path lands inside it. The file helpers write inputs
 * over those copies, and RestoreDataFile puts the originals back from memory. The other helpers
 * split an input into length-prefixed parts, step scenes frame by frame, play or record stages,
 * save and reload a replay, write seeds, and end the run on a failed check.
 */
#include "fuzz/fuzz_kit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/geometry.h"
#include "frame/pad_input.h"
#include "frame/resources.h"
#include "frame/scene_base.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "menus/replay_file.h"
#include "menus/scene_replay.h"
#include "stage/scene_stage.h"
#include "stage/script_record.h"
#include "tests/common/restless_input.h"

namespace fs = std::filesystem;

namespace fuzzkit {

namespace {

fs::path g_workDir;
// Filled by Start with each regular file of the built dat/, keyed by bare file name; read by
// DataFile and RestoreDataFile.
std::map<std::string, std::string> g_dataFiles;  // dat/ of the built data, by name

fs::path DataFolder() {
  // A non-empty QM_FUZZ_DATA overrides the compiled default.
  if (const char* env = std::getenv("QM_FUZZ_DATA"); env && *env) return env;
  return QM_FUZZ_DEFAULT_DATA;
}

void RemoveWorkDir() {
  std::error_code ec;
  if (!g_workDir.empty()) fs::remove_all(g_workDir, ec);
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

void Start(bool tables) {
  // The 0 keeps any value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("QM_HEADLESS", "1", 0);
  const fs::path data = fs::absolute(DataFolder());
  if (!fs::is_directory(data / "dat")) {
    std::fprintf(stderr, "fuzz: no built data in %s (set QM_FUZZ_DATA)\n", data.c_str());
    std::exit(1);
  }
  // In memory where there is such a folder: saves flush to the disk, and the
  // targets save on every input.
  std::error_code ec;
  // /dev/shm is used only when it is a writable directory; otherwise the system temp folder.
  const fs::path root = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
  // mkdtemp rewrites the X's in place, so the string's own buffer is passed.
  std::string templ = (root / "qm_fuzz_XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("fuzz: mkdtemp");
    std::exit(1);
  }
  g_workDir = templ;
  // Runs only on a normal exit; Fail's abort leaves the folder behind.
  std::atexit(RemoveWorkDir);
  fs::create_directories(g_workDir / "dat");
  fs::create_directories(g_workDir / "rpy");
  for (const auto& entry : fs::directory_iterator(data / "dat")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    g_dataFiles[name] = Slurp(entry.path());
    fs::copy_file(entry.path(), g_workDir / "dat" / name);
  }
  // Targets write into dat/ and model/, so those are copies; the music is large and only read.
  if (fs::exists(data / "model")) fs::copy(data / "model", g_workDir / "model", fs::copy_options::recursive);
  if (fs::exists(data / "audio")) fs::create_directory_symlink(data / "audio", g_workDir / "audio");
  // From here on, "dat/...", "rpy/..." and "config.ini" resolve inside the working folder.
  fs::current_path(g_workDir);

  KitSetNullRenderer(true);
  // A scene skips its drawing where nothing is shown unless the kit's calls
  // are recorded; recording them into nothing makes every frame draw.
  KitSetCallRecorder([](const KitCall&) {});
  SetAllowSecondInstance(1);
  KitSetMessageBoxResponder([](const std::string&, const std::string&, unsigned int flags) {
    return (flags & MB_YESNO) ? IDNO : IDOK;
  });
  if (StartLibrary() != 0) {
    std::fprintf(stderr, "fuzz: the kit does not start\n");
    std::exit(1);
  }
  KitInjectPadState(0);
  KitInjectPadAnalog(std::make_pair(0, 0));
  SetCreateAsRenderTarget(1);
  OffscreenTarget = MakeGraph(kScreenWidth, kScreenHeight, 0);
  SetCreateAsRenderTarget(0);
  // The image, sound, model and font tables load only when a target asks for them; a failure ends
  // the process.
  if (tables && (!g_imageTable.Load() || !LoadSounds() || !LoadModels() || !CreateFonts())) {
    std::fprintf(stderr, "fuzz: the built data in %s does not load\n", data.c_str());
    std::exit(1);
  }
  if (tables) g_spellData.LoadNames();
}

// Sets the game's globals to defaults before an input. Pad state goes back to nothing held, so one
// input cannot leak into the next.
void ResetGlobals() {
  CurrentStage = nullptr;
  g_padInput = PadInput{};
  g_config = Config{};
  g_scoreData.Reset();
  g_spellData.Reset();
  g_gameStatus = GameStatus{};
  g_gameStatus.Reset(true);
  KitInjectPadState(0);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string; only `exists` tells it apart from an empty file.
std::string ReadFile(const std::string& path, bool* exists) {
  std::error_code ec;
  const bool there = fs::is_regular_file(path, ec);
  if (exists) *exists = there;
  return there ? Slurp(path) : std::string();
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// When a ".bak" exists it must match `content` byte for byte. It is removed in every case, so the
// next input starts without one. Returns whether it existed.
bool KeptWholeAside(const std::string& path, std::string_view content) {
  bool moved = false;
  const std::string kept = ReadFile(path + ".bak", &moved);
  if (moved && kept != content) Fail(path + " was refused and not kept whole");
  RemoveFile(path + ".bak");
  return moved;
}

const std::string& DataFile(const std::string& name) {
  // Static, so the reference returned for an unknown name stays valid.
  static const std::string kNone;
  const auto it = g_dataFiles.find(name);
  return it == g_dataFiles.end() ? kNone : it->second;
}

// A name not in the built data is removed; any other name gets its original bytes back.
void RestoreDataFile(const std::string& name) {
  const auto it = g_dataFiles.find(name);
  if (it == g_dataFiles.end()) {
    RemoveFile("dat/" + name);
  } else {
    WriteFile("dat/" + name, it->second);
  }
}

// Cuts a stage script so play starts `lead` frames before the first boss record. For a boss at
// frame 5000 and lead 600, from = 4400: a record at 4500 becomes frame 100, and one at 4300 is
// dropped. With no boss, from stays 0 and every record is kept. Stop records are always kept with
// their frame unchanged.
std::string ScriptFromFirstBoss(int stage, int lead) {
  const std::string& script = DataFile("stage" + std::to_string(stage) + ".dat");
  constexpr std::size_t kSize = StageScriptRecord::kBytes;
  auto record = [&](std::size_t at) {
    return StageScriptRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(script.data() + at));
  };
  std::int32_t from = 0;
  // Trailing bytes too short for a whole record are ignored.
  for (std::size_t at = 0; at + kSize <= script.size(); at += kSize) {
    if (record(at).kind != script_kind::kBoss) continue;
    from = std::max(0, record(at).frame - lead);
    break;
  }
  std::string out;
  for (std::size_t at = 0; at + kSize <= script.size(); at += kSize) {
    const StageScriptRecord r = record(at);
    if (r.kind != script_kind::kStop && r.frame < from) continue;
    std::string bytes = script.substr(at, kSize);
    const std::uint32_t frame = static_cast<std::uint32_t>(r.kind == script_kind::kStop ? r.frame : r.frame - from);
    // The shifted frame is written into bytes 4 to 7, least significant byte first.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(frame >> (8 * i) & 0xFF);
    out += bytes;
  }
  return out;
}

std::string SpellResultSeed() {
  auto results = std::make_unique<SpellData>();
  for (std::uint32_t i = 0; i < SpellData::kCount; ++i) {
    // Attempts run from 1 to 11 and captures from 0 to 2; for i = 4 that gives 13 % 11 + 1 = 3
    // attempts and 1 capture.
    results->attempts[i] = 3 * i % 11 + 1;
    results->captures[i] = i % 3;
  }
  const SpellData::ResultBytes bytes = results->ResultsToBytes();
  return std::string(bytes.begin(), bytes.end());
}

// Aborting turns a failed check into a crash that the fuzzer records; stderr is flushed first so
// the message is not lost.
void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: oracle failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool WantSeeds() {
  const char* env = std::getenv("QM_FUZZ_SEEDS");
  return env && *env;
}

void WriteSeed(const std::string& name, std::string_view bytes) {
  if (!WantSeeds()) return;
  const fs::path folder = std::getenv("QM_FUZZ_SEEDS");
  fs::create_directories(folder);
  std::ofstream out(folder / ("seed_" + name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Frame(Scene_Base& scene, int held, bool draw) {
  KitInjectPadState(held);
  scene.draw = draw ? 1 : 0;
  return scene.Step();
}

// Stops after 300 script frames, after 1800 frames, or when Step returns nonzero, whichever comes
// first. Frames are drawn when f is a multiple of drawEvery, so drawEvery must be positive.
// CurrentStage points at the scene only while it lives.
void PlayStage(int drawEvery) {
  constexpr int kScriptFrames = 300;
  constexpr int kMaxFrames = 1800;
  auto scene = std::make_unique<Scene_Stage>();
  CurrentStage = scene.get();
  if (scene->Initialize(false)) {
    for (int f = 0; f < kMaxFrames && scene->scriptFrame < kScriptFrames; ++f)
      if (Frame(*scene, qmtest::RestlessInput(f), f % drawEvery == 0) != 0) break;
    scene->Finalize();
  }
  scene.reset();
  CurrentStage = nullptr;
}

void RecordGame(int playMode, int first, int last, int frames, int difficulty, int character) {
  g_gameStatus.playMode = static_cast<std::uint16_t>(playMode);
  g_gameStatus.difficulty = static_cast<std::uint16_t>(difficulty);
  g_gameStatus.character = static_cast<std::uint16_t>(character);
  g_gameStatus.Reset(true);
  for (int s = first; s <= last; ++s) {
    g_gameStatus.stage = static_cast<std::uint16_t>(s);
    auto stage = std::make_unique<Scene_Stage>();
    CurrentStage = stage.get();
    if (stage->Initialize(false)) {
      // Undrawn: the seeds come quicker, and play never depends on drawing.
      for (int f = 0; f < frames; ++f) Frame(*stage, qmtest::RestlessInput(f), false);
      stage->Finalize();
    }
    stage.reset();
    CurrentStage = nullptr;
  }
  g_gameStatus.stage = static_cast<std::uint16_t>(last);
}

std::string SaveRecordedReplay() {
  // The old file is removed first, so what is read back can only come from this save.
  RemoveFile("rpy/velmor_replay01.rpy");
  Scene_Replay scene;
  scene.nameEntry.count = 2;
  scene.nameEntry.glyphs[0] = 6;
  scene.nameEntry.glyphs[1] = 21;
  if (!scene.GatherStageData() || !scene.SaveReplay(0)) return {};
  return ReadFile("rpy/velmor_replay01.rpy");
}

// The header check's boolean must agree with the status it reports. Story replays load stages 1 to
// min(stage, 3); any other mode loads only the recorded stage. Returns the stages loaded.
std::vector<int> CheckListedReplayLoads() {
  ReplayInfo info;
  std::FILE* file = std::fopen("rpy/velmor_replay01.rpy", "rb");
  const bool listed = ReadReplayHeader(file, &info);
  if (file) std::fclose(file);
  if (listed != (info.status == kReplayValid)) Fail("the header check's answer and status disagree");
  std::vector<int> stages;
  if (!listed) return stages;
  if (info.mode == kPlayStory) {
    for (int s = 1; s <= std::min<int>(info.stage, 3); ++s) stages.push_back(s);
  } else {
    stages.push_back(info.stage);
  }
  // Loading touches nothing but the log and the status, so one scene serves.
  static Scene_Stage* loader = new Scene_Stage();
  for (int s : stages) {
    g_gameStatus.playMode = kPlayReplay;
    g_gameStatus.replaySlot = 1;
    g_gameStatus.stage = static_cast<std::uint16_t>(s);
    if (!loader->LoadReplay()) Fail("a listed replay does not load stage " + std::to_string(s));
  }
  return stages;
}

// A part is a two-byte little-endian length followed by that many bytes, clipped to what remains:
// 05 00 'a' 'b' 'c' gives "abc". With fewer than two bytes left, the rest is consumed and an empty
// part is returned.
std::string_view Parts::Next() {
  if (size_ < 2) {
    data_ += size_;
    size_ = 0;
    return {};
  }
  std::size_t length = static_cast<std::size_t>(data_[0] | data_[1] << 8);
  data_ += 2;
  size_ -= 2;
  if (length > size_) length = size_;
  const std::string_view part(reinterpret_cast<const char*>(data_), length);
  data_ += length;
  size_ -= length;
  return part;
}

std::uint8_t Parts::Byte() {
  // An exhausted input reads as 0.
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

// Writes parts in the form Next reads. Lengths are capped at 65535, so a longer part is cut and
// does not round-trip whole.
std::string Parts::Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    const std::size_t length = std::min<std::size_t>(part.size(), 0xFFFF);
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    out.append(part.substr(0, length));
  }
  return out;
}

}  // namespace fuzzkit
