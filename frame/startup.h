// The program's start-up and shutdown.
#pragma once

// The entry point: prepares the global records, opens the window, shows the
// caution picture, loads every resource, runs the scene loop from the title
// and shuts the kit down. The scenes are registered beforehand by the program
// (SetSceneFactory). None of the arguments is used. Returns the exit code:
// 0 after a normal end, -1 after an error.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// Fades the caution picture in over the whole window, 52 frames from black.
void FadeInCautionPicture(int picture);
