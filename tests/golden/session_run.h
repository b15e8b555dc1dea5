// Golden sessions: scripted key presses through the real program, from its
// start-up (with its boxes answered) through the scene loop, in a fresh game
// folder, one scene step a frame. What the test and the recorder share.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Scene_Base;
class Scene_Stage;

namespace golden {

// What a step's script sees before each frame.
struct StepView {
  int frame = 0;   // frames of the step so far
  int scenes = 0;  // scenes started since the step began
  int sceneFrames = 0;  // frames of the scene that runs
  Scene_Base* scene = nullptr;   // the scene that runs
  Scene_Stage* stage = nullptr;  // the play scene while one runs
};

// The pad for the next frame, or nullopt when the step is over.
using StepInput = std::function<std::optional<int>(const StepView&)>;

struct SessionStep {
  std::string name;
  StepInput input;
  // Off for a stage's play, which the golden replays hold: its frames are
  // counted, neither drawn nor heard.
  bool drawn = true;
  // The program ends before this step (its script quits it) and starts
  // again in the same folder, a fresh process that reads the files anew.
  bool restart = false;
};

struct Session {
  std::string name;
  // In the fresh game folder before start-up: a shorter stage, a score table.
  std::function<void()> prepare;
  std::vector<SessionStep> steps;
};

std::vector<Session> Sessions();
inline std::string SessionFileName(const Session& s) { return s.name + ".txt"; }
inline std::filesystem::path SessionFolder() {
  return std::filesystem::path(QM_SOURCE_DIR) / "tests/golden/data/sessions";
}

// The program each run is played in, and the bound on the whole session, its
// runs together: under the test's 300 s, which would cut it with no word of
// where it stood. A run still going at the bound is killed.
struct PlayerOptions {
  std::string program = QM_GOLDEN_SESSION_PLAYER;
  std::chrono::milliseconds bound{240000};
};

// Plays the session in a child process in the current working folder (a
// fresh game folder with the run data) and returns its digest; when a run
// crashes, fails or meets the bound, `error` says which, how and in which step.
std::vector<std::string> PlaySession(const Session& session, std::string* error, const PlayerOptions& options = {});

// In the player PlaySession starts: plays run `run` of the session named
// (the steps up to its next restart) in the working folder, writing each
// step's name to `stepNote` as it begins, and writes its digest to `out`;
// not 0 when there is no such session or run.
int PlayNamedSession(const std::string& name, int run, const std::filesystem::path& out,
                     const std::filesystem::path& stepNote);

}  // namespace golden
