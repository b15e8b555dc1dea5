/*
 * Drives the 3D background's camera, fog and track from a per-stage script and a table of six
 * sets. BuildCameraScript queues CameraLoader commands in commandPool; each frame UpdateCamera
 * moves the camera, loads the next group through NextCommands when the current one runs out, and
 * adds that group's per-frame deltas, while a wait parks it until the stage clears cameraWaiting.
 * A switch empties the stage's segment and billboard pools and reapplies a set through SetStage,
 * which lays the track anew. UpdateCamera raises spawnFlag as the track end nears and SpawnSegment
 * consumes it.
 */
#include "stage/background.h"

#include "frame/geometry.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "platform/kit.h"
#include "stage/back_objects.h"
#include "stage/scene_stage.h"

namespace {

// Both directions of the degree conversion in NextCommands use this value, so an angle ApplySet
// stored comes back as the degrees it was given.
constexpr float kPiF = 3.14159f;
// Degrees of the script and the set table to radians, rounded once to f32.
constexpr float DegToRad(float degrees) { return degrees * kPiF / 180.0f; }

// Ahead of the far plane by this much a new segment becomes due.
constexpr float kSpawnAhead = 50.0f;

// One row per set; ApplySet reads row set - 1.
struct BackgroundSet {
  int modelSlot;
  float segmentLength;
  float speed;
  bool setFogColour;
  float red, green, blue;
  float pitchDegrees;
  // Zero where a set keeps the value it had.
  float fogStart, fogEnd, farZ, cameraY;
  bool enableFog;
};

// Sets 1 to 6.
constexpr BackgroundSet kSets[6] = {
    {0, 600.0f, 0.0f, true, 0, 0, 32, -15.0f, 0, 0, 0, 0, true},
    {1, 600.0f, 1.0f, true, 96, 64, 96, -15.0f, 300.0f, 500.0f, 500.0f, 0, true},
    {2, 400.0f, 0.0f, true, 0, 0, 32, -30.0f, 0, 0, 0, 0, true},
    {3, 400.0f, 0.25f, true, 0, 0, 0, 0.0f, 50.0f, 100.0f, 0, 0, true},
    {4, 600.0f, 0.2f, true, 255, 255, 255, -7.5f, 50.0f, 100.0f, 0, 120.0f, true},
    {5, 600.0f, 0.0f, false, 0, 0, 0, 10.0f, 1200.0f, 1500.0f, 0, -100.0f, false},
};

bool IsAngle(int parameter) {
  return parameter == CameraLoader::kYaw || parameter == CameraLoader::kPitch ||
         parameter == CameraLoader::kRoll;
}

// The slot in deltas for each parameter that can be ramped; -1 for the rest, such as waits and
// switches, which set no delta.
int DeltaIndex(int parameter) {
  switch (parameter) {
    case CameraLoader::kCameraX: return Background::kQX;
    case CameraLoader::kCameraY: return Background::kQY;
    case CameraLoader::kSpeed: return Background::kQSpeed;
    case CameraLoader::kYaw: return Background::kQYaw;
    case CameraLoader::kPitch: return Background::kQPitch;
    case CameraLoader::kRoll: return Background::kQRoll;
    case CameraLoader::kFogRed: return Background::kQRed;
    case CameraLoader::kFogGreen: return Background::kQGreen;
    case CameraLoader::kFogBlue: return Background::kQBlue;
    case CameraLoader::kFogStart: return Background::kQFogStart;
    case CameraLoader::kFogEnd: return Background::kQFogEnd;
    default: return -1;
  }
}

}  // namespace

Background::Background(std::int32_t set) : set(set) {}

Background::~Background() { Release(); }

// kSpeed falls to the default; NextCommands only asks for parameters DeltaIndex maps, so there the
// default always means speed.
float& Background::QuantityOf(int parameter) {
  switch (parameter) {
    case CameraLoader::kCameraX: return cameraX;
    case CameraLoader::kCameraY: return cameraY;
    case CameraLoader::kYaw: return yaw;
    case CameraLoader::kPitch: return pitch;
    case CameraLoader::kRoll: return roll;
    case CameraLoader::kFogRed: return fogR;
    case CameraLoader::kFogGreen: return fogG;
    case CameraLoader::kFogBlue: return fogB;
    case CameraLoader::kFogStart: return fogStart;
    case CameraLoader::kFogEnd: return fogEnd;
    default: return speed;
  }
}

// Looks from (cameraX, cameraY, 0) toward a point farZ away along yaw and pitch: with both 0 the
// target is (cameraX, cameraY, farZ). Roll tilts the up vector within the x-y plane.
void Background::SetCameraView() const {
  const float cp = Cosf(pitch);
  const float toX = farZ * cp * Sinf(yaw);
  const float toY = farZ * Sinf(pitch);
  const float toZ = farZ * cp * Cosf(yaw);
  SetCameraLookAt({cameraX, cameraY, 0.0f}, {cameraX + toX, cameraY + toY, toZ},
                  {Sinf(roll), Cosf(roll), 0.0f});
}

void Background::InitCamera() {
  SetCameraScreenCentre(185.0f, 230.0f);
  SetCameraView();
  SetCameraFieldOfView(1.0471966f);
  SetDepthTest3D(1);
  SetDepthWrite3D(1);
  EnableFog(fogOn);
  SetFogColour(TruncToInt(fogR), TruncToInt(fogG), TruncToInt(fogB));
  SetFogRange(fogStart, fogEnd);
  SetCameraClipRange(nearZ, farZ);
  // Made once and kept across stages until Release.
  if (!commandPool) commandPool = new TaskPool(kCameraLoaderNodeSize, kCommandCapacity);
}

// On a switch NextCommands calls this with buildScript false, so the queued script stays and only
// the set is reapplied and the track refilled.
void Background::SetStage(int stage, bool buildScript) {
  if (buildScript) {
    InitCamera();
    BuildCameraScript(stage);
  }
  ApplySet();
  FillSegments();
}

// An out-of-range set changes nothing. Model, speed and pitch are always replaced; fog range, farZ
// and cameraY only where the row is non-zero, so set 4 keeps its farZ but moves cameraY to 120.
// Fog is only ever turned on here.
void Background::ApplySet() {
  if (set < 1 || set > 6) return;
  const BackgroundSet& s = kSets[set - 1];
  segmentModel = g_modelTable[s.modelSlot].handle;
  segmentLength = s.segmentLength;
  speed = s.speed;
  if (s.setFogColour) {
    fogR = s.red;
    fogG = s.green;
    fogB = s.blue;
  }
  pitch = DegToRad(s.pitchDegrees);
  if (s.fogEnd != 0.0f) {
    fogStart = s.fogStart;
    fogEnd = s.fogEnd;
  }
  if (s.farZ != 0.0f) farZ = s.farZ;
  if (s.cameraY != 0.0f) cameraY = s.cameraY;
  if (s.enableFog) EnableFog(1);
}

void Background::AddCommand(std::int32_t parameter, float value, bool absolute,
                            std::int32_t frames) {
  // Before InitCamera has made the pool the command is dropped.
  if (!commandPool) return;
  new (commandPool) CameraLoader(parameter, value, absolute, frames);
}

void Background::AddHold(std::int32_t frames) {
  // A relative speed change of zero: it only opens a group that holds everything for `frames`
  // frames.
  AddCommand(CameraLoader::kSpeed, 0.0f, false, frames);
}

// Commands run in queue order. A group is one command with a non-zero count plus the zero-count
// ones after it, each change spread over that count: in stage 1 speed goes to 0 over 240 frames,
// then to 3 over the next 240.
void Background::BuildCameraScript(int stage) {
  using C = CameraLoader;
  // Waits and switches carry a non-zero frame count so that they end the
  // group before them; a switch's count is its set.
  const auto wait = [this] { AddCommand(C::kWait, 0.0f, false, 1); };
  const auto switchTo = [this](int newSet) { AddCommand(C::kSwitchSet, 0.0f, false, newSet); };
  const auto to = [this](int parameter, float value, int frames) {
    AddCommand(parameter, value, true, frames);
  };
  // A grey fog colour and range; `frames` when it starts its own group.
  const auto fogTo = [&to](float grey, float start, float end, int frames) {
    to(C::kFogRed, grey, frames);
    to(C::kFogGreen, grey, 0);
    to(C::kFogBlue, grey, 0);
    to(C::kFogStart, start, 0);
    to(C::kFogEnd, end, 0);
  };
  switch (stage) {
    case 1:
      to(C::kSpeed, 0.0f, 240);
      to(C::kSpeed, 3.0f, 240);
      wait();
      switchTo(2);
      to(C::kSpeed, 0.5f, 4500);
      AddHold(12000);
      break;
    case 2:
      to(C::kSpeed, 1.5f, 240);
      AddHold(3600);
      for (int i = 0; i < 4; ++i) AddHold(12000);
      break;
    case 3:
      AddHold(300);
      to(C::kFogEnd, 1000.0f, 900);
      to(C::kFogStart, 500.0f, 0);
      to(C::kSpeed, 1.0f, 210);
      to(C::kPitch, -15.0f, 0);
      AddHold(300);
      wait();
      AddHold(2);
      to(C::kSpeed, 2.0f, 180);
      // With 0 the fog joins the 180-frame speed group, so speed, fog colour and range all reach
      // their targets together.
      fogTo(255.0f, 10.0f, 50.0f, 0);
      AddHold(120);
      switchTo(5);
      to(C::kSpeed, 0.3f, 1);
      fogTo(0.0f, 1000.0f, 1500.0f, 360);
      AddHold(2000);
      to(C::kCameraY, -100.0f, 300);
      to(C::kPitch, 10.0f, 0);
      to(C::kSpeed, 0.0f, 0);
      wait();
      switchTo(6);
      // Speed reaches -12 in 5 frames; two 30-frame groups then raise the camera, the second also
      // bringing speed back to 0.
      to(C::kSpeed, -12.0f, 5);
      to(C::kCameraY, 30.0f, 30);
      to(C::kPitch, 7.0f, 0);
      to(C::kSpeed, 0.0f, 30);
      to(C::kCameraY, 120.0f, 0);
      to(C::kPitch, -3.0f, 0);
      wait();
      // Roll swings over 800, 1600, 1600 and 800 frames, each group with its own pitch and camera
      // moves, ending level at roll 0.
      to(C::kRoll, 10.0f, 800);
      to(C::kPitch, 5.0f, 0);
      to(C::kCameraY, -25.0f, 0);
      to(C::kRoll, -10.0f, 1600);
      to(C::kPitch, -5.0f, 0);
      to(C::kCameraX, 5.0f, 0);
      to(C::kRoll, 10.0f, 1600);
      to(C::kPitch, 5.0f, 0);
      to(C::kCameraY, -25.0f, 0);
      to(C::kRoll, 0.0f, 800);
      to(C::kPitch, -5.0f, 0);
      to(C::kCameraX, 0.0f, 0);
      to(C::kCameraY, 0.0f, 0);
      wait();
      to(C::kSpeed, 0.5f, 300);
      fogTo(255.0f, 10.0f, 50.0f, 0);
      break;
    default:
      break;
  }
}

void Background::UpdateCamera(bool frozen) {
  // A frozen frame leaves position and script as they are but still sends camera, depth, fog and
  // clip settings.
  if (!frozen) {
    travelled += speed;
    spawnZ -= speed;
  }
  SetCameraView();
  SetDepthTest3D(1);
  SetDepthWrite3D(1);
  if (!frozen) {
    // The wait ends on the first frame the stage has cleared cameraWaiting, or has no stage, and
    // this same frame loads the next commands below.
    if (framesLeft == kCameraWaiting && !(CurrentStage && CurrentStage->cameraWaiting)) {
      framesLeft = 0;
    }
    // With farZ 500 the flag rises once spawnZ falls under 550; spawnZ moves one segment out, so
    // at most one segment is due per frame.
    if (spawnZ < farZ + kSpawnAhead) {
      spawnFlag = 1;
      spawnZ += segmentLength;
    } else {
      spawnFlag = 0;
    }
    if (framesLeft != kCameraScriptEnded && framesLeft != kCameraWaiting) {
      // The loading frame adds no delta; each of the next N frames adds one, so a group of N
      // frames adds the whole change in N deltas.
      if (framesLeft < 1) {
        NextCommands();
      } else {
        --framesLeft;
        speed += deltas[kQSpeed];
        cameraX += deltas[kQX];
        cameraY += deltas[kQY];
        fogStart += deltas[kQFogStart];
        fogEnd += deltas[kQFogEnd];
        fogR += deltas[kQRed];
        fogG += deltas[kQGreen];
        fogB += deltas[kQBlue];
        yaw += deltas[kQYaw];
        pitch += deltas[kQPitch];
        roll += deltas[kQRoll];
      }
    }
  }
  SetFogColour(TruncToInt(fogR), TruncToInt(fogG), TruncToInt(fogB));
  SetFogRange(fogStart, fogEnd);
  SetCameraClipRange(nearZ, farZ);
}

void Background::NextCommands() {
  for (float& d : deltas) d = 0.0f;
  framesLeft = 0;
  if (!commandPool) return;
  for (CameraLoader* command : LiveTasks<CameraLoader>(commandPool)) {
    const bool isSwitch = command->parameter == CameraLoader::kSwitchSet;
    // A non-zero count or a switch opens a new group, so once a group is under way that command
    // stays queued for the next load.
    if (framesLeft != 0 && (command->frames != 0 || isSwitch)) return;
    // The switch's count is the new set. The old set's segments and billboards go and travelled
    // restarts at 0 before SetStage refills the track; framesLeft 0 makes the next frame load what
    // follows.
    if (isSwitch) {
      Scene_Stage* stage = CurrentStage;
      if (stage) {
        DeleteAllTasks(stage->backObjectPool);
        DeleteAllTasks(stage->backParticlePool);
      }
      travelled = 0.0f;
      set = command->frames;
      delete command;
      SetStage(0, false);
      framesLeft = 0;
      return;
    }
    // The first command of a group sets its length; a zero-count command at the start of a load
    // leaves framesLeft 0 and is deleted without effect.
    if (framesLeft == 0) framesLeft = command->frames;
    // A wait always opens a load, since its count of 1 ends any open group.
    if (command->parameter == CameraLoader::kWait) {
      framesLeft = kCameraWaiting;
      if (CurrentStage) CurrentStage->cameraWaiting = 1;
      delete command;
      return;
    }
    const int index = DeltaIndex(command->parameter);
    // A group of zero frames changes nothing rather than dividing by zero.
    if (index >= 0 && framesLeft != 0) {
      float change = command->value;
      // Absolute targets become a change from the value at load time, angles in degrees: pitch at
      // -15 going to 10 over 300 frames changes by 25, about 0.0833 a frame, stored as radians.
      if (command->absolute) {
        float current = QuantityOf(command->parameter);
        if (IsAngle(command->parameter)) current = current * 180.0f / kPiF;
        change = command->value - current;
      }
      float delta = change / static_cast<float>(framesLeft);
      if (IsAngle(command->parameter)) delta = delta * kPiF / 180.0f;
      deltas[index] = delta;
    }
    delete command;
  }
}

// Lays segments end to end from z = 0, each with one billboard at (0, 0, 300). With farZ 500 and
// segmentLength 600 it stops after two, at 0 and 600, as z reaches 1200 > 1150; sets 5 and 6 get
// one.
void Background::FillSegments() {
  Scene_Stage* stage = CurrentStage;
  float z = 0.0f;
  for (;;) {
    // A full pool makes nothing (the pool's own rule).
    if (stage && stage->backObjectPool) {
      new (stage->backObjectPool) BackObject(segmentModel, z, segmentLength, set);
    }
    if (stage && stage->backParticlePool) {
      new (stage->backParticlePool) BackParticle(0.0f, 0.0f, 300.0f);
    }
    z += segmentLength;
    if (set == 5 || set == 6) break;
    if (z > farZ + kSpawnAhead + segmentLength) break;
    // A set without a length would never fill up.
    if (segmentLength <= 0.0f) break;
  }
  // In that example spawnZ is 0, so the first unfrozen UpdateCamera finds it below farZ +
  // kSpawnAhead and marks a segment due.
  spawnZ = z - 2.0f * segmentLength;
}

void Background::SpawnSegment() {
  const bool due = spawnFlag != 0;
  // Used once: a frame that is not drawn runs no UpdateCamera to clear it.
  spawnFlag = 0;
  if (!due || set == 5 || set == 6) return;
  Scene_Stage* stage = CurrentStage;
  if (!stage || !stage->backObjectPool) return;
  // Placed one segmentLength beyond spawnZ, then moved by one frame's speed like the segments
  // already scrolled.
  BackObject* segment = new (stage->backObjectPool)
      BackObject(segmentModel, spawnZ + segmentLength, segmentLength, set);
  if (segment) segment->Scroll(speed);
}

void Background::DrawBackdrop() {
  if (set == 2) {
    // travelled restarts at 0 on each switch; t is capped at 5000.
    const int t = TruncToInt(travelled < 5000.0f ? travelled : 5000.0f);
    DrawImage(-5, -35, g_imageTable[img::kFlowerBack], 0);
    // Past 1000 a second image fades in, growing and drifting left: at t = 3000 alpha is 127 and
    // it spans x 72 to 168, y 104 to 176; from 5000 on, alpha 255, x 16 to 144, y 92 to 188.
    if (t > 1000) {
      SetBlendMode(11, (t - 1000) * 255 / 4000);
      const int a = 32 + (t - 1000) * 32 / 4000;
      const int b = 24 + (3 * t - 3000) * 8 / 4000;
      const float c = 180.0f - 0.02f * static_cast<float>(t);
      DrawImageStretched(TruncToInt(c - static_cast<float>(a)), 140 - b,
                         TruncToInt(c + static_cast<float>(a)), 140 + b,
                         g_imageTable[img::kFlowerBack2], 0);
      SetBlendMode(0, 255);
    }
  } else if (fogOn) {
    // The whole field image, margins included, so that no stale strip shows
    // under the shake or the menu blur.
    DrawRectangle(-5, -5, kFieldImageWidth + 5, kFieldImageHeight + 5,
                  PackColour(TruncToInt(fogR), TruncToInt(fogG), TruncToInt(fogB)), 1);
  }
}

void Background::Release() {
  // Does nothing once the pool is gone, so the destructor may run it after an earlier call.
  if (!commandPool) return;
  DeleteAllTasks(commandPool);
  delete commandPool;
  commandPool = nullptr;
}
