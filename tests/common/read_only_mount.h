// A folder made read-only for one process, as on read-only media: the
// system refuses every write there with EROFS, for root as well.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace qmtest {

// Puts the calling process in a mount namespace of its own, where `folder`
// is mounted read-only. Made before a fork, so the child makes only system
// calls; Enter is false where the system allows no such namespace.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::filesystem::path& folder)
      : folder_(folder.string()),
        uidMap_("0 " + std::to_string(geteuid()) + " 1"),
        gidMap_("0 " + std::to_string(getegid()) + " 1") {}

  bool Enter() const {
    if (unshare(CLONE_NEWNS) != 0 &&
        (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !Put("/proc/self/setgroups", "deny") ||
         !Put("/proc/self/uid_map", uidMap_) || !Put("/proc/self/gid_map", gidMap_)))
      return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // The folder writable again, in this process's namespace.
  bool Leave() const { return umount2(folder_.c_str(), MNT_DETACH) == 0; }
  const char* Folder() const { return folder_.c_str(); }

 private:
  static bool Put(const char* path, std::string_view text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return whole;
  }

  std::string folder_, uidMap_, gidMap_;
};

}  // namespace qmtest
