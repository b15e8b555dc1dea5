// The generated texts carry the bytes the code used before the list existed:
// each is written here as it reads and converted to code page 932 apart from
// the generator.
#include <gtest/gtest.h>

#include <string_view>

#include "common/test_env.h"
#include "texts.h"

namespace {

// One entry per generated text, pairing the generated bytes with bytes converted to code page 932
// by the test helper, so the list and the generator never share a conversion.
struct Case {
  // The text's identifier as written, used only to label a failing entry.
  const char* name;
  // A view over the generated array whose length comes from txt::Length, so the terminator is not
  // part of the comparison.
  std::string_view text;
  // The bytes qmtest::Cp932 makes from the UTF-8 literal.
  std::string expected;
};

// Stringizes Name for the label and uses the same identifier to reach txt::Name, so one name feeds
// both, and a name the generator lacks fails to compile.
#define QM_TEXT(Name, utf8) \
  Case { #Name, std::string_view(txt::Name, txt::Length(txt::Name)), qmtest::Cp932(utf8) }

// The comparison weighs both content and length, so a text that differs in one byte, or gains or
// loses a trailing byte, fails.
TEST(Texts, GeneratedBytesAreTheOnesTheCodeUsed) {
  // A new text needs one QM_TEXT line here, written as it reads in UTF-8, with any newline escapes
  // it carries.
  const Case cases[] = {
      // Formerly in frame/messages.h.
      QM_TEXT(WindowTitle, "Quellmoor ~The phantom called Vessa Brindlemoor~"),
      QM_TEXT(ErrorCaption, "エラー"),
      // Formerly in frame/config.cpp.
      QM_TEXT(StartOptionsCaption, "起動オプション"),
      QM_TEXT(FullScreenQuestion, "フルスクリーンで起動しますか？"),
      QM_TEXT(SettingsChangeNotice, "設定はオプションから変更できます。"),
      QM_TEXT(WindowModeFailed, "ウィンドウモードの変更に失敗しました。\n解像度や色数が対応していない可能性があります。"),
      // Formerly in frame/score_data.cpp.
      QM_TEXT(ScoreVersionMismatch, "存在するデータのバージョンが違います。\nデータを初期化します。"),
      // Formerly in frame/startup.cpp.
      QM_TEXT(ScoreLoadFailed, "スコアデータの読み込みに失敗しました。"),
      QM_TEXT(StartFailed, "ゲームの初期化に失敗しました。"),
      QM_TEXT(ImagesFailed, "画像の読み込みに失敗しました。"),
      QM_TEXT(SoundsFailed, "効果音の読み込みに失敗しました。"),
      QM_TEXT(ModelsFailed, "モデルの読み込みに失敗しました。"),
      QM_TEXT(FontsFailed, "フォントの読み込みに失敗しました。"),
      QM_TEXT(WarmUpText, "ダミー"),
      // Formerly in frame/resources.h.
      QM_TEXT(GothicFontName, "ＭＳ ゴシック"),
      // Formerly in frame/spell_data.cpp.
      QM_TEXT(UnnamedSpell, "名称未設定"),
      // Formerly in frame/scene_base.cpp.
      QM_TEXT(LogSceneInitialize, "シーンの初期化を実行します。\n"),
      QM_TEXT(LogSceneInitializeFailed, "シーンの初期化でエラーが発生しました。\n"),
      QM_TEXT(LogSceneRun, "シーンの内容を実行します。\n"),
      QM_TEXT(LogSceneRunFailed, "シーンの内部でエラーが発生しました。\n"),
      QM_TEXT(LogSceneFinalize, "シーンの終了処理を実行します。\n"),
      QM_TEXT(LogSceneFinalizeFailed, "シーンの終了処理でエラーが発生しました。\n"),
      QM_TEXT(LogSceneCompleted, "シーンが正しく完了しました。\n"),
      QM_TEXT(LogAbort, "何らかのエラーが発生したため終了します。\n"),
      // Formerly in archive/file_access.cpp.
      QM_TEXT(LogTooManyFiles, "同時に開けるファイルの数が限界を超えました\n"),
      QM_TEXT(LogNoFileSlotMemory, "ファイルの情報を格納するメモリの確保に失敗しました\n"),
      QM_TEXT(LogNotInArchive, "ＤＸＡファイルの中に指定のファイルは見つかりませんでした\n"),
      // Formerly in menus/scene_title.cpp.
      QM_TEXT(LogTitleEntered, "タイトル画面へ遷移しました。\n"),
      QM_TEXT(LogTitleFinished, "タイトル画面を終了しました。\n"),
      QM_TEXT(HelpStory, "ストーリーモードを開始します。"),
      QM_TEXT(HelpPractice, "プラクティスモードを開始します。"),
      QM_TEXT(HelpReplay, "リプレイを見ます。"),
      QM_TEXT(HelpRecord, "プレイ記録を見ます。"),
      QM_TEXT(HelpOptions, "各種設定を変更します。"),
      QM_TEXT(HelpQuit, "ゲームを終了します。"),
      QM_TEXT(HelpDifficulty, "ゲームの難易度を選んでください。"),
      QM_TEXT(HelpCharacter, "キャラクターを選んでください。"),
      // Formerly in menus/title_options.cpp.
      QM_TEXT(LevelMute, "ミュート"),
      QM_TEXT(OptionDrawing, "描画処理"),
      QM_TEXT(OptionKeyConfig, "キーコンフィグ"),
      QM_TEXT(SaveSettings, "設定を保存"),
      QM_TEXT(SkipFrameSlowdown, "処理落ち"),
      QM_TEXT(SkipFrameDrop, "コマ落ち"),
      QM_TEXT(KeyBackWithoutSaving, "設定を保存しないで戻る"),
      QM_TEXT(KeyShot, "高速ショット(決定)"),
      QM_TEXT(KeySlow, "低速"),
      QM_TEXT(KeyBomb, "ボム(キャンセル)"),
      QM_TEXT(KeyExShot, "Exショット(会話スキップ)"),
      QM_TEXT(KeyPause, "一時停止"),
      QM_TEXT(KeySlowButtonMode, "低速ボタンの動作"),
      QM_TEXT(KeyExShotMode, "EXショットの方法"),
      QM_TEXT(ShotWithSlowOff, "低速のみ（原作と同じ）"),
      QM_TEXT(ShotWithSlowOn, "低速+ショット"),
      QM_TEXT(ExShotRepress, "ショットボタン再入力"),
      QM_TEXT(ExShotButton, "EXショットボタン"),
      QM_TEXT(ExShotEither, "どちらも有効"),
      QM_TEXT(ButtonA, "Aボタン(Zキー)"),
      QM_TEXT(ButtonB, "Bボタン(Xキー)"),
      QM_TEXT(ButtonC, "Cボタン(Cキー)"),
      QM_TEXT(ButtonX, "Xボタン(Aキー)"),
      QM_TEXT(ButtonY, "Yボタン(Sキー)"),
      QM_TEXT(ButtonZ, "Zボタン(Dキー)"),
      QM_TEXT(ButtonL, "Lボタン(Qキー)"),
      QM_TEXT(ButtonR, "Rボタン(Wキー)"),
      QM_TEXT(ButtonStart, "STARTボタン(Escキー)"),
      QM_TEXT(ButtonM, "Mボタン(Spaceキー)"),
      // Formerly in menus/scene_record.cpp.
      QM_TEXT(RecordArcade, "アーケードの記録を見る"),
      QM_TEXT(RecordPractice, "プラクティスの記録を見る"),
      QM_TEXT(RecordSpellCards, "スペルカードの記録を見る"),
      QM_TEXT(RecordBack, "戻る"),
      QM_TEXT(DifficultyEasy, "イージー"),
      QM_TEXT(DifficultySimple, "シンプル"),
      QM_TEXT(DifficultyNormal, "ノーマル"),
      QM_TEXT(DifficultyHard, "ハード"),
      QM_TEXT(DifficultyLunatic, "ルナティック"),
      QM_TEXT(CharacterDrenic, "ドレニック　ケストラ"),
      QM_TEXT(CharacterOrimar, "オリマー　サベル"),
      QM_TEXT(DifficultyLabel, "難易度："),
      QM_TEXT(CharacterLabel, "使用キャラ："),
      QM_TEXT(UnknownSpellCard, "？？？？？？？？？？？？"),
      QM_TEXT(RecordHelpChoose, "見たい記録を上下キーで選択してください。"),
      QM_TEXT(RecordHelpQuit, "キャンセルキーで終了します。"),
      QM_TEXT(RecordHelpScores, "上下キーで難易度、左右キーでキャラを変更します。"),
      QM_TEXT(RecordHelpSpells, "上下キーでスペルを変更します。"),
      QM_TEXT(RecordHelpBack, "キャンセルキーで戻ります。"),
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every wrong
  // text.
  for (const Case& c : cases) {
    // Attaches the text's name to any failure raised in this pass of the loop.
    SCOPED_TRACE(c.name);
    // A string_view and a std::string compare equal only when they hold the same bytes in the same
    // count.
    EXPECT_EQ(c.text, c.expected);
  }
}

#undef QM_TEXT

// Length counts the bytes before the terminating zero, which is what the views above rely on.
TEST(Texts, LengthLeavesOutTheTerminator) {
  // Checked at compile time, so Length must be usable in a constant expression; the caption is
  // three two-byte characters in code page 932, giving 6.
  static_assert(txt::Length(txt::ErrorCaption) == 6);
  // sizeof counts the whole array, terminator included: 6 + 1 = 7, so the array holds the text and
  // exactly one zero.
  static_assert(sizeof txt::ErrorCaption == 7);
  // The byte just past the counted length must be that terminator, so Length stopped at the first
  // zero.
  EXPECT_EQ(txt::ErrorCaption[txt::Length(txt::ErrorCaption)], '\0');
}

}  // namespace
