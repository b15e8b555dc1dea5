/*
 * Registers each menu scene type under its id with the scene loop, and the play scene through its
 * own call; main runs this before start-up.
 */
#include "game/scenes.h"

#include "frame/scene_base.h"
#include "menus/scene_ending.h"
#include "menus/scene_record.h"
#include "menus/scene_result.h"
#include "menus/scene_replay.h"
#include "menus/scene_title.h"
#include "stage/scene_stage.h"

void RegisterScenes() {
  RegisterScene<Scene_Title>(kSceneTitle);
  RegisterScene<Scene_Replay>(kSceneReplay);
  RegisterScene<Scene_Record>(kSceneRecord);
  RegisterScene<Scene_Result>(kSceneResult);
  RegisterScene<Scene_Ending>(kSceneEnding);
  RegisterStageScene<Scene_Stage>();
}
