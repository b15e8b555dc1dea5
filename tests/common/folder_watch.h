// Watches what happens to the files of the working folder: opens, closes
// and new names, as the kernel reports them.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qmtest {

class FolderWatch {
 public:
  FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Closes too: the kernel merges an event into an unread one just like it.
    if (fd_ >= 0) inotify_add_watch(fd_, ".", IN_OPEN | IN_CLOSE | IN_CREATE);
  }
  ~FolderWatch() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  // Events of `mask` so far (since the last call) on the file `name`, or on any file when name is empty.
  int Count(std::uint32_t mask, const std::string& name) {
    Drain();
    int n = 0;
    for (const auto& [m, file] : events_)
      if ((m & mask) != 0 && (name.empty() ? !file.empty() : file == name)) ++n;
    return n;
  }
  void Clear() {
    Drain();
    events_.clear();
  }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[65536];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        events_.emplace_back(event->mask, event->len > 0 ? std::string(event->name) : std::string());
        at += sizeof(inotify_event) + event->len;
      }
    }
  }
  int fd_;
  std::vector<std::pair<std::uint32_t, std::string>> events_;
};

}  // namespace qmtest
