// The program a golden session is played in, started fresh for each session
// by the test and the recorder for each run of the program a session makes:
// golden_session_player <session> <run> <digest file> <step note>, in its
// game folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "golden/session_run.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const long run = argc == 5 ? std::strtol(argv[2], &end, 10) : -1;
  if (argc != 5 || end == argv[2] || *end != '\0' || run < 0 || run > 99) {
    std::fprintf(stderr, "usage: golden_session_player <session> <run> <digest file> <step note>\n");
    return 2;
  }
  const int rc = golden::PlayNamedSession(argv[1], static_cast<int>(run), argv[3], argv[4]);
  // Past the digest nothing is wanted of the kit: its teardown is skipped.
  std::fflush(nullptr);
  _exit(rc);
}
