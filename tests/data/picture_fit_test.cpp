// The built pictures drawn as the game draws them, on the real GL path, and
// measured where they meet what is drawn over or under them: the bombs'
// additive art, the bomb caption's ground, the result picture's edges, the
// record background under its texts, the ending's closing words, the boss
// name plates and the digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "common/test_env.h"
#include "frame/geometry.h"
#include "frame/image_cells.h"
#include "frame/image_ids.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace fs = std::filesystem;

namespace {

struct Rect {
  int x1, y1, x2, y2;  // x2, y2 exclusive
};

class PictureFitTest : public qmtest::GlTargetTest {
 protected:
  PictureFitTest() {
    targetWidth_ = kScreenWidth;
    targetHeight_ = kScreenHeight;
  }

  void SetUp() override {
    qmtest::GlTargetTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(fs::path(QM_RUN_DIR) / "dat" / "imagedata1.dat"))
        << "the game data is not built in " << QM_RUN_DIR << " (build target gamedata)";
    fs::copy(fs::path(QM_RUN_DIR) / "dat", dir_ / "dat", fs::copy_options::recursive);
  }

  // The image-table picture `index`, cut from its sheet as start-up cuts it.
  int Cell(int index) {
    if (auto it = cells_.find(index); it != cells_.end()) return it->second;
    const auto& c = image_cells::CellOf(index);
    int& sheet = sheets_[c.sheet - 1];
    if (sheet <= 0) sheet = LoadImageFile(image_cells::kSheetFiles[c.sheet - 1], 0);
    EXPECT_GT(sheet, 0) << image_cells::kSheetFiles[c.sheet - 1];
    const int handle = CutSubImage(c.x, c.y, c.width, c.height, sheet);
    EXPECT_NE(handle, -1) << "cell " << index;
    return cells_[index] = handle;
  }

  void Fill(Rect r, int red, int green, int blue) {
    SetBlendMode(0, 255);
    DrawRectangle(r.x1, r.y1, r.x2, r.y2, PackColour(red, green, blue), 1);
  }

  // Luma (0..255) of every pixel of `r`, rows top first.
  std::vector<double> Luma(Rect r) {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(KitReadPixels(target_, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, &px));
    std::vector<double> out;
    out.reserve(px.size());
    for (std::uint32_t p : px)
      out.push_back(0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255));
    return out;
  }
  static double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  }
  static double ShareAtLeast(const std::vector<double>& v, double level) {
    return v.empty() ? 0
                     : static_cast<double>(std::count_if(v.begin(), v.end(), [&](double x) { return x >= level; })) /
                           static_cast<double>(v.size());
  }
  // The brightest mean of any 8 x 8 block inside `r`: a lit disc counts, a
  // single star does not.
  double BrightestBlock(Rect r) {
    const int w = r.x2 - r.x1;
    const std::vector<double> l = Luma(r);
    double best = 0;
    for (int y = 0; y + 8 <= r.y2 - r.y1; y += 2)
      for (int x = 0; x + 8 <= w; x += 2) {
        double sum = 0;
        for (int dy = 0; dy < 8; ++dy)
          for (int dx = 0; dx < 8; ++dx) sum += l[static_cast<std::size_t>((y + dy) * w + x + dx)];
        best = std::max(best, sum / 64);
      }
    return best;
  }

  // Kestra's bomb at full strength (ages 64 to 176), ship at (180, 400).
  void DrawKestraBomb() {
    const int sx = 185, sy = 405;
    SetBlendMode(2, 64);
    DrawRectangle(0, 0, 370, 460, PackColour(255, 255, 255), 1);
    SetBlendMode(2, 64);
    DrawImageRotated(sx - 30, sy - 250, 8.0, -0.0872664, Cell(img::kBombFirst + 1), 1, 0);
    DrawImageRotated(sx, sy - 250, 8.0, 0.0, Cell(img::kBombFirst + 2), 1, 0);
    DrawImageRotated(sx + 30, sy - 250, 8.0, 0.0872664, Cell(img::kBombFirst + 3), 1, 0);
    SetBlendMode(0, 255);
  }
  // The bomb notice of character c at age a: its picture's x, drawn.
  int DrawBombNotice(int c, int a) {
    const int x = a < 20 ? -110 - (20 - a) * (20 - a) : (10 * -110 + 4 * (a - 20)) / 10;
    const int alpha = std::max(0, std::min({10 * a, 191, 5 * (180 - a)}));
    SetBlendMode(1, alpha);
    DrawImage(x, 130, Cell(img::kNoticePictureFirst + 2 * c + 1), 1);
    SetBlendMode(2, alpha);
    DrawImage(x, 130, Cell(img::kNoticePictureFirst + 2 * c), 1);
    SetBlendMode(0, 255);
    return x;
  }

  void ExpectDigitsRead(int first, int w, int h, int edge, int minHeight, int minDiffer);

  int sheets_[img::kSheetCount] = {};
  std::map<int, int> cells_;
};

// The visible play field inside the field image.
constexpr Rect kField{5, 5, 365, 455};
constexpr int kGround = 40;  // a dark stage under the bomb

TEST_F(PictureFitTest, KestrasBombBrightensOnlyAColumnAboveTheShip) {
  Fill(kField, kGround, kGround, kGround);
  DrawKestraBomb();
  const std::vector<double> field = Luma(kField);
  // The wash alone adds 64 everywhere; the beams may add a glow over a
  // column, not turn the field white.
  EXPECT_LT(Mean(field) - kGround - 64, 24) << "mean brightness the beams add";
  EXPECT_LT(ShareAtLeast(field, 224), 0.08) << "share of the field gone near white";
  // Away from the beams the field keeps the wash's brightness only.
  EXPECT_LT(Mean(Luma({5, 5, 60, 455})) - kGround - 64, 4);
  EXPECT_LT(Mean(Luma({310, 5, 365, 455})) - kGround - 64, 4);
}

TEST_F(PictureFitTest, BombPortraitKeepsItsColoursOverTheBombsWash) {
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "Kestra" : "Sabel");
    Fill({0, 0, kScreenWidth, kScreenHeight}, 0, 0, 0);
    Fill(kField, kGround, kGround, kGround);
    DrawKestraBomb();  // the worst ground: Sabel's own bomb is darker
    const int x = DrawBombNotice(c, 64);
    const Rect picture{std::max(x, kField.x1), 130, std::min(x + 540, kField.x2), kField.y2};
    // Drawn 0.0171 and 0.0170, composited exactly 0.0172 and 0.0169: the renderer moves it 0.0002 at most.
    EXPECT_LT(ShareAtLeast(Luma(picture), 232), 0.018) << "share of the portrait gone white";
  }
}

TEST_F(PictureFitTest, BombCaptionLiesOnADarkBandOverTheExGauge) {
  for (int c = 0; c < 2; ++c) {
    for (int a : {20, 64, 120, 150}) {  // while strong; later caption and band fade together
      SCOPED_TRACE(testing::Message() << "character " << c << ", age " << a);
      Fill({0, 0, kScreenWidth, kScreenHeight}, 0, 0, 0);
      Fill(kField, kGround, kGround, kGround);
      // The ex gauge full, its label and ten pale segments.
      DrawImage(11, 435, Cell(img::kExGaugeLabel), 1);
      for (int i = 0; i < 10; ++i) DrawRectangle(61 + 4 * i, 435, 64 + 4 * i, 447, PackColour(255, 127, 127), 1);
      const int x = DrawBombNotice(c, a);
      // The caption (sixteen-pixel font, eleven wide characters) and its shadow.
      const Rect caption{std::max(-22 - x, 0), 426, -20 - x + 11 * 16, 446};
      EXPECT_LT(BrightestBlock(caption), 96) << "the caption's white needs a dark ground";
    }
  }
}

TEST_F(PictureFitTest, BombPortraitEndsAboveTheFieldsBottomEdge) {
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "Kestra" : "Sabel");
    Fill({0, 0, kScreenWidth, kScreenHeight}, 0, 0, 0);
    SetBlendMode(2, 255);
    DrawImage(-110, 130, Cell(img::kNoticePictureFirst + 2 * c), 1);
    SetBlendMode(0, 255);
    // Whatever lies below the field's edge is cut off, the name included.
    EXPECT_LT(Mean(Luma({0, kField.y2, 430, kScreenHeight})), 0.5);
  }
}

TEST_F(PictureFitTest, ResultPictureMeetsTheSkyWithoutASeam) {
  const struct {
    int picture, x;
  } pictures[] = {{img::kNoticePictureFirst, 120}, {img::kNoticePictureFirst + 2, 200}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.picture);
    SetBlendMode(0, 255);
    DrawImage(0, 0, Cell(img::kResultBackground), 0);
    DrawImage(p.x, 120, Cell(p.picture), 1);
    // Mean step across the picture's top edge against the step one row above.
    auto rowStep = [&](int y) {
      const std::vector<double> a = Luma({p.x, y - 1, kScreenWidth, y});
      const std::vector<double> b = Luma({p.x, y, kScreenWidth, y + 1});
      double sum = 0;
      for (std::size_t i = 0; i < a.size(); ++i) sum += b[i] - a[i];
      return sum / static_cast<double>(a.size());
    };
    EXPECT_LT(std::abs(rowStep(120) - rowStep(119)), 0.75) << "step at the top edge";
    auto columnStep = [&](int x) {
      const std::vector<double> a = Luma({x - 1, 120, x, kScreenHeight});
      const std::vector<double> b = Luma({x, 120, x + 1, kScreenHeight});
      double sum = 0;
      for (std::size_t i = 0; i < a.size(); ++i) sum += b[i] - a[i];
      return sum / static_cast<double>(a.size());
    };
    EXPECT_LT(std::abs(columnStep(p.x) - columnStep(p.x - 1)), 0.75) << "step at the left edge";
  }
}

TEST_F(PictureFitTest, RecordBackgroundStaysDarkUnderItsTexts) {
  SetBlendMode(0, 255);
  DrawImage(0, 0, Cell(img::kRecordBackground), 0);
  // Where the record pages and the replay list write: headings, the character
  // and difficulty lines, the fifteen rows, the spell-card page and the help
  // lines (inside the panel's rim).
  const Rect texts[] = {{130, 20, 510, 44}, {200, 40, 560, 80}, {100, 100, 540, 400},
                        {80, 80, 616, 320}, {140, 428, 500, 456}};
  for (const Rect& r : texts) {
    SCOPED_TRACE(testing::Message() << r.x1 << ", " << r.y1 << " - " << r.x2 << ", " << r.y2);
    EXPECT_LT(BrightestBlock(r), 40);
  }
}

TEST_F(PictureFitTest, ClosingWordsKeepAMarginInsideTheirCell) {
  Fill({0, 0, kScreenWidth, kScreenHeight}, 0, 0, 0);
  SetBlendMode(2, 255);
  DrawImage(320, 376, Cell(img::kEndingPicture), 1);
  SetBlendMode(0, 255);
  const Rect cell{320, 376, 640, 440};
  const std::vector<double> l = Luma(cell);
  int left = cell.x2, right = cell.x1 - 1;
  for (int y = 0; y < cell.y2 - cell.y1; ++y)
    for (int x = 0; x < cell.x2 - cell.x1; ++x)
      if (l[static_cast<std::size_t>(y * (cell.x2 - cell.x1) + x)] > 24) {
        left = std::min(left, cell.x1 + x);
        right = std::max(right, cell.x1 + x);
      }
  ASSERT_GT(right, left) << "the closing picture shows nothing";
  EXPECT_GE(left - cell.x1, 12) << "left margin";
  EXPECT_GE(cell.x2 - 1 - right, 12) << "right margin: the cell ends at the screen's edge";
}

TEST_F(PictureFitTest, BossNamePlatesReadOverABrightSprite) {
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(img::kBossLabelFirst + i);
    Fill({0, 0, 200, 80}, 255, 255, 255);
    DrawImage(10, 30, Cell(img::kBossLabelFirst + i), 1);
    const std::vector<double> plate = Luma({10, 30, 130, 44});
    // Light letters on a ground of their own, whatever lies under the plate.
    // Drawn 0.564 at the least, as composited exactly: the renderer moves no pixel across 96.
    EXPECT_GT(1.0 - ShareAtLeast(plate, 96), 0.56) << "share of the plate that is dark";
    EXPECT_GT(ShareAtLeast(plate, 200), 0.04) << "share that is lettering";
  }
}

// A set of digits drawn one to one on a dark ground, as every number is drawn
// at scale 1: each is lettering with its own shape, its loops open, inside its
// cell, clear of `edge` columns on either side so that digits set closer than
// a cell apart still do not touch.
void PictureFitTest::ExpectDigitsRead(int first, int w, int h, int edge, int minHeight, int minDiffer) {
  // Enclosed counters of the digits whose shape has them in any hand; a 4
  // may be open or closed.
  constexpr int kHoles[img::kDigitCount] = {1, 0, 0, 0, -1, 0, 1, 0, 2, 1};
  Fill({0, 0, kScreenWidth, kScreenHeight}, 12, 12, 28);
  std::vector<std::vector<bool>> inks;
  for (int d = 0; d < img::kDigitCount; ++d) {
    SCOPED_TRACE(testing::Message() << "digit " << d);
    const Rect cell{20 + 2 * w * d, 20, 20 + 2 * w * d + w, 20 + h};
    DrawImage(cell.x1, cell.y1, Cell(first + d), 1);
    const std::vector<double> l = Luma(cell);
    std::vector<bool> ink(l.size());
    for (std::size_t i = 0; i < l.size(); ++i) ink[i] = l[i] >= 96;
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y * w + x); };
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (ink[at(x, y)]) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          EXPECT_TRUE(x >= edge && x < w - edge) << "lettering in the cell's edge columns at " << x << ", " << y;
        }
    EXPECT_GE(bottom - top + 1, minHeight) << "height of the lettering in its " << h << "-pixel cell";
    // Counters: regions of ground that the ground outside the lettering does
    // not reach (4-connected ground).
    std::vector<int> region(l.size(), 0);
    int regions = 0, enclosed = 0;
    for (int y0 = 0; y0 < h; ++y0)
      for (int x0 = 0; x0 < w; ++x0) {
        if (ink[at(x0, y0)] || region[at(x0, y0)]) continue;
        ++regions;
        bool open = false;
        std::vector<std::pair<int, int>> todo{{x0, y0}};
        region[at(x0, y0)] = regions;
        while (!todo.empty()) {
          const auto [x, y] = todo.back();
          todo.pop_back();
          open = open || x == 0 || y == 0 || x == w - 1 || y == h - 1;
          const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
          for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            if (ink[at(n[0], n[1])] || region[at(n[0], n[1])]) continue;
            region[at(n[0], n[1])] = regions;
            todo.push_back({n[0], n[1]});
          }
        }
        if (!open) ++enclosed;
      }
    if (kHoles[d] >= 0) {
      EXPECT_EQ(enclosed, kHoles[d]) << "enclosed counters";
    }
    inks.push_back(ink);
  }
  // No two digits look alike.
  for (int a = 0; a < img::kDigitCount; ++a)
    for (int b = a + 1; b < img::kDigitCount && b < static_cast<int>(inks.size()); ++b) {
      int differ = 0;
      for (std::size_t i = 0; i < inks[a].size(); ++i) differ += inks[a][i] != inks[b][i];
      EXPECT_GE(differ, minDiffer) << "pixels that tell " << a << " from " << b;
    }
}

// The 10 x 12 digits of the spell-card counters, set 10 apart on the record
// pages.
TEST_F(PictureFitTest, SmallDigitsReadAtTheirSize) {
  ExpectDigitsRead(img::kSmallDigitFirst, 10, 12, 1, 9, 4);
}

// The 16 x 16 digits of the scores, the HUD, the replay list and the boss's
// seconds; the stage tally sets them 14 apart.
TEST_F(PictureFitTest, DigitsReadAtTheirSize) {
  ExpectDigitsRead(img::kDigitFirst, 16, 16, 2, 12, 8);
}

}  // namespace
