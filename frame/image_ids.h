// Indices of the image table by name. A run of pictures is named by its first
// index and its count (kXxxFirst, kXxxCount); picture n of the run is
// kXxxFirst + n. Plain constants with no kit dependency, so the data builder
// paints the same cells the game draws. frame/image_cells.h checks every run
// against the cutting table.
#pragma once

namespace img {
enum : int {
  kCount = 598,

  // The six sheets ("dat\imagedata1.dat" is sheet 1 at index 0).
  kSheetFirst = 0,
  kSheetCount = 6,
  // Everything after them up to kFileFirst is cut from a sheet.
  kCellFirst = 6,
  kCellLast = 594,
  // Pictures loaded from their own files.
  kFileFirst = 595,
  kFileCount = 3,
  kParticles = 595,    // billboard texture
  kFlowerBack = 596,   // backdrops of background set 2
  kFlowerBack2 = 597,

  // Full-screen pictures, 640 x 480.
  kTitleBackground = 6,
  kPlayScreen = 7,          // frame of the play screen
  kRecordBackground = 8,    // replay list and play records
  kResultBackground = 9,
  kEndingBackground = 10,

  // Title and ending.
  kTitleLetterFirst = 11,
  kTitleLetterCount = 5,
  kSubtitle = 16,
  // Menu texts, two cells a row (normal, selected); row 1 belongs to no item.
  kTitleMenuFirst = 17,
  kTitleMenuCount = 12,
  kTitleQuitFirst = 29,  // normal, selected
  kTitleQuitCount = 2,
  // Difficulties 0..4, normal and selected.
  kDifficultyFirst = 31,
  kDifficultySelectedFirst = 36,
  kDifficultyCount = 5,
  // Character c's labels.
  kCharacterSmallFirst = 41,
  kCharacterLargeFirst = 43,
  kSelectionBar = 45,  // drawn stretched
  // Character c: normal portrait at 2·c, selected at 2·c + 1.
  kPortraitFirst = 46,
  kPortraitCount = 4,

  // Stage titles s = 0..2 (notices): picture, band and caption.
  kStageTitleFirst = 50,
  kStageBandFirst = 53,
  kStageCaptionFirst = 56,
  kStageTitleCount = 3,

  // Stage-end board rows.
  kTallyRowFirst = 59,
  kTallyRowCount = 22,
  kTallyLives = 59,
  kTallyBombs = 60,
  kTallySum = 61,
  kTallyStage = 62,
  kTallyStageBonus = 63,
  kTallyAwardFirst = 64,  // + award bit
  kTallyAwardCount = 17,

  // Play screen and small labels.
  kPlayLabelFirst = 81,  // the difficulty label at + difficulty
  kPlayLabelCount = 6,
  kExGaugeLabel = 87,
  kCaptureLabel = 88,
  kAttemptLabel = 89,
  kExFullLabel = 90,
  kAttackStar = 91,
  // Result ranks: rank r (1..15) at kRankFirst + r - 1.
  kRankFirst = 92,
  kRankCount = 15,

  // Stage-end and notice captions.
  kCaptionFirst = 107,
  kCaptionCount = 7,
  kTallyHeader = 107,
  kTallyHeaderLast = 108,  // after the last stage
  kFullPowerCaption = 109,
  kExtendCaption = 110,

  // Boss status labels; the name plates come first.
  kBossLabelFirst = 114,
  kBossLabelCount = 8,
  kEndingPicture = 122,

  // Player.
  kShipFirst = 123,
  kShipCount = 18,
  kShotFirst = 141,  // shots, bomb and effect pictures, 32 x 32
  kShotCount = 12,
  kBombFirst = 153,  // 64 x 64
  kBombCount = 5,
  kBombTallFirst = 158,  // 64 x 128
  kBombTallCount = 2,

  // Enemy bullets. Grid G: cell n at kEShotFirst + n.
  kEShotFirst = 160,
  kEShotCount = 48,
  kEShotSmallFirst = 208,  // 24 x 24
  kEShotSmallCount = 16,
  kEShotLargeFirst = 224,  // 64 x 64, also effects
  kEShotLargeCount = 12,
  kEShotGlowFirst = 236,  // 64 x 64
  kEShotGlowCount = 4,
  kEShotTallFirst = 240,  // 24 x 48, the same cell three times
  kEShotTallCount = 3,
  kEShotSecondFirst = 243,  // 32 x 32, second set
  kEShotSecondCount = 9,
  kEShotRing = 251,  // the slow-field ring, last of the second set

  kLaserFirst = 252,  // 16 x 128 strips
  kLaserCount = 10,

  // Enemies.
  kSmallEnemyFirst = 262,
  kSmallEnemyCount = 16,
  kArcherFirst = 278,
  kArcherCount = 4,
  kFlowerFirst = 282,  // 32 x 48
  kFlowerCount = 2,
  kFlowerSmallFirst = 284,  // 32 x 32, also effects
  kFlowerSmallCount = 2,
  kFlowerLargeFirst = 286,  // 64 x 64, also effects
  kFlowerLargeCount = 2,
  kCarrierFirst = 288,  // item-carrying enemies
  kCarrierCount = 12,
  kBookFirst = 300,
  kBookCount = 6,
  kBirdFirst = 306,
  kBirdCount = 4,
  kGhostFirst = 310,
  kGhostCount = 4,
  kExploder = 314,
  kGargoyleFirst = 315,
  kGargoyleCount = 3,

  // Items: frame f of item kind k at kItemFirst + 4·k + f.
  kItemFirst = 318,
  kItemCount = 16,
  // Small signs and icons, 16 x 16.
  kIconFirst = 334,
  kIconCount = 12,
  kCharacterIconFirst = 342,  // + character
  kLifeIcon = 344,
  kBombIcon = 345,

  // Number and name drawing.
  kDigitFirst = 346,  // 16 x 16, digit d at + d
  kSmallDigitFirst = 356,  // 10 x 12
  kDigitCount = 10,
  kGlyphFirst = 366,  // the name glyphs, code c at + c
  kGlyphCount = 56,
  kSmallGlyphFirst = 422,  // 10 x 12
  kSmallGlyphCount = 32,

  // Effects.
  kGlowFirst = 454,  // 48 x 48
  kGlowCount = 4,
  kStreakFirst = 458,  // 12 x 48
  kStreakCount = 4,
  kFlash = 462,  // 48 x 48
  kLargeEffectFirst = 463,  // 96 x 96
  kLargeEffectCount = 16,
  kSparkFirst = 479,  // 32 x 32
  kSparkCount = 16,

  // Bosses.
  kAttackTallFirst = 495,  // attack objects, 64 x 128
  kAttackTallCount = 2,
  kSpellBand = 497,
  kSpellCaptionFirst = 498,
  kSpellCaptionCount = 3,
  kDollFirst = 501,
  kDollCount = 12,
  kDollSmallFirst = 513,
  kDollSmallCount = 4,
  kSisterFirst = 517,
  kSisterCount = 42,
  kSisterSmallFirst = 559,
  kSisterSmallCount = 4,
  kAttackObjectFirst = 563,  // 64 x 64
  kAttackObjectCount = 3,
  kFinalBossFirst = 566,
  kFinalBossCount = 3,
  kFinalBossLarge = 569,
  kFinalBossHand = 570,
  kAuraFirst = 571,
  kAuraCount = 6,
  kSpellBackgroundFirst = 577,  // 380 x 750
  kSpellBackgroundCount = 6,
  // 380 x 500: the pulsing overlay, two turning overlays, the frame.
  kSpellOverlayFirst = 583,
  kSpellOverlayCount = 4,
  // Notice pictures, a pair per character; kNoticePictureFirst + 2·c is also
  // the result scene's picture of character c.
  kNoticePictureFirst = 587,
  kNoticePictureCount = 4,
  kCutInFirst = 591,  // boss cut-in portraits
  kCutInCount = 4,
};
static_assert(kCellLast + 1 == kFileFirst && kFileFirst + kFileCount == kCount);
}  // namespace img
