#include "stage/scene_stage.h"

Scene_Stage::Scene_Stage() {
  menuCursor.Setup(3, true, 0);
  confirmCursor.Setup(2, true, 0);
}

Scene_Stage::~Scene_Stage() { ReleaseStageObjects(); }

TaskPool*& Scene_Stage::Pool(PoolId id) {
  switch (id) {
    case PoolId::MyShip: return myShipPool;
    case PoolId::MyShot: return myShotPool;
    case PoolId::MyBomb: return myBombPool;
    case PoolId::Enemy: return enemyPool;
    case PoolId::EShot: return eshotPool;
    case PoolId::Laser: return laserPool;
    case PoolId::StageLoader: return stageLoaderPool;
    case PoolId::Information: return informationPool;
    case PoolId::Particle: return particlePool;
    case PoolId::Item: return itemPool;
    case PoolId::BackObject: return backObjectPool;
    case PoolId::BackParticle: return backParticlePool;
    case PoolId::Boss: return bossPool;
    case PoolId::HitBox: return hitBoxPool;
  }
  return hitBoxPool;
}

bool Scene_Stage::Initialize(bool frameSkip) { return Scene_Base::Initialize(frameSkip); }
bool Scene_Stage::Finalize() {
  ReleaseStageObjects();
  finalized = 1;
  return true;
}
int Scene_Stage::Update() { return 0; }
void Scene_Stage::Draw() {}
void Scene_Stage::ResetStageState() {}
void Scene_Stage::BeginStageRecord() {}
void Scene_Stage::CreatePools() {}
bool Scene_Stage::LoadStageData() { return true; }
void Scene_Stage::OnPlayerOutOfLives() {}
void Scene_Stage::BeginStageTally() {}
void Scene_Stage::UpdateTally() {}
void Scene_Stage::UpdateInformation() {}
void Scene_Stage::DrawExGauge() {}
void Scene_Stage::DrawLasers() {}
void Scene_Stage::DrawLaserGlow() {}
void Scene_Stage::ReleaseStageObjects() {}
int Scene_Stage::UpdateMenu() { return 0; }
void Scene_Stage::DrawHud() {}
void Scene_Stage::DrawPlayfield() {}
void Scene_Stage::DrawMenuPage() {}
