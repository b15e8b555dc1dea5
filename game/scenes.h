// The scenes the program has, by id.
#pragma once

// Registers every scene with the scene loop; main calls it before start-up.
void RegisterScenes();
