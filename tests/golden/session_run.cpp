#include "golden/session_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeinfo>

#include "common/bot_input.h"
#include "common/story_bot.h"
#include "frame/startup.h"
#include "game/scenes.h"
#include "golden/golden_playback.h"
#include "golden/session_digest.h"
#include "menus/replay_test_bytes.h"
#include "menus/scene_ending.h"
#include "menus/scene_record.h"
#include "menus/scene_replay.h"
#include "menus/scene_result.h"
#include "menus/scene_title.h"
#include "stage/scene_stage.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

using soak::kBombButton;
using soak::kDown;
using soak::kExButton;
using soak::kLeft;
using soak::kRight;
using soak::kShotButton;
using soak::kSlowButton;
using soak::kUp;
constexpr int kPadButtonZ = 512, kPadButtonL = 1024, kPadButtonR = 2048;

// Longer than any step: a step that goes on ends here, noted.
constexpr int kStepFrameCap = 20000;

// A step's script: parts played one after another, each either presses
// (a key held one frame, then released long enough for a cursor, a page's
// slide or a fade) or a wait, pressing `hold` every other frame, until what
// the screen shows is as asked.
class Script {
 public:
  using Until = std::function<bool(const StepView&)>;

  Script& Tap(int key, int times = 1, int gap = 11) {
    for (int i = 0; i < times; ++i) {
      Keys().push_back(key);
      Keys().insert(Keys().end(), static_cast<std::size_t>(gap), 0);
    }
    return *this;
  }
  // Decide or cancel, then the page's slide.
  Script& Page(int key) { return Tap(key, 1, 24); }
  Script& Wait(int frames) {
    Keys().insert(Keys().end(), static_cast<std::size_t>(frames), 0);
    return *this;
  }
  // Each listed key once, as a row is tried left and right.
  Script& Each(std::initializer_list<int> keys) {
    for (int key : keys) Tap(key);
    return *this;
  }
  Script& WaitUntil(Until until, int hold = 0) {
    parts_.push_back({{}, std::move(until), [hold](const StepView&, int local) {
                        return local % 2 == 1 ? hold : 0;
                      }});
    return *this;
  }
  // Until the loop has started `scenes` scenes since the step began.
  Script& UntilScenes(int scenes, int hold = 0) {
    return WaitUntil([scenes](const StepView& v) { return v.scenes >= scenes; }, hold);
  }
  // Down or up (across on the character page) until the title page's cursor
  // is on `row`.
  Script& TitleRow(int row);

  operator StepInput() const {
    auto part = std::make_shared<std::size_t>(0);
    auto from = std::make_shared<int>(0);
    return [parts = parts_, part, from](const StepView& v) -> std::optional<int> {
      while (*part < parts.size()) {
        const Part& p = parts[*part];
        const int local = v.frame - *from;
        if (!p.until && local < static_cast<int>(p.keys.size())) return p.keys[static_cast<std::size_t>(local)];
        if (p.until && !p.until(v)) return p.press(v, local);
        ++*part;
        *from = v.frame;
      }
      return std::nullopt;
    };
  }

 private:
  struct Part {
    std::vector<int> keys;
    Until until;
    std::function<int(const StepView&, int)> press;  // while waiting, by the frames waited
  };
  std::vector<int>& Keys() {
    if (parts_.empty() || parts_.back().until) parts_.push_back({});
    return parts_.back().keys;
  }
  std::vector<Part> parts_;
};

template <class S>
S* SceneOf(const StepView& v) {
  return dynamic_cast<S*>(v.scene);
}

// The cursor of the title page on show.
const MenuCursor* TitleCursor(const Scene_Title& t) {
  switch (t.page) {
    case Scene_Title::kPageMain: return &t.mainCursor;
    case Scene_Title::kPageDifficulty: return &t.difficultyCursor;
    case Scene_Title::kPageCharacter: return &t.characterCursor;
    case Scene_Title::kPageStage: return &t.stageCursor;
    case Scene_Title::kPageOptions: return &t.optionCursor;
    case Scene_Title::kPageKeys: return &t.keyCursor;
    default: return nullptr;
  }
}

Script& Script::TitleRow(int row) {
  parts_.push_back({{},
                    [row](const StepView& v) {
                      const Scene_Title* t = SceneOf<Scene_Title>(v);
                      const MenuCursor* c = t ? TitleCursor(*t) : nullptr;
                      return c == nullptr || c->cursor == row;
                    },
                    [row](const StepView& v, int local) {
                      const Scene_Title& t = *SceneOf<Scene_Title>(v);
                      const MenuCursor* c = TitleCursor(t);
                      if (local % 12 != 0) return 0;
                      if (t.page == Scene_Title::kPageCharacter) return c->cursor < row ? kRight : kLeft;
                      return c->cursor < row ? kDown : kUp;
                    }});
  return *this;
}

bool Playing(const StepView& v) {
  return v.scenes == 0 && v.stage != nullptr && v.stage->tally == nullptr &&
         (v.stage->state == StageState::Play || v.stage->state == StageState::Paused);
}

// The soak bot plays until the stage ends (its tally, or its end menu) or the
// ship is out of lives.
StepInput BotPlays() {
  return [](const StepView& v) -> std::optional<int> {
    if (!Playing(v)) return std::nullopt;
    return soak::BotInput(*v.stage, v.frame);
  };
}

// Shoots and flies into the nearest bullet or enemy: a play that ends soon.
StepInput BotDies() {
  return [](const StepView& v) -> std::optional<int> {
    if (!Playing(v)) return std::nullopt;
    const MyShip* ship = v.stage->ship;
    if (!ship) return kShotButton;
    float bestX = 180.0f, bestY = 240.0f, best = 1e9f;
    auto consider = [&](const Character& c) {
      const float d = std::fabs(c.x - ship->x) + std::fabs(c.y - ship->y);
      if (d < best) {
        best = d;
        bestX = c.x;
        bestY = c.y;
      }
    };
    for (EShot* shot : LiveTasks<EShot>(v.stage->eshotPool)) consider(*shot);
    for (Enemy* enemy : LiveTasks<Enemy>(v.stage->enemyPool)) consider(*enemy);
    int keys = kShotButton;
    if (bestX < ship->x - 2.0f) keys |= kLeft;
    if (bestX > ship->x + 2.0f) keys |= kRight;
    if (bestY < ship->y - 2.0f) keys |= kUp;
    if (bestY > ship->y + 2.0f) keys |= kDown;
    return keys;
  };
}

// Shoots, never bombs, and dodges by looking ahead: of the nine ways to fly,
// fast or slow, the one whose next frames pass furthest from every bullet
// (each flown straight on), else the one nearest a place under the boss. A
// play that meets a spell card and lives through it unhit.
StepInput BotDodges() {
  constexpr int kAhead = 24;
  constexpr float kSpeed = 5.4f;  // the first character's
  return [](const StepView& v) -> std::optional<int> {
    if (!Playing(v)) return std::nullopt;
    const MyShip* ship = v.stage->ship;
    if (!ship) return kShotButton;
    float goalX = 180.0f;
    for (Character* boss : LiveTasks<Character>(v.stage->bossPool)) goalX = boss->x;
    std::vector<const EShot*> shots;
    for (const EShot* shot : LiveTasks<EShot>(v.stage->eshotPool)) shots.push_back(shot);
    int best = kShotButton;
    float bestScore = -1e9f;
    for (int way = 0; way < 18; ++way) {
      const int dx = way % 3 - 1, dy = way / 3 % 3 - 1;
      const bool slow = way >= 9;
      const float step = (slow ? 0.5f : 1.0f) * kSpeed / (dx != 0 && dy != 0 ? 1.4142f : 1.0f);
      float clearance = 60.0f;
      for (int t = 1; t <= kAhead; ++t) {
        const float sx = std::clamp(ship->x + static_cast<float>(dx * t) * step, 7.0f, 353.0f);
        const float sy = std::clamp(ship->y + static_cast<float>(dy * t) * step, 300.0f, 443.0f);
        for (const EShot* shot : shots) {
          const float gap = std::hypot(shot->x + shot->vx * static_cast<float>(t) - sx,
                                       shot->y + shot->vy * static_cast<float>(t) - sy) -
                            EShotRadius(shot->graphic);
          // Nearer frames count more: a far bullet may yet be dodged.
          clearance = std::min(clearance, gap + 0.5f * static_cast<float>(t));
        }
      }
      const float endX = ship->x + static_cast<float>(dx) * step, endY = ship->y + static_cast<float>(dy) * step;
      const float score = std::min(clearance, 24.0f) * 100.0f - std::fabs(endX - goalX) - std::fabs(endY - 400.0f);
      if (score > bestScore) {
        bestScore = score;
        best = kShotButton | (slow ? kSlowButton : 0) | (dx < 0 ? kLeft : 0) | (dx > 0 ? kRight : 0) |
               (dy < 0 ? kUp : 0) | (dy > 0 ? kDown : 0);
      }
    }
    return best;
  };
}

// Decide and the ex-shot button every other frame until the next scene: the
// tally closes, the ending runs fast, the result takes a name of A's.
StepInput Hurry() { return Script().UntilScenes(1, kShotButton | kExButton); }

// The screens of a stage after its play, hurried as above; nothing when the
// play went straight on to the next scene.
StepInput StageEnd() {
  StepInput hurry = Hurry();
  return [hurry](const StepView& v) -> std::optional<int> {
    if (v.frame == 0 && v.sceneFrames == 0) return std::nullopt;
    return hurry(v);
  };
}

// A stage that ends soon: a stream of the first stage's small enemies,
// then its end.
std::string ShortStage(int enemies = 22) {
  constexpr int kEnemies[] = {101, 103, 105, 104, 106, 101};
  std::string script;
  for (int i = 0; i < enemies; ++i)
    script += replaytest::ScriptRecord(0, 20 + 17 * i, kEnemies[i % 6], 60 + (53 * i) % 240, -20, i % 3);
  return script + replaytest::ScriptRecord(4, 46 + 17 * enemies, 1);
}

// A score file as the game writes it whose story places are low, so that
// short plays reach them, with every stage open to practice.
void LowTable() {
  ScoreData scores;
  scores.Reset();
  for (auto& character : scores.ranking)
    for (auto& level : character)
      for (int p = 0; p < ScoreData::kPlaces; ++p) level[p].scoreLow = 1000 - 50 * p;
  for (auto& open : scores.practiceAvailable) open = 1;
  g_scoreData = scores;
  if (!g_scoreData.Save()) {
    std::fprintf(stderr, "the low score table could not be written\n");
    _exit(3);
  }
}

// Stages of a hundred small enemies, and nothing else: the game makes its
// own score file. Long enough for the bot that flies into the bullets to
// lose every life, short enough to play through in a moment.
void StreamStages() {
  for (int stage = 1; stage <= 3; ++stage)
    qmtest::WriteFile(fs::path("dat") / ("stage" + std::to_string(stage) + ".dat"), ShortStage(100));
}

void ShortStagesLowTable() {
  for (int stage = 1; stage <= 3; ++stage)
    qmtest::WriteFile(fs::path("dat") / ("stage" + std::to_string(stage) + ".dat"), ShortStage());
  LowTable();
}

bool TitleMenu(const StepView& v) {
  const Scene_Title* t = SceneOf<Scene_Title>(v);
  return t != nullptr && t->menuLive && t->slide == 0 && t->page == Scene_Title::kPageMain;
}

bool ReplayIn(const StepView& v, int state) {
  const Scene_Replay* r = SceneOf<Scene_Replay>(v);
  return r != nullptr && r->state == state && r->stateFrames > 30;
}

// From the start: the intro, ended by a press, to the title's main page.
Script Intro() { return Script().Wait(60).Tap(kShotButton).WaitUntil(TitleMenu); }

// The replay scene after a game: the play saved into `slot` under the name
// "A" (a story game first says yes to the question), then left.
Script SaveReplay(int slot, bool story) {
  Script s;
  if (story) s.WaitUntil([](const StepView& v) { return ReplayIn(v, Scene_Replay::kSaveQuestion); }).Tap(kShotButton);
  s.WaitUntil([](const StepView& v) { return ReplayIn(v, Scene_Replay::kSlotList); });
  s.Tap(kDown, slot - 1).Tap(kShotButton);
  s.WaitUntil([](const StepView& v) { return ReplayIn(v, Scene_Replay::kNameEntry); });
  s.Each({kShotButton, kRight, kShotButton, kSlowButton, kShotButton});
  return s.UntilScenes(1, kBombButton);
}

// The replay scene after a story: its question answered no, back to the
// title's main page.
StepInput ReplayNotSaved() {
  return Script()
      .WaitUntil([](const StepView& v) { return ReplayIn(v, Scene_Replay::kSaveQuestion); })
      .Each({kRight, kLeft, kRight})
      .Tap(kShotButton)
      .UntilScenes(1, kBombButton)
      .WaitUntil(TitleMenu);
}

// The record viewer from the title: each table for both characters on every
// level, and every spell card's page, then back. `bothWays` goes over each
// range down and up again: every level of both characters, every card to
// the last and back to the first, a press past each end.
Script RecordViewer(bool bothWays = false) {
  Script s;
  s.TitleRow(Scene_Title::kItemRecords).Page(kShotButton).UntilScenes(1).Wait(40);
  for (int table = 0; table < 2; ++table) {
    s.Tap(kShotButton, 1, 30);
    if (bothWays) {
      for (int character = 0; character < 2; ++character) s.Tap(kDown, 5, 16).Tap(kUp, 5, 16).Tap(kRight, 1, 16);
    } else {
      s.Tap(kRight, 1, 16).Tap(kDown, 4, 16).Tap(kLeft, 1, 16).Tap(kUp, 4, 16);
      s.Tap(kLeft, 1, 16).Tap(kRight, 1, 16);
    }
    s.Tap(kBombButton, 1, 30).Tap(kDown);
  }
  s.Tap(kShotButton, 1, 30).Tap(kDown, 17, 16).Tap(kUp, bothWays ? 17 : 2, 16).Tap(kBombButton, 1, 30);
  return s.Tap(kDown).Tap(kShotButton).UntilScenes(2).Wait(30);
}

// From the main page: the story or practice (`item`) on level `difficulty`
// with `character` chosen.
Script ChooseGame(int item, int difficulty, int character) {
  return Script()
      .TitleRow(item)
      .Page(kShotButton)
      .TitleRow(difficulty)
      .Page(kShotButton)
      .TitleRow(character)
      .Page(kShotButton);
}

// From the main page: the story or practice of `stage` (`item`) on level
// `difficulty` with `character`.
Script StartGame(int item, int stage, int difficulty = 0, int character = 0) {
  Script s = ChooseGame(item, difficulty, character);
  if (item == Scene_Title::kItemPractice) s.TitleRow(stage - 1).Page(kShotButton);
  return s.UntilScenes(1);
}

// From the main page to the list of replays.
Script ToReplayList() {
  return Script().TitleRow(Scene_Title::kItemReplays).Page(kShotButton).WaitUntil([](const StepView& v) {
    return ReplayIn(v, Scene_Replay::kSlotList);
  });
}

// Back from the list (after a playback) to the title's main page.
StepInput BackFromReplayList() {
  return Script()
      .WaitUntil([](const StepView& v) { return ReplayIn(v, Scene_Replay::kSlotList); })
      .Tap(kBombButton)
      .UntilScenes(1, kBombButton)
      .WaitUntil(TitleMenu);
}

StepInput Quit() { return Script().TitleRow(Scene_Title::kItemQuit).Tap(kShotButton).Wait(400); }

// A first stage whose mid-boss comes at once, then its end: her attack and
// her spell card are all there is to play.
void BossStage() {
  qmtest::WriteFile(fs::path("dat") / "stage1.dat",
                    replaytest::ScriptRecord(1, 60, 1) + replaytest::ScriptRecord(4, 120, 1));
}

bool NameEntryShown(const StepView& v) {
  return v.stage != nullptr && (v.stage->state == StageState::PracticeClearRecord ||
                                v.stage->state == StageState::PracticeOverRecord);
}

// The name of a new practice record, "AB", entered; then its end menu.
Script NewPracticeRecord() {
  return Script()
      .WaitUntil(NameEntryShown)
      .Wait(30)
      .Each({kShotButton, kRight, kShotButton, kSlowButton, kShotButton})
      .WaitUntil([](const StepView& v) { return !NameEntryShown(v); })
      .Wait(30);
}

// From a practice's end menu: its last row, back to the title.
Script EndMenuToTitle() { return Script().Tap(kDown, 2).Tap(kShotButton).UntilScenes(1).WaitUntil(TitleMenu); }

constexpr int kSimple = 1, kNormal = 2, kHard = 3, kLunatic = 4, kSabel = 1;

// A step that ends the program and starts it again in the same folder.
SessionStep StartedAgain(std::string name, StepInput input) {
  SessionStep step{std::move(name), std::move(input)};
  step.restart = true;
  return step;
}

// Every row of the options page and of the key page changed; the key page
// left by its row that drops the masks, entered again to show them as they
// were and left by cancel; the options page left by cancel.
StepInput OptionsLeftUnsaved() {
  return Script()
      .TitleRow(Scene_Title::kItemOptions)
      .Page(kShotButton)
      .Each({kRight, kDown, kLeft, kDown, kRight})
      .TitleRow(Scene_Title::kOptionKeys)
      .Page(kShotButton)
      .Each({kDown, kPadButtonZ, kDown, kPadButtonL})
      .TitleRow(Scene_Title::kKeyShotWithSlow)
      .Each({kRight, kDown, kLeft})
      .TitleRow(Scene_Title::kKeyBack)
      .Page(kShotButton)
      .Page(kShotButton)
      .TitleRow(Scene_Title::kKeyBack)
      .Page(kBombButton)
      .Page(kBombButton)
      .WaitUntil(TitleMenu);
}

// A playback's frames before those drawn: the HUD's last frames tell
// whether it played as recorded.
constexpr int kLastPlaybackFrames = 400;

// The bot that dodges, which grazes as it goes, with the slow button held
// alone whenever it flies slow; while the ex gauge is full it lets go of the
// shot and taps the ex-shot button. A play that both shot options change,
// and each value of the ex-shot's.
StepInput BotUsesShotOptions() {
  return [dodge = BotDodges()](const StepView& v) -> std::optional<int> {
    std::optional<int> keys = dodge(v);
    if (!keys) return keys;
    if ((*keys & kSlowButton) != 0 || v.stage->exGauge >= 10000) *keys &= ~kShotButton;
    if (v.stage->exGauge >= 10000 && v.frame % 4 == 0) *keys |= kExButton;
    return keys;
  };
}

// From the main page: the key page's rows of the shot options pressed right
// (`right`) or left, left by its row that keeps them; then the options page
// saved, or left by cancel.
Script ShotOptions(int slowPresses, int exPresses, bool save) {
  Script s;
  s.TitleRow(Scene_Title::kItemOptions).Page(kShotButton).TitleRow(Scene_Title::kOptionKeys).Page(kShotButton);
  s.TitleRow(Scene_Title::kKeyShotWithSlow).Tap(slowPresses > 0 ? kRight : kLeft, std::abs(slowPresses));
  s.TitleRow(Scene_Title::kKeyExShot).Tap(exPresses > 0 ? kRight : kLeft, std::abs(exPresses));
  s.TitleRow(Scene_Title::kKeyBack).Page(kShotButton);
  if (save)
    s.TitleRow(Scene_Title::kOptionSave).Page(kShotButton);
  else
    s.Page(kBombButton);
  return s.WaitUntil(TitleMenu);
}

bool ResultTakesName(const StepView& v) {
  const Scene_Result* r = SceneOf<Scene_Result>(v);
  return r != nullptr && r->state == Scene_Result::kStateNameEntry && r->frameNumber > Scene_Result::kFadeFrames;
}

// The result's name, "AC", typed with two slips put right: a B taken back by
// cancel, a D by the entry's back cell; then the result left.
Script CorrectedName() {
  return Script()
      .WaitUntil(ResultTakesName)
      .Each({kShotButton, kRight, kShotButton, kBombButton, kRight, kShotButton, kRight, kShotButton})
      .Each({kSlowButton, kLeft, kShotButton, kSlowButton, kShotButton})
      .WaitUntil([](const StepView& v) { return !ResultTakesName(v); })
      .Wait(30)
      .Tap(kShotButton)
      .UntilScenes(1);
}

std::vector<Session> MakeSessions() {
  std::vector<Session> sessions;

  // The first start: its question, every page of the title, the options and
  // the key configuration, every row pressed left and right, saved; the
  // record viewer's every page and choice; the empty replay list; quit.
  {
    Session s{"first_start_title_options_records", {}, {}};
    s.steps.push_back({"start-up, its question and the intro", Intro()});
    s.steps.push_back({"main page rows", Script().Tap(kDown, 6).Tap(kUp, 6).WaitUntil(TitleMenu)});
    s.steps.push_back({"difficulty and character pages", Script()
                                                             .Page(kShotButton)
                                                             .Each({kDown, kDown, kDown, kDown, kDown, kLeft, kRight})
                                                             .TitleRow(2)
                                                             .Page(kShotButton)
                                                             .Each({kLeft, kRight, kDown, kUp, kRight, kLeft})
                                                             .Page(kBombButton)
                                                             .Page(kBombButton)
                                                             .WaitUntil(TitleMenu)});
    s.steps.push_back({"practice stage page", Script()
                                                  .TitleRow(Scene_Title::kItemPractice)
                                                  .Page(kShotButton)
                                                  .Page(kShotButton)
                                                  .Page(kShotButton)
                                                  .Each({kDown, kDown, kDown, kUp, kLeft, kRight})
                                                  .Page(kBombButton)
                                                  .Page(kBombButton)
                                                  .Page(kBombButton)
                                                  .WaitUntil(TitleMenu)});
    s.steps.push_back({"options rows", Script()
                                           .TitleRow(Scene_Title::kItemOptions)
                                           .Page(kShotButton)
                                           .Each({kLeft, kRight, kRight, kDown})  // music
                                           .Each({kLeft, kLeft, kRight, kDown})   // effects
                                           .Each({kLeft, kRight, kRight})         // frame skip
                                           .TitleRow(Scene_Title::kOptionKeys)});
    s.steps.push_back({"key configuration rows", Script()
                                                     .Page(kShotButton)
                                                     .Each({kLeft, kRight, kDown})
                                                     .Each({kLeft, kRight, kDown})
                                                     .Each({kLeft, kRight, kDown})
                                                     .Each({kLeft, kRight, kDown})
                                                     // Two buttons of the pad's taken, which
                                                     // leaves decide and cancel where they are.
                                                     .Each({kLeft, kRight, kPadButtonZ, kDown})
                                                     .Each({kLeft, kRight, kPadButtonL, kPadButtonR, kDown})
                                                     .Each({kLeft, kRight, kRight, kDown})
                                                     .Each({kLeft, kRight, kRight})
                                                     .TitleRow(Scene_Title::kKeySave)
                                                     .Page(kShotButton)});
    s.steps.push_back({"options saved", Script().TitleRow(Scene_Title::kOptionSave).Page(kShotButton).WaitUntil(TitleMenu)});
    s.steps.push_back({"record viewer, every page and choice", RecordViewer().WaitUntil(TitleMenu)});
    s.steps.push_back({"the empty replay list", Script()
                                                    .TitleRow(Scene_Title::kItemReplays)
                                                    .Page(kShotButton)
                                                    .UntilScenes(1)
                                                    .Wait(60)
                                                    .Tap(kBombButton)
                                                    .UntilScenes(2, kBombButton)
                                                    .WaitUntil(TitleMenu)});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }

  // A story on short stages through its clear, the ending and its credits,
  // the result with name entry and the replay saved; a second one to the
  // next place of the same table, not saved; the table in the record
  // viewer; a stage of the saved story played from the replay list.
  {
    Session s{"story_clear", ShortStagesLowTable, {}};
    s.steps.push_back({"start-up", Intro()});
    for (int game = 1; game <= 2; ++game) {
      const std::string name = game == 1 ? "story" : "second story";
      s.steps.push_back({name + " started", StartGame(Scene_Title::kItemStory, 1)});
      for (int stage = 1; stage <= 3; ++stage) {
        s.steps.push_back({name + ", stage " + std::to_string(stage) + " played by the bot", BotPlays(), false});
        s.steps.push_back({name + ", after stage " + std::to_string(stage), StageEnd()});
      }
      s.steps.push_back({name + ": ending and credits", Hurry()});
      s.steps.push_back({name + ": result and name entry", Hurry()});
      if (game == 1) {
        s.steps.push_back({"story: replay saved into slot 1", SaveReplay(1, true).WaitUntil(TitleMenu)});
      } else {
        s.steps.push_back({"second story: replay not saved", ReplayNotSaved()});
      }
    }
    s.steps.push_back({"the table in the record viewer", Script()
                                                             .TitleRow(Scene_Title::kItemRecords)
                                                             .Page(kShotButton)
                                                             .UntilScenes(1)
                                                             .Wait(40)
                                                             .Tap(kShotButton, 1, 40)
                                                             .Tap(kBombButton, 1, 30)
                                                             .Tap(kBombButton)
                                                             .UntilScenes(2)
                                                             .WaitUntil(TitleMenu)});
    s.steps.push_back({"replay list: the story's stage 2 chosen",
                       ToReplayList().Tap(kShotButton).Each({kDown, kDown, kUp}).Tap(kShotButton).UntilScenes(2)});
    s.steps.push_back({"stage 2 played back", Script().UntilScenes(1), false});
    s.steps.push_back({"back to the title", BackFromReplayList()});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }

  // A story lost on the first stage as it ships: the game over, the result
  // with name entry and the replay saved.
  {
    Session s{"story_game_over", LowTable, {}};
    s.steps.push_back({"start-up", Intro()});
    s.steps.push_back({"story started", StartGame(Scene_Title::kItemStory, 1)});
    s.steps.push_back({"stage 1 lost by the bot", BotDies(), false});
    s.steps.push_back({"game over", StageEnd()});
    s.steps.push_back({"result and name entry", Hurry()});
    s.steps.push_back({"replay saved into slot 4", SaveReplay(4, true).WaitUntil(TitleMenu)});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }

  // Practice of each stage, each saved as a replay; the list, and the
  // practice of stage 2 played from it.
  {
    Session s{"practice_and_replays", ShortStagesLowTable, {}};
    s.steps.push_back({"start-up", Intro()});
    for (int stage = 1; stage <= 3; ++stage) {
      const std::string name = "practice of stage " + std::to_string(stage);
      s.steps.push_back({name + " started", StartGame(Scene_Title::kItemPractice, stage)});
      s.steps.push_back({name + " played by the bot", BotPlays(), false});
      s.steps.push_back({name + ": its end menu", Script().Wait(20).Tap(kDown).Tap(kShotButton).UntilScenes(1)});
      s.steps.push_back({name + ": replay saved into slot " + std::to_string(stage),
                         SaveReplay(stage, false).WaitUntil(TitleMenu)});
    }
    s.steps.push_back({"replay list, slot 2 chosen", ToReplayList().Tap(kDown, 3).Tap(kUp, 2).Tap(kShotButton).UntilScenes(2)});
    s.steps.push_back({"slot 2 played back", Script().UntilScenes(1), false});
    s.steps.push_back({"back from the list", BackFromReplayList()});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }

  // From a fresh folder, practice of a stage whose boss comes at once: her
  // spell card met and captured by the bot, a new practice record by play
  // and its name; then the program started again in the same folder, the
  // record on the practice page and in the record viewer, whose tables and
  // spell cards are gone through both ways. Started a third time: the second
  // character meets the same card in practice and is hit in it, with a record
  // of her own, and loses a story on the normal level, whose result takes her
  // name; the viewer again, where both characters' tables now differ and the
  // card's page has unlike counts of each.
  {
    Session s{"practice_record_spell_card_restart", BossStage, {}};
    s.steps.push_back({"start-up, its question and the intro", Intro()});
    s.steps.push_back({"practice of stage 1 started", StartGame(Scene_Title::kItemPractice, 1)});
    s.steps.push_back({"the boss and her spell card, played by a bot that dodges", BotDodges(), false});
    s.steps.push_back({"the new record's name entered", NewPracticeRecord()});
    s.steps.push_back({"back to the title from the end menu", EndMenuToTitle()});
    s.steps.push_back({"quit", Quit()});
    s.steps.push_back(StartedAgain("started again: the intro", Intro()));
    s.steps.push_back({"the record on the practice stage page", Script()
                                                                    .TitleRow(Scene_Title::kItemPractice)
                                                                    .Page(kShotButton)
                                                                    .Page(kShotButton)
                                                                    .Page(kShotButton)
                                                                    .Wait(30)
                                                                    .Page(kBombButton)
                                                                    .Page(kBombButton)
                                                                    .Page(kBombButton)
                                                                    .WaitUntil(TitleMenu)});
    s.steps.push_back({"record viewer, every table and spell card both ways", RecordViewer(true).WaitUntil(TitleMenu)});
    s.steps.push_back({"quit", Quit()});
    s.steps.push_back(StartedAgain("started a third time: the intro", Intro()));
    s.steps.push_back({"Sabel's practice of stage 1 started", StartGame(Scene_Title::kItemPractice, 1, 0, kSabel)});
    s.steps.push_back(
        {"Sabel meets the boss's spell card and is hit in it, played by the bot that flies into bullets", BotDies(),
         false});
    s.steps.push_back({"Sabel's new practice record named", NewPracticeRecord()});
    s.steps.push_back({"Sabel: back to the title from the end menu", EndMenuToTitle()});
    s.steps.push_back({"Sabel's story on the normal level started",
                       StartGame(Scene_Title::kItemStory, 1, kNormal, kSabel)});
    s.steps.push_back({"normal level: stage 1 lost by the bot", BotDies(), false});
    s.steps.push_back({"normal level: game over", StageEnd()});
    s.steps.push_back({"normal level: result and name entry", Hurry()});
    s.steps.push_back({"normal level: replay not saved", ReplayNotSaved()});
    s.steps.push_back({"record viewer: both characters' tables and the card both met, both ways",
                       RecordViewer(true).WaitUntil(TitleMenu)});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }

  // From a fresh folder (stages of small enemies, no score file): the
  // practice page with stage 1 alone; the second character's story on
  // another level to its clear, her ending, credits, result and name entry;
  // the practice page with the stages it opened, the last of them lost by
  // the bot with a record; a story on the hardest level lost, its result and
  // name entry; the options and key pages changed and left without saving.
  {
    Session s{"fresh_folder_second_character", StreamStages, {}};
    s.steps.push_back({"start-up", Intro()});
    s.steps.push_back({"practice page: stage 1 alone", ChooseGame(Scene_Title::kItemPractice, kSimple, kSabel)
                                                          .Each({kDown, kDown, kUp})
                                                          .Page(kBombButton)
                                                          .Page(kBombButton)
                                                          .Page(kBombButton)
                                                          .WaitUntil(TitleMenu)});
    s.steps.push_back({"Sabel's story started", StartGame(Scene_Title::kItemStory, 1, kSimple, kSabel)});
    for (int stage = 1; stage <= 3; ++stage) {
      s.steps.push_back({"Sabel, stage " + std::to_string(stage) + " played by the bot", BotPlays(), false});
      s.steps.push_back({"Sabel, after stage " + std::to_string(stage), StageEnd()});
    }
    s.steps.push_back({"Sabel: ending and credits", Hurry()});
    s.steps.push_back({"Sabel: result and name entry", Hurry()});
    s.steps.push_back({"Sabel: replay not saved", ReplayNotSaved()});
    s.steps.push_back({"practice page: the stages reached, stage 3 started",
                       StartGame(Scene_Title::kItemPractice, 3)});
    s.steps.push_back({"practice of stage 3 lost by the bot", BotDies(), false});
    s.steps.push_back({"practice game over: the record's name, its end menu, back to the title",
                       Script()
                           .WaitUntil(
                               [](const StepView& v) {
                                 return v.scenes > 0 || v.stage == nullptr || v.stage->state == StageState::PracticeOver;
                               },
                               kShotButton)
                           .Wait(20)
                           .Tap(kDown, 2)
                           .Tap(kShotButton)
                           .UntilScenes(1)
                           .WaitUntil(TitleMenu)});
    s.steps.push_back({"story on the hardest level started", StartGame(Scene_Title::kItemStory, 1, kLunatic)});
    s.steps.push_back({"hardest level: stage 1 lost by the bot", BotDies(), false});
    s.steps.push_back({"hardest level: game over", StageEnd()});
    s.steps.push_back({"hardest level: result and name entry", Hurry()});
    s.steps.push_back({"hardest level: replay not saved", ReplayNotSaved()});
    s.steps.push_back({"options and keys changed, left without saving", OptionsLeftUnsaved()});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }
  // The shot options set on the key page and saved; a story on the hard
  // level played with them by a bot that uses them, to its clear; the ending
  // and credits at their own pace (a hurried ending steps its timers twenty
  // frames at a time, which hides a slip of one); the result's name
  // corrected as it is typed; the replay saved, the options put back unsaved
  // and its second stage played back with the replay's own, its last frames
  // drawn; the ex-shot's third way set and used in a practice, its record
  // named.
  {
    Session s{"shot_options_hard_story_own_pace_ending", ShortStagesLowTable, {}};
    s.steps.push_back({"start-up", Intro()});
    s.steps.push_back({"shot options: slow button shoots, ex-shot button; saved", ShotOptions(1, 1, true)});
    s.steps.push_back({"story on the hard level started", StartGame(Scene_Title::kItemStory, 1, kHard)});
    for (int stage = 1; stage <= 3; ++stage) {
      s.steps.push_back({"stage " + std::to_string(stage) + " played with the shot options", BotUsesShotOptions(), false});
      s.steps.push_back({"after stage " + std::to_string(stage), StageEnd()});
    }
    s.steps.push_back({"ending and credits at their own pace", Script().UntilScenes(1)});
    s.steps.push_back({"result: the name corrected, entered", CorrectedName()});
    s.steps.push_back({"replay saved into slot 1", SaveReplay(1, true).WaitUntil(TitleMenu)});
    s.steps.push_back({"shot options put back, not saved", ShotOptions(-1, -1, false)});
    s.steps.push_back({"replay list: stage 2 chosen", ToReplayList().Tap(kShotButton).Tap(kDown).Tap(kShotButton).UntilScenes(2)});
    s.steps.push_back({"stage 2 played back", Script().WaitUntil([](const StepView& v) {
                         return v.stage == nullptr || v.stage->scriptFrame >= kLastPlaybackFrames;
                       }), false});
    s.steps.push_back({"stage 2 played back: its last frames", Script().UntilScenes(1)});
    s.steps.push_back({"back to the title", BackFromReplayList()});
    s.steps.push_back({"ex-shot by its button or a re-press, not saved", ShotOptions(0, -1, false)});
    s.steps.push_back({"practice of stage 1 on the normal level started", StartGame(Scene_Title::kItemPractice, 1, kNormal)});
    s.steps.push_back({"practice played with the ex-shot option", BotUsesShotOptions(), false});
    s.steps.push_back({"the practice record's name entered", NewPracticeRecord()});
    s.steps.push_back({"back to the title from the end menu", EndMenuToTitle()});
    s.steps.push_back({"quit", Quit()});
    sessions.push_back(std::move(s));
  }
  return sessions;
}

// The scene the loop runs: the program's scenes, registered as it does, and
// each taken note of as the loop makes it.
Scene_Base* g_scene = nullptr;

template <class S>
void Watch(int id) {
  SetSceneFactory(id, []() -> Scene_Base* {
    S* scene = new S();
    if constexpr (std::is_same_v<S, Scene_Stage>) CurrentStage = scene;
    g_scene = scene;
    return scene;
  });
}

void RegisterWatchedScenes() {
  RegisterScenes();
  Watch<Scene_Title>(kSceneTitle);
  Watch<Scene_Stage>(kSceneStage);
  Watch<Scene_Replay>(kSceneReplay);
  Watch<Scene_Record>(kSceneRecord);
  Watch<Scene_Result>(kSceneResult);
  Watch<Scene_Ending>(kSceneEnding);
}

// Drives the program a frame at a time: the scene loop and each scene's run
// ask it for window messages after every frame, which is where the script
// gives the next frame's pad and the digest takes the frame's calls.
class Driver : public FramePlatform {
 public:
  Driver(const Session& session, SessionDigest* digest, fs::path stepNote)
      : session_(session), digest_(digest), stepNote_(std::move(stepNote)) {}

  std::int32_t Now() override {
    ++nows_;
    return 0;
  }
  void Wait(std::int32_t) override {}

  int PumpMessages() override {
    // Run reads the clock for each frame, and the loop and a scene's start
    // do not.
    const bool frame = nows_ > 0;
    nows_ = 0;
    if (!sound_) sound_ = std::make_unique<FrameDrivenSound>(true);
    digest_->Flush(frame);
    if (frame) {
      sound_->Frame();
      ++view_.frame;
      ++view_.sceneFrames;
    } else if (!lastWasFrame_) {
      SceneStarted();
    }
    lastWasFrame_ = frame;
    view_.stage = CurrentStage;
    view_.scene = g_scene;
    while (step_ < session_.steps.size()) {
      const std::optional<int> keys = session_.steps[step_].input(view_);
      if (keys && view_.frame < kStepFrameCap) {
        KitInjectPadState(*keys);
        return 0;
      }
      if (keys) {
        // The script lost its way: the session ends here.
        digest_->Note("the step ran out of frames");
        digest_->EndStep();
        step_ = session_.steps.size();
        break;
      }
      digest_->EndStep();
      if (++step_ < session_.steps.size()) Begin();
    }
    KitSetCallRecorder(nullptr);
    return 1;  // the script is over: the window closes
  }

  void Begin() {
    const SessionStep& step = session_.steps[step_];
    // Outlives a crash or a kill: the parent names the step from it.
    std::ofstream(stepNote_, std::ios::binary | std::ios::trunc) << step.name;
    digest_->BeginStep(step.name);
    if (std::getenv("QM_SESSION_TRACE")) Trace();
    const int sceneFrames = view_.sceneFrames;
    view_ = StepView{};
    view_.sceneFrames = sceneFrames;
    view_.stage = CurrentStage;
    view_.scene = g_scene;
    if (step.drawn)
      KitSetCallRecorder([this](const KitCall& call) { digest_->Call(call); });
    else
      KitSetCallRecorder(nullptr);
  }

  // Where the script stands, for whoever writes one.
  void Trace() const {
    std::fprintf(stderr, "[session] before step %s: %d frames, %d scenes, ", session_.steps[step_].name.c_str(),
                 view_.frame, view_.scenes);
    if (auto* t = dynamic_cast<Scene_Title*>(g_scene)) {
      std::fprintf(stderr, "title page %d main %d difficulty %d character %d stage %d option %d key %d\n", t->page,
                   t->mainCursor.cursor, t->difficultyCursor.cursor, t->characterCursor.cursor,
                   t->stageCursor.cursor, t->optionCursor.cursor, t->keyCursor.cursor);
    } else if (auto* st = dynamic_cast<Scene_Stage*>(g_scene)) {
      std::fprintf(stderr, "stage %d state %d script %d lives %d\n", g_gameStatus.stage, static_cast<int>(st->state),
                   st->scriptFrame, g_gameStatus.lives);
    } else if (auto* r = dynamic_cast<Scene_Replay*>(g_scene)) {
      std::fprintf(stderr, "replay state %d list %d saved %d\n", r->state, r->listCursor.cursor, r->saved);
    } else {
      std::fprintf(stderr, "%s\n", g_scene ? typeid(*g_scene).name() : "no scene");
    }
  }

  // The program ended by itself: the step under way ends there.
  void End() {
    KitSetCallRecorder(nullptr);
    if (step_ < session_.steps.size()) {
      digest_->EndStep();
      ++step_;
    }
    sound_.reset();
  }

 private:
  // Stages take their seed from the clock: a recorded one gets a seed of its
  // own, in its start record too, as the story bot's runs do.
  void SceneStarted() {
    ++view_.scenes;
    view_.sceneFrames = 0;
    if (!CurrentStage || g_gameStatus.playMode == kPlayReplay) return;
    const std::uint32_t seed = 7001u + 10u * static_cast<std::uint32_t>(stages_++);
    g_gameStatus.seed = seed;
    SeedRandom(seed);
    if (g_gameStatus.playMode == kPlayStory) soak::PatchStartSeed(fs::current_path(), g_gameStatus.stage, seed);
  }

  const Session& session_;
  SessionDigest* digest_;
  fs::path stepNote_;
  std::size_t step_ = 0;
  StepView view_;
  int nows_ = 0;
  bool lastWasFrame_ = true;
  int stages_ = 0;
  std::unique_ptr<FrameDrivenSound> sound_;
};

// The runs of the program a session makes: a step that restarts it begins
// the next one.
int RunCount(const Session& session) {
  int runs = 1;
  for (const SessionStep& step : session.steps) runs += step.restart ? 1 : 0;
  return runs;
}

// The session cut down to the steps of its run `run`.
Session RunOf(const Session& session, int run) {
  Session part{session.name, run == 0 ? session.prepare : nullptr, {}};
  int at = 0;
  for (const SessionStep& step : session.steps) {
    at += step.restart ? 1 : 0;
    if (at == run) part.steps.push_back(step);
  }
  return part;
}

// Past any session's bound: only a player whose parent is gone, and so
// kills it at no bound, ends by this.
constexpr unsigned kOrphanSeconds = 300;

void RunChild(const Session& whole, int run, const fs::path& out, const fs::path& stepNote) {
  alarm(kOrphanSeconds);
  const Session session = RunOf(whole, run);
  if (session.prepare) session.prepare();
  ResetForPlayback();
  SeedRandom(1);
  KitForgetQuit();
  KitSetNullRenderer(true);
  // Year, month, day of the week, day, hour: the date the entries and replays bear.
  KitSetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 12, 0, 0, 0});
  SessionDigest digest(fs::current_path());
  Driver driver(session, &digest, stepNote);
  KitSetMessageBoxResponder([&digest](const std::string& text, const std::string& caption, unsigned int flags) {
    const int answer = (flags & 0x0Fu) == MB_YESNO ? IDNO : IDOK;
    digest.Box(text, caption, flags, answer);
    return answer;
  });
  SetFramePlatform(&driver);
  RegisterWatchedScenes();
  driver.Begin();
  const int rc = WinMain(nullptr, nullptr, nullptr, 1);
  driver.End();
  digest.Note("exit " + std::to_string(rc));
  WriteSessionFile(out, session.name, digest.Lines());
}

}  // namespace

std::vector<Session> Sessions() { return MakeSessions(); }

namespace {

// Waits for the child until `deadline`, then kills it; true when it was.
bool WaitOrKill(pid_t pid, std::chrono::steady_clock::time_point deadline, int* status) {
  for (;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// How a run that did not end well ended, for its error.
std::string HowItEnded(int spawned, bool cut, int status, std::chrono::milliseconds bound) {
  if (spawned != 0) return "could not be started (" + std::string(std::strerror(spawned)) + ")";
  if (cut) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(bound.count()) / 1000.0);
    return "was cut at the session's bound of " + std::string(seconds) + " s";
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* abbrev = sigabbrev_np(sig);
    return "was killed by signal " + std::to_string(sig) + " (" + (abbrev ? "SIG" + std::string(abbrev) + ": " : "") +
           strsignal(sig) + ")";
  }
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended with wait status " + std::to_string(status);
}

// Starts the program for the session's run `run` and returns that run's
// digest; a run still going at `deadline` is killed.
std::vector<std::string> PlayRun(const Session& session, int run, const PlayerOptions& options,
                                 std::chrono::steady_clock::time_point deadline, std::string* error) {
  const fs::path out = fs::current_path() / ".session_digest";
  // Out of the game folder, whose files the digest tells.
  const fs::path stepNote = fs::temp_directory_path() / ("qm-session-step-" + std::to_string(getpid()));
  fs::remove(stepNote);
  // A fresh program, not a fork: a fork of a process whose kit ran before
  // would inherit its state without the threads that serve it. The test
  // runner's variables (shards, filter, output) are not the player's.
  std::vector<std::string> args = {options.program, session.name, std::to_string(run), out.string(),
                                   stepNote.string()};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var = *e;
    if (var.starts_with("GTEST_") || var.starts_with("XML_OUTPUT_FILE=") ||
        var.starts_with("TEST_PREMATURE_EXIT_FILE="))
      continue;
    env.emplace_back(var);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  std::fflush(nullptr);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool cut = spawned == 0 && WaitOrKill(pid, deadline, &status);
  if (spawned != 0 || cut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string step = qmtest::ReadFile(stepNote);
    *error = "session " + session.name + ", run " + std::to_string(run + 1) + " of " +
             std::to_string(RunCount(session)) + ": the program " + HowItEnded(spawned, cut, status, options.bound) +
             (step.empty() ? " before its first step" : " in step " + step);
  }
  fs::remove(stepNote);
  std::vector<std::string> lines = ReadSessionFile(out);
  fs::remove(out);
  if (lines.empty() && error->empty()) *error = "session " + session.name + ": no digest was written";
  return lines;
}

}  // namespace

std::vector<std::string> PlaySession(const Session& session, std::string* error, const PlayerOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.bound;
  std::vector<std::string> lines;
  for (int run = 0; run < RunCount(session) && error->empty(); ++run) {
    if (run > 0) lines.push_back("restart: the program starts again in the same folder");
    const std::vector<std::string> part = PlayRun(session, run, options, deadline, error);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

int PlayNamedSession(const std::string& name, int run, const fs::path& out, const fs::path& stepNote) {
  for (const Session& session : Sessions()) {
    if (session.name != name) continue;
    if (run < 0 || run >= RunCount(session)) break;
    RunChild(session, run, out, stepNote);
    return 0;
  }
  std::fprintf(stderr, "no golden session %s with a run %d\n", name.c_str(), run);
  return 4;
}

}  // namespace golden
