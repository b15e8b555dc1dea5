// The global records of the game frame, prepared in a fixed order before main:
//   1 image table, 2 sound table, 3 font table, 4 configuration: their
//     defaults are constant (constinit in their own files), so they hold them
//     before any dynamic initialiser runs;
//   5 game status: reset here, all but its files: start-up's own reset
//     deletes the stage files an earlier run left, once the run holds the
//     game folder and can first clean what a killed save left beside them;
//   6 spell data, 7 score data: constant defaults too; 6 is reset again here
//     after 5 to keep the order explicit.
// No destructor of these records does anything at exit.
#include "frame/config.h"
#include "frame/game_status.h"
#include "frame/resources.h"
#include "frame/score_data.h"
#include "frame/sound_table.h"
#include "frame/spell_data.h"

GameStatus g_gameStatus;

namespace {

struct StaticInit {
  StaticInit() {
    g_gameStatus.ResetRecord(true);
    g_spellData.Reset();
  }
};
StaticInit g_staticInit;

}  // namespace
