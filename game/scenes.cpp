#include "game/scenes.h"

#include "frame/scene_base.h"
#include "menus/scene_ending.h"
#include "menus/scene_record.h"
#include "menus/scene_result.h"
#include "menus/scene_title.h"

void RegisterScenes() {
  RegisterScene<Scene_Title>(kSceneTitle);
  RegisterScene<Scene_Record>(kSceneRecord);
  RegisterScene<Scene_Result>(kSceneResult);
  RegisterScene<Scene_Ending>(kSceneEnding);
}
