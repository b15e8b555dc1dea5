// The program's entry: no command line is read.
#include "frame/startup.h"
#include "game/scenes.h"

int main() {
  RegisterScenes();
  return WinMain(nullptr, nullptr, nullptr, 1);
}
