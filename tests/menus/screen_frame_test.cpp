// The record viewer and the replay screens drawn for real over their shared
// background, on the GL path, with the game's pictures and fonts: nothing
// they draw may touch a line of the background's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/spell_data.h"
#include "menus/scene_record.h"
#include "menus/scene_replay.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace fs = std::filesystem;

namespace {

struct Box {
  int x1, y1, x2, y2;  // x2, y2 exclusive
  bool Meets(const Box& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.x1 << ", " << b.y1 << ") - (" << b.x2 << ", " << b.y2 << ")";
}

// Something a screen drew over the background: a text with its font's
// measured width and its height, or a picture at its size.
struct Drawn {
  Box box;
  std::string what;
};

// Pixels of a text's box kept clear of a line, so that the two don't touch.
constexpr int kClearance = 2;
// The font table's pixel sizes by slot.
constexpr int kFontSizes[FontTable::kSlots] = {20, 16, 14, 26, 18};

class ScreenFrameTest : public qmtest::GlTargetTest {
 protected:
  ScreenFrameTest() {
    targetWidth_ = kScreenWidth;
    targetHeight_ = kScreenHeight;
  }

  void SetUp() override {
    qmtest::GlTargetTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* folder : {"dat", "model"}) {
      ASSERT_TRUE(fs::exists(fs::path(QM_RUN_DIR) / folder)) << "the game data is not built in " << QM_RUN_DIR;
      fs::copy(fs::path(QM_RUN_DIR) / folder, dir_ / folder, fs::copy_options::recursive);
    }
    ASSERT_TRUE(g_imageTable.Load());
    ASSERT_TRUE(CreateFonts());
    g_spellData.Reset();
    g_spellData.LoadNames();
    g_scoreData.Reset();
  }
  void TearDown() override {
    g_imageTable = ImageTable{};
    g_fontTable = FontTable{};
    g_spellData.Reset();
    g_scoreData.Reset();
    qmtest::GlTargetTest::TearDown();
  }

  // The lines of the background's frame, each a run of one row or one column
  // of pixels that stand out as a thin bright stroke from the ground three
  // pixels to either side.
  std::vector<Box> FrameLines() {
    SetBlendMode(0, 255);
    DrawImage(0, 0, g_imageTable[img::kRecordBackground], 0);
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(target_, 0, 0, kScreenWidth, kScreenHeight, &px));
    if (px.size() != static_cast<std::size_t>(kScreenWidth * kScreenHeight)) return {};
    auto luma = [&](int x, int y) {
      const std::uint32_t p = px[static_cast<std::size_t>(y * kScreenWidth + x)];
      return 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
    };
    constexpr int kApart = 3, kLongest = 48;
    constexpr double kStandsOut = 24;
    std::vector<Box> lines;
    for (int y = kApart; y < kScreenHeight - kApart; ++y) {
      int run = 0;
      for (int x = 0; x <= kScreenWidth; ++x) {
        const bool stroke = x < kScreenWidth &&
                            luma(x, y) >= std::max(luma(x, y - kApart), luma(x, y + kApart)) + kStandsOut;
        if (stroke) {
          ++run;
          continue;
        }
        if (run >= kLongest) lines.push_back({x - run, y, x, y + 1});
        run = 0;
      }
    }
    for (int x = kApart; x < kScreenWidth - kApart; ++x) {
      int run = 0;
      for (int y = 0; y <= kScreenHeight; ++y) {
        const bool stroke = y < kScreenHeight &&
                            luma(x, y) >= std::max(luma(x - kApart, y), luma(x + kApart, y)) + kStandsOut;
        if (stroke) {
          ++run;
          continue;
        }
        if (run >= kLongest) lines.push_back({x, y - run, x + 1, y});
        run = 0;
      }
    }
    return lines;
  }

  // Everything `draw` puts over the background; the full-screen darkening is
  // no text and is left out.
  std::vector<Drawn> DrawnOver(const std::function<void()>& draw) {
    std::vector<KitCall> calls;
    KitSetCallRecorder([&](const KitCall& c) { calls.push_back(c); });
    draw();
    KitSetCallRecorder(nullptr);
    std::vector<Drawn> out;
    for (const KitCall& c : calls) {
      const int x = c.ints[0], y = c.ints[1];
      std::ostringstream what;
      if (std::strcmp(c.name, "DrawTextWithFont") == 0) {
        const int slot = static_cast<int>(std::find(g_fontTable.handles, g_fontTable.handles + FontTable::kSlots,
                                                    c.handle) -
                                          g_fontTable.handles);
        EXPECT_LT(slot, FontTable::kSlots) << "a text in a font of no slot";
        if (slot >= FontTable::kSlots) continue;
        const int width = MeasureTextWidth(c.text.c_str(), static_cast<int>(c.text.size()), c.handle, 0);
        what << "text of " << c.text.size() << " bytes in the " << kFontSizes[slot] << "-pixel font at " << x
             << ", " << y;
        out.push_back({{x, y, x + width, y + kFontSizes[slot]}, what.str()});
      } else if (std::strcmp(c.name, "DrawImage") == 0) {
        if (c.handle == g_imageTable[img::kRecordBackground]) continue;
        int w = 0, h = 0;
        EXPECT_EQ(GetImageSize(c.handle, &w, &h), 0);
        what << "picture " << (std::find(g_imageTable.handles, g_imageTable.handles + ImageTable::kCount,
                                          c.handle) -
                               g_imageTable.handles)
             << " at " << x << ", " << y;
        out.push_back({{x, y, x + w, y + h}, what.str()});
      } else if (std::strcmp(c.name, "DrawRectangle") == 0) {
        if (x <= 0 && y <= 0 && c.ints[2] >= kScreenWidth && c.ints[3] >= kScreenHeight) continue;
        what << "rectangle at " << x << ", " << y;
        out.push_back({{x, y, c.ints[2], c.ints[3]}, what.str()});
      } else if (std::strncmp(c.name, "Draw", 4) == 0) {
        ADD_FAILURE() << c.name << ": a drawing this test does not measure";
      }
    }
    return out;
  }

  // Fails for each thing drawn within kClearance of a frame line.
  void ExpectClearOf(const std::vector<Box>& lines, const std::vector<Drawn>& drawn, const std::string& screen) {
    ASSERT_FALSE(drawn.empty()) << screen << " drew nothing";
    for (const Drawn& d : drawn) {
      const Box near{d.box.x1 - kClearance, d.box.y1 - kClearance, d.box.x2 + kClearance, d.box.y2 + kClearance};
      for (const Box& line : lines) {
        if (near.Meets(line)) {
          ADD_FAILURE() << screen << ": the " << d.what << ", " << d.box << ", touches the frame's line " << line;
          break;
        }
      }
    }
    Keep(screen);
  }

  // With QM_PICTURE_DIR set, the screen as drawn goes there as a PNG, to be looked at.
  void Keep(const std::string& screen) {
    const char* folder = std::getenv("QM_PICTURE_DIR");
    if (!folder || !*folder) return;
    std::vector<std::uint32_t> px;
    if (!KitReadPixels(target_, 0, 0, kScreenWidth, kScreenHeight, &px)) return;
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t p : px) {
      for (int shift : {16, 8, 0}) rgba.push_back(static_cast<std::uint8_t>(p >> shift));
      rgba.push_back(255);
    }
    std::string name = screen;
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    qmtest::WriteFile(fs::path(folder) / (name + ".png"), qmtest::EncodePng(kScreenWidth, kScreenHeight, rgba));
  }
};

// A name of eight glyphs, a two-part score and every stage: the widest row.
void FillScores() {
  const auto fill = [](auto& table, std::uint32_t firstGlyph) {
    for (auto& character : table)
      for (auto& difficulty : character)
        for (ScoreEntry& e : difficulty) {
          for (int j = 0; j < 8; ++j) e.name[j] = firstGlyph + static_cast<std::uint32_t>(j);
          e.scoreHigh = 99;
          e.scoreLow = 99999999;
        }
  };
  fill(g_scoreData.ranking, 1);
  fill(g_scoreData.practice, 30);
}

TEST_F(ScreenFrameTest, RecordViewerDrawsClearOfTheFrame) {
  const std::vector<Box> lines = FrameLines();
  ASSERT_FALSE(lines.empty()) << "no frame found in the background";
  FillScores();
  auto show = [&](Scene_Record& scene, const std::string& screen) {
    scene.frameNumber = 30;  // the fade-in over
    ExpectClearOf(lines, DrawnOver([&] { scene.Draw(); }), screen);
  };
  {
    Scene_Record scene;
    show(scene, "record menu");
  }
  for (int page : {Scene_Record::kPageScores, Scene_Record::kPagePractice}) {
    for (int character = 0; character < ScoreData::kCharacters; ++character) {
      for (int difficulty = 0; difficulty < ScoreData::kDifficulties; ++difficulty) {
        Scene_Record scene;
        scene.page = page;
        scene.characterCursor.cursor = character;
        scene.difficultyCursor.cursor = difficulty;
        show(scene, "record page " + std::to_string(page) + " character " + std::to_string(character) +
                        " difficulty " + std::to_string(difficulty));
      }
    }
  }
  // Every card's names with full counters, then the placeholders.
  for (int met : {999, 0}) {
    for (std::uint32_t i = 0; i < SpellData::kCount; ++i) {
      g_spellData.attempts[i] = static_cast<std::uint32_t>(met);
      g_spellData.captures[i] = static_cast<std::uint32_t>(met) * (i % 2);
    }
    for (int card = 0; card <= Scene_Record::kLastCard; ++card) {
      Scene_Record scene;
      scene.page = Scene_Record::kPageSpells;
      scene.cardIndex = card;
      show(scene, "record spell cards card " + std::to_string(card) + (met ? "" : " unmet"));
    }
  }
}

TEST_F(ScreenFrameTest, ReplayScreensDrawClearOfTheFrame) {
  const std::vector<Box> lines = FrameLines();
  ASSERT_FALSE(lines.empty()) << "no frame found in the background";
  // Valid story replays that cleared the game with two-part scores, one
  // damaged slot (its notice) and one empty slot.
  ReplayInfo valid;
  valid.status = kReplayValid;
  valid.date = 20261231;
  valid.stage = 4;
  for (int j = 0; j < 8; ++j) valid.name[j] = static_cast<std::uint16_t>(1 + j);
  for (int k = 0; k < 4; ++k) {
    valid.scoreHigh[k] = 99;
    valid.scoreLow[k] = 99999999;
  }
  auto prepare = [&](Scene_Replay& scene, bool listMode, int state) {
    for (ReplayInfo& e : scene.entries) e = valid;
    scene.entries[kReplaySlots - 2].status = kReplayInvalid;
    scene.entries[kReplaySlots - 1] = ReplayInfo{};
    scene.record = valid;
    scene.listMode = listMode ? 1 : 0;
    scene.state = state;
    scene.stateFrames = 60;
    scene.frameNumber = 30;  // the fade-in over, the name entry's cursor shown
    scene.nameEntry.count = NameEntry::kMaxGlyphs - 1;  // seven glyphs and the cursor
    for (int j = 0; j < scene.nameEntry.count; ++j) scene.nameEntry.glyphs[j] = 1 + j;
  };
  const struct {
    bool listMode;
    int state;
  } screens[] = {{true, Scene_Replay::kSlotList},          {true, Scene_Replay::kStageChoice},
                 {true, Scene_Replay::kNoReplays},         {false, Scene_Replay::kSaveQuestion},
                 {false, Scene_Replay::kSlotList},         {false, Scene_Replay::kNameEntry},
                 {false, Scene_Replay::kOverwriteQuestion}, {false, Scene_Replay::kError}};
  for (const auto& s : screens) {
    Scene_Replay scene;
    prepare(scene, s.listMode, s.state);
    ExpectClearOf(lines, DrawnOver([&] { scene.Draw(); }),
                  std::string("replay ") + (s.listMode ? "list" : "save") + " state " + std::to_string(s.state));
  }
}

}  // namespace
