// The program a golden session is played in, started fresh for each session
// by the test and the recorder: golden_session_player <session> <digest file>,
// in a fresh game folder.
#include <unistd.h>

#include <cstdio>

#include "golden/session_run.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_session_player <session> <digest file>\n");
    return 2;
  }
  const int rc = golden::PlayNamedSession(argv[1], argv[2]);
  // Past the digest nothing is wanted of the kit: its teardown is skipped.
  std::fflush(nullptr);
  _exit(rc);
}
