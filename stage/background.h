// The 3D scene behind the playfield: a track of model segments scrolling
// toward the camera, billboards, fog, and a fixed camera script per stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/task.h"

// One step of a camera script: moves one camera or fog quantity over a
// number of frames, switches the background set, or waits for the stage.
class CameraLoader : public Task {
 public:
  enum Parameter : std::int32_t {
    kCameraX = 0,
    kCameraY = 1,
    kSpeed = 2,
    kYaw = 3,  // degrees in the script, radians in the background
    kPitch = 4,
    kRoll = 5,
    kFogRed = 6,
    kFogGreen = 7,
    kFogBlue = 8,
    kFogStart = 9,
    kFogEnd = 10,
    kSwitchSet = 11,  // frames holds the new set
    kWait = 12,       // until the stage script releases the camera
  };

  CameraLoader(std::int32_t parameter, float value, bool absolute, std::int32_t frames)
      : parameter(parameter), value(value), absolute(absolute ? 1 : 0), frames(frames) {}

  std::int32_t parameter;
  float value;
  std::uint8_t absolute;
  std::int32_t frames;
};

// Frames-left markers of the command runner.
inline constexpr std::int32_t kCameraWaiting = -998;
inline constexpr std::int32_t kCameraScriptEnded = -999;

class Background {
 public:
  static constexpr int kCommandCapacity = 100;
  // The eleven quantities a command group changes, in the order of `deltas`.
  enum Quantity : int {
    kQSpeed, kQX, kQY, kQFogStart, kQFogEnd, kQRed, kQGreen, kQBlue, kQYaw, kQPitch, kQRoll,
    kQuantityCount
  };

  explicit Background(std::int32_t set);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  void InitCamera();
  void SetStage(int stage, bool buildScript);
  void BuildCameraScript(int stage);
  // Once per drawn play frame; frozen while the game is paused.
  void UpdateCamera(bool frozen);
  void NextCommands();
  // Once per play frame: appends the segment that UpdateCamera found due.
  void SpawnSegment();
  void DrawBackdrop();
  // Lays the first segments (and a billboard each) of the current set.
  void FillSegments();
  void Release();

  TaskPool* commandPool = nullptr;
  std::int32_t set;
  float speed = 0.0f;
  float travelled = 0.0f;
  float cameraX = 0.0f;
  float cameraY = 0.0f;
  float spawnZ = 0.0f;
  float segmentLength = 0.0f;
  std::int32_t segmentModel = -1;
  float nearZ = 1.0f;
  float farZ = 1500.0f;
  float fogStart = 500.0f;
  float fogEnd = 1000.0f;
  float fogR = 255.0f;
  float fogG = 255.0f;
  float fogB = 255.0f;
  std::uint8_t fogOn = 1;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  std::int32_t framesLeft = 0;
  float deltas[kQuantityCount] = {};
  std::uint8_t spawnFlag = 0;

 private:
  float& QuantityOf(int parameter);
  void AddCommand(std::int32_t parameter, float value, bool absolute, std::int32_t frames);
  void AddHold(std::int32_t frames);
  void ApplySet();
  void SetCameraView() const;
};

// The command pool's node holds exactly one command.
inline constexpr std::size_t kCameraLoaderNodeSize = sizeof(CameraLoader);
static_assert(FitsNode<CameraLoader, kCameraLoaderNodeSize>);
