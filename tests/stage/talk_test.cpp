/*
 * Tests Talk, the dialogue block. Its file holds text lines, then a line "end", then integer codes
 * up to a 999. Start begins a conversation at the code after the last one used, Update advances it
 * one frame from held and pressed input bits, and Draw issues the box and text calls. TalkTest
 * loads each file into a new Talk and counts frames between codes. TalkDrawTest loads into a
 * stage's talk and inspects the recorded draw calls for blend modes, alpha, positions and packed
 * colours.
 */
#include "stage/talk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/test_env.h"
#include "platform/kit.h"
#include "stage/input_log.h"
#include "play_fixture/play_fixture.h"

namespace {

using qmtest::TempDirTest;
using qmtest::WriteFile;

class TalkTest : public TempDirTest {
 protected:
  // Loads `text` as a dialogue file into a fresh block.
  Talk& Load(const std::string& text) {
    // StoryPath(1, 0) names story11.dat, as StoryPath(3, 1) naming story32.dat shows below.
    WriteFile(dir_ / "dat" / "story11.dat", text);
    // A new block on each load keeps state from an earlier load out of the next test step.
    talk_ = std::make_unique<Talk>();
    EXPECT_TRUE(talk_->Load(StoryPath(1, 0)));
    return *talk_;
  }
  // Frames until the current code changes (the frame that changes it counted).
  int FramesUntilNextCode(std::uint8_t held = 0, std::uint8_t pressedFirst = 0) {
    // The pressed bits are given only on the first frame. The count also ends when the
    // conversation stops. It returns -1 if the code is still the same after 999 frames.
    const int index = talk_->codeIndex;
    for (int frame = 1; frame < 1000; ++frame) {
      talk_->Update(held, frame == 1 ? pressedFirst : 0);
      if (talk_->codeIndex != index || !talk_->active) return frame;
    }
    return -1;
  }
  std::unique_ptr<Talk> talk_;
};

TEST_F(TalkTest, CodesTimeTheConversation) {
  // After "end" the codes are 2 (box in), 10 and 11 (lines), another 10 and 1 (end), closed by
  // 999.
  Talk& t = Load("one\ntwo\nend\n2\n10\n11\n10\n1\n999\n");
  t.Start(false);
  // The first Update moves onto the first code.
  t.Update(0, 0);
  EXPECT_EQ(t.CodeAt(t.codeIndex), talk_code::kBoxIn);
  EXPECT_EQ(t.box, 1);
  // The ex-shot button does not hurry the box in.
  EXPECT_EQ(FramesUntilNextCode(log_bit::kExShot), 41);
  EXPECT_EQ(t.shown[0], 1);
  EXPECT_EQ(t.newLine, 1);
  t.Update(0, 0);
  EXPECT_EQ(t.newLine, 0) << "the new-line flag lasts one frame";
  EXPECT_EQ(FramesUntilNextCode(), 180);  // 181 frames on screen, the first included
  EXPECT_EQ(t.shown[0], 2);
  EXPECT_EQ(t.speakerFlags[0], 0);
  // Shot pressed: the next frame moves on.
  EXPECT_EQ(FramesUntilNextCode(0, log_bit::kShot), 2);
  EXPECT_EQ(t.shown[0], 3);  // "end" is a line like any other
  EXPECT_STREQ(t.LineText(3), "end");
  // Ex-shot held: the 5th frame moves on.
  EXPECT_EQ(FramesUntilNextCode(log_bit::kExShot), 5);
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(t.box, 0);
}

TEST_F(TalkTest, FastTalkRunsAtDoubleSpeedAndIgnoresTheKeys) {
  // Fast talk takes 91 frames for a line, against 181 at normal speed, and holding ex-shot while
  // pressing shot does not shorten it.
  Talk& t = Load("a\nend\n10\n1\n999\n");
  t.Start(true);
  t.Update(0, 0);
  ASSERT_EQ(t.CodeAt(t.codeIndex), talk_code::kLineA);
  EXPECT_EQ(FramesUntilNextCode(log_bit::kExShot, log_bit::kShot), 91);
}

TEST_F(TalkTest, ConversationsShareOneCodeList) {
  Talk& t = Load("a\nb\nend\n2\n10\n5\n10\n1\n999\n");
  t.Start(false);
  while (t.active) t.Update(0, 0);
  EXPECT_EQ(t.box, 1) << "code 5 leaves the box up";
  EXPECT_EQ(t.CodeAt(t.codeIndex), talk_code::kEndKeepBox);

  t.Start(false);
  t.Update(0, 0);
  EXPECT_EQ(t.CodeAt(t.codeIndex), talk_code::kLineA);
  EXPECT_EQ(t.shown[0], 2);
  while (t.active) t.Update(0, 0);
  EXPECT_EQ(t.box, 0);

  // Past the last code every start ends at once, and the index stays on the list.
  t.Start(false);
  t.Update(0, 0);
  t.Start(false);
  t.Update(0, 0);
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(t.codeIndex, t.codeCount - 1);
}

TEST_F(TalkTest, MalformedFilesStayWithinTheBlock) {
  // No "end": every line is text, there are no codes.
  {
    // With no "end" line every line is text, so "10" is the third line of text and codeCount stays
    // 0. A start then ends at once and codeIndex stays at -1.
    Talk& t = Load("a\nb\n10\n");
    EXPECT_EQ(t.codeCount, 0);
    EXPECT_STREQ(t.LineText(3), "10");
    t.Start(false);
    t.Update(0, 0);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.codeIndex, -1);
  }
  // Too many lines: 299 are kept, the codes after "end" are still found.
  {
    std::string text;
    for (int i = 1; i <= 320; ++i) text += "line" + std::to_string(i) + "\n";
    Talk& t = Load(text + "end\n13\n999\n");
    EXPECT_STREQ(t.LineText(299), "line299");
    EXPECT_STREQ(t.LineText(300), "");
    EXPECT_EQ(t.codeCount, 2);
    EXPECT_EQ(t.codes[0], talk_code::kTwoLinesB);
  }
  // Too many codes and no 999: 500 are kept.
  {
    std::string text = "end\n";
    // Six hundred codes with no 999 are cut to kMaxCodes.
    for (int i = 0; i < 600; ++i) text += "4\n";
    Talk& t = Load(text);
    EXPECT_EQ(t.codeCount, Talk::kMaxCodes);
  }
  // Long lines are cut to 47 bytes without halving a character; CR LF goes.
  {
    // The two-byte character would start at byte 47 and run past the 47-byte limit, so it is
    // dropped whole and the line keeps its 46 x's. CR is stripped and the leading space before 10
    // is skipped.
    std::string line(46, 'x');
    line += qmtest::Cp932("あ");  // a two-byte character across byte 47
    line += "tail";
    Talk& t = Load(line + "\r\nab\r\nend\r\n 10\r\n");
    EXPECT_EQ(std::strlen(t.LineText(1)), 46u);
    EXPECT_STREQ(t.LineText(2), "ab");
    EXPECT_STREQ(t.LineText(3), "end");
    EXPECT_EQ(t.codes[0], talk_code::kLineA);
  }
}

TEST_F(TalkTest, CodesReadLikeIntegers) {
  // Leading spaces and a plus sign are accepted and trailing letters are ignored. Non-numeric and
  // empty lines read as 0, and values out of range clamp to the int32 limits. Reading stops after
  // 999, so the 5 is not stored.
  Talk& t = Load("end\n  +12abc\n-3\nx\n\n99999999999\n-99999999999\n999\n5\n");
  const std::int32_t expected[] = {12, -3, 0, 0, 2147483647, -2147483647 - 1, 999};
  ASSERT_EQ(t.codeCount, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.codes[i], expected[i]) << i;
}

TEST_F(TalkTest, LineNumbersPastTheLastSlotAreEmpty) {
  // 150 two-line codes run the line number past the 299 slots.
  std::string text = "a\nend\n";
  for (int i = 0; i < 151; ++i) text += "12\n";
  Talk& t = Load(text + "999\n");
  t.Start(true);
  for (int i = 0; i < 151; ++i) {
    // Forcing the timer to 0 makes each Update move straight on to the next code.
    t.timer = 0;
    t.Update(0, 0);
  }
  EXPECT_EQ(t.shown[0], 301);
  EXPECT_STREQ(t.LineText(t.shown[0]), "");
  EXPECT_STREQ(t.LineText(t.shown[1]), "");
  EXPECT_STREQ(t.LineText(-5), "");
}

TEST_F(TalkTest, NamesAreCutOnACharacterBoundary) {
  Talk t;
  // After 29 bytes the two-byte character does not fit, so it is dropped rather than split. The
  // four bytes of kiss fit in full.
  std::string name(29, 'n');
  name += qmtest::Cp932("あ");
  t.SetNameB(name.c_str());
  EXPECT_EQ(std::strlen(t.nameB), 29u);
  const std::string kiss = qmtest::Cp932("キス");
  t.SetNameA(kiss.c_str());
  EXPECT_STREQ(t.nameA, kiss.c_str());
}

TEST_F(TalkTest, MissingFileFails) {
  Talk t;
  EXPECT_FALSE(t.Load(StoryPath(3, 1)));
  // The path is relative with backslashes. Its digits are the stage number followed by the
  // conversation index plus one.
  EXPECT_EQ(StoryPath(3, 1), "dat\\story32.dat");
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

class TalkDrawTest : public playtest::PlayTest {
 protected:
  // The names are set so that Draw has a name to show for each speaker.
  Talk& Prepare(const std::string& text) {
    Scene_Stage& s = MakeStage();
    WriteFile(dir_ / "dat" / "story11.dat", text);
    EXPECT_TRUE(s.talk.Load(StoryPath(1, 0)));
    s.talk.SetNameA("A");
    s.talk.SetNameB("B");
    return s.talk;
  }
  // Advances to the next code, then leaves `timer` frames of it.
  void NextCode(Talk& t, int timer) {
    // Updating from timer 0 moves onto the next code. Setting the timer afterwards picks a point
    // inside that code, with the timer counting down from the code's length.
    t.timer = 0;
    t.Update(0, 0);
    t.timer = timer;
  }
  std::vector<KitCall> DrawCalls(const Talk& t) {
    calls_.Clear();
    calls_.Start();
    t.Draw();
    calls_.Stop();
    return calls_.All();
  }
  // Returns the SetBlendMode arguments in force at the first text draw, or {-1, -1} if no text is
  // drawn.
  static std::pair<int, int> BlendBeforeText(const std::vector<KitCall>& calls) {
    std::pair<int, int> blend{-1, -1};
    for (const KitCall& c : calls) {
      if (std::string_view(c.name) == "SetBlendMode") blend = {c.ints[0], c.ints[1]};
      if (std::string_view(c.name) == "DrawTextWithFont") return blend;
    }
    return {-1, -1};
  }
  // Returns the alpha of the last SetBlendMode before the box rectangle, or 0 if no rectangle is
  // drawn.
  static int BoxAlpha(const std::vector<KitCall>& calls) {
    int alpha = 0;
    for (const KitCall& c : calls) {
      if (std::string_view(c.name) == "SetBlendMode") alpha = c.ints[1];
      if (std::string_view(c.name) == "DrawRectangle") return alpha;
    }
    return 0;  // no box
  }
};

TEST_F(TalkDrawTest, BoxFadesWithItsCodes) {
  // The codes are 2 (box in), 4 (pause) and 3 (box out). Box-in alpha rises as the timer falls: 0
  // at 40 and 30 at 30. The pause holds the box at 120. Box out gives 48 at timer 4.
  Talk& t = Prepare("end\n2\n4\n3\n999\n");
  t.Start(false);
  NextCode(t, 40);
  EXPECT_EQ(BoxAlpha(DrawCalls(t)), 0);
  t.timer = 30;
  EXPECT_EQ(BoxAlpha(DrawCalls(t)), 30);
  NextCode(t, 60);  // a pause keeps the box up
  EXPECT_EQ(BoxAlpha(DrawCalls(t)), 120);
  NextCode(t, 4);
  EXPECT_EQ(BoxAlpha(DrawCalls(t)), 48);
  const auto calls = DrawCalls(t);
  const auto rects = std::count_if(calls.begin(), calls.end(),
                                   [](const KitCall& c) { return std::string_view(c.name) == "DrawRectangle"; });
  EXPECT_EQ(rects, 1);
  // Draw ends by restoring blend mode 0 at alpha 255, so later drawing is not left faded.
  EXPECT_EQ(calls.back().name, std::string("SetBlendMode"));
  EXPECT_EQ(calls.back().ints[0], 0);
  EXPECT_EQ(calls.back().ints[1], 255);
}

TEST_F(TalkDrawTest, OneSpeakersTextsStaySolidBetweenThem) {
  // A, A, B: the first A fades in and stays solid into the second; the second
  // fades out toward B. The last code's neighbour lies past the list.
  Talk& t = Prepare("a1\na2\nb1\nend\n10\n10\n11\n");
  t.Start(false);
  struct Step {
    int timer;
    std::pair<int, int> blend;
  };
  // Each pair is the blend mode and alpha in force for the line's text at that timer, counted down
  // from 180.
  const Step first[] = {{175, {1, 125}}, {100, {1, 255}}, {80, {0, 255}}};
  const Step second[] = {{175, {0, 255}}, {80, {1, 255}}, {5, {1, 125}}};
  const Step third[] = {{175, {1, 125}}, {80, {1, 255}}};
  const Step* steps[] = {first, second, third};
  const int counts[] = {3, 3, 2};
  for (int code = 0; code < 3; ++code) {
    NextCode(t, 180);
    for (int i = 0; i < counts[code]; ++i) {
      t.timer = steps[code][i].timer;
      EXPECT_EQ(BlendBeforeText(DrawCalls(t)), steps[code][i].blend) << "code " << code << " timer " << t.timer;
    }
  }
}

TEST_F(TalkDrawTest, NameAndLinesInTheSpeakersColours) {
  Talk& t = Prepare("a1\nb1\nb2\nend\n10\n13\n");
  t.Start(false);
  NextCode(t, 100);
  auto calls = DrawCalls(t);
  std::vector<KitCall> drawn;
  for (const KitCall& c : calls)
    if (std::string_view(c.name) == "DrawTextWithFont") drawn.push_back(c);
  // The first line gives four text draws. Index 0 is name A in font 2, and index 2 is line a1 in
  // font 4 with two packed colours.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].text, "A");
  EXPECT_EQ(drawn[0].handle, playtest::FontHandle(2));
  EXPECT_EQ((std::array<int, 3>{drawn[0].ints[0], drawn[0].ints[1], drawn[0].ints[2]}),
            (std::array<int, 3>{27, 353, static_cast<int>(PackColour(96, 96, 96))}));
  EXPECT_EQ(drawn[1].ints[2], static_cast<int>(PackColour(255, 231, 231)));
  EXPECT_EQ(drawn[2].text, "a1");
  EXPECT_EQ(drawn[2].handle, playtest::FontHandle(4));
  EXPECT_EQ((std::array<int, 4>{drawn[2].ints[0], drawn[2].ints[1], drawn[2].ints[2], drawn[2].ints[3]}),
            (std::array<int, 4>{26, 387, static_cast<int>(PackColour(16, 16, 16)),
                                static_cast<int>(PackColour(32, 32, 32))}));
  EXPECT_EQ((std::array<int, 3>{drawn[3].ints[0], drawn[3].ints[1], drawn[3].ints[2]}),
            (std::array<int, 3>{23, 384, static_cast<int>(PackColour(255, 224, 224))}));

  // Code 13 adds B's two lines, so six text draws. The second line, b2, is drawn 25 pixels below
  // the first line's y of 387.
  NextCode(t, 100);
  drawn.clear();
  for (const KitCall& c : DrawCalls(t))
    if (std::string_view(c.name) == "DrawTextWithFont") drawn.push_back(c);
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[1].text, "B");
  EXPECT_EQ(drawn[1].ints[2], static_cast<int>(PackColour(231, 231, 255)));
  EXPECT_EQ(drawn[4].text, "b2");
  EXPECT_EQ(drawn[5].ints[1], 412);
  EXPECT_EQ(drawn[5].ints[2], static_cast<int>(PackColour(224, 224, 255)));
}

}  // namespace
