// Loaded into the game by a test: every process the game makes while it
// takes the quit signals itself sends them to the game's whole job the
// instant it starts, before the game's own fork hooks run in it, as a Ctrl-C
// or a service manager's stop could.
#include <pthread.h>
#include <signal.h>

namespace {

void QuitTheJob() {
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  // Before that (SDL forks as it starts) the signal would just end the game.
  if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) return;
  for (int i = 0; i < 4; ++i) {
    kill(0, SIGTERM);
    kill(0, SIGINT);
  }
}

// Child hooks run in the order they were registered: this one, from the
// library's load, before any of the game's.
[[gnu::constructor]] void Register() { pthread_atfork(nullptr, nullptr, QuitTheJob); }

}  // namespace
