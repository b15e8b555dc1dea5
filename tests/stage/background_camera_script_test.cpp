// Each stage's camera script, walked frame by frame against the values the
// kit's camera and fog calls receive. The test keeps its own copy of the
// scripts and of the background sets, and works every quantity out as the
// script moves it: a group's change divided by its frames once, then added
// each frame; so a swapped value, a group a frame longer or shorter, or a
// change that lands a frame early or late shows at the frame it happens.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame/geometry.h"
#include "platform/kit.h"
#include "play_fixture/play_fixture.h"
#include "stage/background.h"

namespace {

constexpr float kPi = 3.14159f;
float Rad(float degrees) { return degrees * kPi / 180.0f; }
float Sin(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
float Cos(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }

// What a script moves, in the order of the command parameters 0 to 10.
enum Quantity { kX, kY, kSpeed, kYaw, kPitch, kRoll, kRed, kGreen, kBlue, kFogStart, kFogEnd, kQuantities };

bool IsAngle(int q) { return q == kYaw || q == kPitch || q == kRoll; }

struct Camera {
  float q[kQuantities] = {0, 0, 0, 0, 0, 0, 255, 255, 255, 500, 1000};
  float nearZ = 1.0f;
  float farZ = 1500.0f;
  float travelled = 0.0f;
};

// The set's values laid on the camera; the table of sets as the game
// defines them.
void ApplySet(Camera& c, int set) {
  struct Row {
    float speed;
    bool colour;
    float r, g, b, pitch;
    bool fog;
    float fogStart, fogEnd;
    float farZ, y;  // 0: kept
  };
  static constexpr Row kRows[6] = {
      {0.0f, true, 0, 0, 32, -15.0f, false, 0, 0, 0, 0},
      {1.0f, true, 96, 64, 96, -15.0f, true, 300, 500, 500, 0},
      {0.0f, true, 0, 0, 32, -30.0f, false, 0, 0, 0, 0},
      {0.25f, true, 0, 0, 0, 0.0f, true, 50, 100, 0, 0},
      {0.2f, true, 255, 255, 255, -7.5f, true, 50, 100, 0, 120},
      {0.0f, false, 0, 0, 0, 10.0f, true, 1200, 1500, 0, -100},
  };
  const Row& row = kRows[set - 1];
  c.q[kSpeed] = row.speed;
  if (row.colour) {
    c.q[kRed] = row.r;
    c.q[kGreen] = row.g;
    c.q[kBlue] = row.b;
  }
  c.q[kPitch] = Rad(row.pitch);
  if (row.fog) {
    c.q[kFogStart] = row.fogStart;
    c.q[kFogEnd] = row.fogEnd;
  }
  if (row.farZ != 0) c.farZ = row.farZ;
  if (row.y != 0) c.q[kY] = row.y;
}

struct Change {
  int quantity;
  float value;  // degrees for the angles
  bool absolute = true;
};

struct Group {
  enum Kind { kRun, kWait, kSwitch } kind;
  int frames = 0;  // the set for a switch
  std::vector<Change> changes;
};

Group Run(int frames, std::vector<Change> changes) { return {Group::kRun, frames, std::move(changes)}; }
Group Hold(int frames) { return Run(frames, {{kSpeed, 0.0f, false}}); }
Group Wait() { return {Group::kWait, 0, {}}; }
Group Switch(int set) { return {Group::kSwitch, set, {}}; }

std::vector<Group> Script(int stage) {
  switch (stage) {
    case 1:
      return {Run(240, {{kSpeed, 0}}), Run(240, {{kSpeed, 3}}), Wait(), Switch(2),
              Run(4500, {{kSpeed, 0.5f}}), Hold(12000)};
    case 2:
      return {Run(240, {{kSpeed, 1.5f}}), Hold(3600), Hold(12000), Hold(12000), Hold(12000), Hold(12000)};
    default:
      return {
          Hold(300),
          Run(900, {{kFogEnd, 1000}, {kFogStart, 500}}),
          Run(210, {{kSpeed, 1}, {kPitch, -15}}),
          Hold(300),
          Wait(),
          Hold(2),
          Run(180, {{kSpeed, 2}, {kRed, 255}, {kGreen, 255}, {kBlue, 255}, {kFogStart, 10}, {kFogEnd, 50}}),
          Hold(120),
          Switch(5),
          Run(1, {{kSpeed, 0.3f}}),
          Run(360, {{kRed, 0}, {kGreen, 0}, {kBlue, 0}, {kFogStart, 1000}, {kFogEnd, 1500}}),
          Hold(2000),
          Run(300, {{kY, -100}, {kPitch, 10}, {kSpeed, 0}}),
          Wait(),
          Switch(6),
          Run(5, {{kSpeed, -12}}),
          Run(30, {{kY, 30}, {kPitch, 7}}),
          Run(30, {{kSpeed, 0}, {kY, 120}, {kPitch, -3}}),
          Wait(),
          Run(800, {{kRoll, 10}, {kPitch, 5}, {kY, -25}}),
          Run(1600, {{kRoll, -10}, {kPitch, -5}, {kX, 5}}),
          Run(1600, {{kRoll, 10}, {kPitch, 5}, {kY, -25}}),
          Run(800, {{kRoll, 0}, {kPitch, -5}, {kX, 0}, {kY, 0}}),
          Wait(),
          Run(300, {{kSpeed, 0.5f}, {kRed, 255}, {kGreen, 255}, {kBlue, 255}, {kFogStart, 10}, {kFogEnd, 50}}),
      };
  }
}

// A recorded call's integer arguments, then its real ones.
std::vector<double> ArgsOf(const KitCall& call) {
  std::vector<double> args(call.ints.begin(), call.ints.begin() + call.intCount);
  args.insert(args.end(), call.reals.begin(), call.reals.begin() + call.realCount);
  return args;
}

std::string Show(const std::vector<double>& v) {
  std::ostringstream out;
  out.precision(9);
  for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "(") << v[i];
  out << ")";
  return out.str();
}

class BackgroundCameraScriptTest : public playtest::PlayTest {
 protected:
  static constexpr int kFirstSet[3] = {1, 3, 4};

  Background& Make(int stage) {
    Scene_Stage& scene = MakeStage(kPlayStory, stage);
    delete scene.background;
    scene.background = new Background(kFirstSet[stage - 1]);
    calls_.Clear();
    scene.background->SetStage(stage, true);
    return *scene.background;
  }

  // The arguments of the one call named `name` among those recorded.
  testing::AssertionResult Args(const char* name, std::vector<double>* out) {
    const auto named = calls_.Named(name);
    if (named.size() != 1) return testing::AssertionFailure() << named.size() << " calls of " << name;
    *out = ArgsOf(named[0]);
    return testing::AssertionSuccess();
  }

  // One frame of the background against the camera the test expects: the
  // look-at from the state the frame begins with, fog and clip range from
  // the state it ends with. The backdrop is drawn from the latter too.
  testing::AssertionResult Step(Background& background, bool frozen, const Camera& before,
                                 const Camera& after) {
    calls_.Clear();
    background.UpdateCamera(frozen);
    background.DrawBackdrop();
    const float* b = before.q;
    const float cp = Cos(b[kPitch]);
    const float toX = before.farZ * cp * Sin(b[kYaw]);
    const float toY = before.farZ * Sin(b[kPitch]);
    const float toZ = before.farZ * cp * Cos(b[kYaw]);
    const float* a = after.q;
    const int r = static_cast<int>(a[kRed]);
    const int g = static_cast<int>(a[kGreen]);
    const int bl = static_cast<int>(a[kBlue]);
    const struct {
      const char* name;
      std::vector<double> want;
    } expected[] = {
        {"SetCameraLookAt",
         {b[kX], b[kY], 0.0, b[kX] + toX, b[kY] + toY, toZ, Sin(b[kRoll]), Cos(b[kRoll]), 0.0}},
        {"SetFogColour", {static_cast<double>(r), static_cast<double>(g), static_cast<double>(bl)}},
        {"SetFogRange", {a[kFogStart], a[kFogEnd]}},
        {"SetCameraClipRange", {after.nearZ, after.farZ}},
    };
    std::vector<double> got;
    for (const auto& e : expected) {
      if (testing::AssertionResult ok = Args(e.name, &got); !ok) return ok;
      if (got != e.want) {
        return testing::AssertionFailure() << e.name << Show(got) << ", expected " << Show(e.want);
      }
    }
    if (background.speed != a[kSpeed] || background.travelled != after.travelled) {
      return testing::AssertionFailure() << "speed " << background.speed << " travelled " << background.travelled
                                         << ", expected " << a[kSpeed] << " and " << after.travelled;
    }
    if (background.set != 2) {
      const auto rects = calls_.Named("DrawRectangle");
      const int colour = static_cast<int>(PackColour(r, g, bl));
      if (rects.size() != 1 || rects[0].ints[4] != colour) {
        return testing::AssertionFailure() << "no backdrop of the fog colour " << r << ", " << g << ", " << bl;
      }
      return testing::AssertionSuccess();
    }
    // The painted sky: its sun shows after 1000 units of travel and is
    // weighted fully at 5000.
    const int t = static_cast<int>(after.travelled < 5000.0f ? after.travelled : 5000.0f);
    std::vector<std::vector<double>> want = {{-5, -35, 0}};
    if (t > 1000) {
      const int sa = 32 + (t - 1000) * 32 / 4000;
      const int sb = 24 + (3 * t - 3000) * 8 / 4000;
      const float sc = 180.0f - 0.02f * static_cast<float>(t);
      want.push_back({11, static_cast<double>((t - 1000) * 255 / 4000)});
      want.push_back({static_cast<double>(static_cast<int>(sc - static_cast<float>(sa))), 140.0 - sb,
                      static_cast<double>(static_cast<int>(sc + static_cast<float>(sa))), 140.0 + sb, 0});
      want.push_back({0, 255});
    }
    std::vector<std::vector<double>> drawn;
    for (const KitCall& call : calls_.All()) {
      const std::string name = call.name;
      const bool sky = name == "DrawImageStretched" && call.handle == playtest::ImageHandle(597);
      const bool back = name == "DrawImage" && call.handle == playtest::ImageHandle(596);
      if (!sky && !back && name != "SetBlendMode") continue;
      drawn.push_back(ArgsOf(call));
    }
    if (drawn != want) return testing::AssertionFailure() << "the sky at travel " << t << " is drawn otherwise";
    return testing::AssertionSuccess();
  }

  // Runs `stage`'s whole script, holding each wait `waitFrames` frames
  // before the stage releases it, and a paused frame in the middle of each
  // group. Stops at the first frame that differs.
  void Walk(int stage, int waitFrames) {
    Background& background = Make(stage);
    Camera cam;
    ApplySet(cam, kFirstSet[stage - 1]);
    const std::vector<Group> script = Script(stage);
    int frame = 0;
    int group = 0;
    int step = 0;  // frame within the group
    const auto next = [&](bool frozen, auto&& change) {
      ++frame;
      const Camera before = cam;
      if (!frozen) {
        cam.travelled += cam.q[kSpeed];
        change();
      }
      const testing::AssertionResult ok = Step(background, frozen, before, cam);
      if (!ok) {
        ADD_FAILURE() << "stage " << stage << ", group " << group << " frame " << step << " (frame " << frame
                      << (frozen ? ", paused" : "") << "): " << ok.message();
      }
      return static_cast<bool>(ok);
    };
    const auto nothing = [] {};
    for (const Group& g : script) {
      ++group;
      step = 0;
      switch (g.kind) {
        case Group::kRun: {
          float delta[kQuantities] = {};
          for (const Change& c : g.changes) {
            float current = cam.q[c.quantity];
            if (IsAngle(c.quantity)) current = current * 180.0f / kPi;
            float d = (c.absolute ? c.value - current : c.value) / static_cast<float>(g.frames);
            if (IsAngle(c.quantity)) d = d * kPi / 180.0f;
            delta[c.quantity] = d;
          }
          // The frame that reads the group changes nothing yet.
          if (!next(false, nothing)) return;
          for (step = 1; step <= g.frames; ++step) {
            if (step == g.frames / 2 && !next(true, nothing)) return;
            if (!next(false, [&] {
                  for (int q = 0; q < kQuantities; ++q) cam.q[q] += delta[q];
                })) {
              return;
            }
          }
          break;
        }
        case Group::kWait:
          for (step = 0; step <= waitFrames; ++step) {
            if (!next(false, nothing)) return;
            ASSERT_EQ(Stage().cameraWaiting, 1) << "group " << group << " frame " << step;
          }
          // The next group starts on the frame the stage lets the camera go.
          Stage().cameraWaiting = 0;
          break;
        case Group::kSwitch:
          if (!next(false, [&] {
                ApplySet(cam, g.frames);
                cam.travelled = 0.0f;
              })) {
            return;
          }
          // Sets 1 to 5 switch the kit's fog on; set 6 leaves it as it was.
          EXPECT_EQ(calls_.Named("EnableFog").size(), g.frames == 6 ? 0u : 1u) << "set " << g.frames;
          for (const KitCall& call : calls_.Named("EnableFog")) EXPECT_EQ(call.ints[0], 1);
          EXPECT_EQ(background.set, g.frames);
          break;
      }
    }
    // A used-up script leaves everything where it is.
    ++group;
    for (step = 0; step < 3; ++step) {
      if (!next(false, nothing)) return;
    }
    EXPECT_EQ(Stage().cameraWaiting, 0);
  }
};

TEST_F(BackgroundCameraScriptTest, SettingUpHandsTheKitTheStartingCameraAndFog) {
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    Make(stage);
    std::vector<std::vector<double>> got;
    std::vector<std::string> names;
    for (const KitCall& call : calls_.All()) {
      names.emplace_back(call.name);
      got.push_back(ArgsOf(call));
    }
    // The camera as constructed, then the first set switching fog on.
    const std::vector<std::string> wantNames = {"SetCameraScreenCentre", "SetCameraLookAt", "SetCameraFieldOfView",
                                                "EnableFog", "SetFogColour", "SetFogRange",
                                                "SetCameraClipRange", "EnableFog"};
    const std::vector<std::vector<double>> want = {
        {185, 230},
        {0, 0, 0, 0, 0, 1500, 0, 1, 0},
        {1.0471966f},
        {1},
        {255, 255, 255},
        {500, 1000},
        {1, 1500},
        {1},
    };
    EXPECT_EQ(names, wantNames);
    EXPECT_EQ(got, want);
  }
}

TEST_F(BackgroundCameraScriptTest, EveryStageMovesCameraAndFogOnTheFramesItsScriptGives) {
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    Walk(stage, 3);
  }
}

// The frames a wait holds are the stage's: a release on the frame the wait
// is read, and a long one, leave the rest of the script the same.
TEST_F(BackgroundCameraScriptTest, AWaitHoldsForAsLongAsTheStageKeepsTheCamera) {
  for (int waitFrames : {0, 1, 250}) {
    SCOPED_TRACE(waitFrames);
    Walk(3, waitFrames);
  }
}

// The play scene builds its stage's set and script, and holds the script
// while the game is paused, the camera still set on every drawn frame.
TEST_F(BackgroundCameraScriptTest, ThePlaySceneRunsItsStagesScriptAndHoldsItWhilePaused) {
  struct Row {
    int stage, set;
    float speed;  // after the first group's first step
  } rows[] = {{1, 1, 0.0f}, {2, 3, 1.5f / 240.0f}, {3, 4, 0.25f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stage);
    ASSERT_TRUE(StartStage(kPlayStory, row.stage));
    const Background& background = *Stage().background;
    EXPECT_EQ(background.set, row.set);
    Frames(2);
    EXPECT_EQ(background.speed, row.speed);
    const float travelled = background.travelled;
    calls_.Clear();
    Frame(playtest::kPadPause);
    ASSERT_EQ(Stage().state, StageState::Paused);
    Frames(20);
    EXPECT_EQ(background.speed, row.speed);
    EXPECT_EQ(background.travelled, travelled);
    EXPECT_EQ(calls_.Count("SetCameraLookAt"), 21);
    EXPECT_EQ(calls_.Count("SetFogRange"), 21);
    FinishStage();
  }
}

}  // namespace
