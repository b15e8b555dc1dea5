// dxapack: packs a data folder into the archive the game reads in its place.
//   dxapack [--plain] [--store] [--version N] <folder> [<archive>]
// The archive defaults to "<folder>.DXA" beside the folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/dxapack/dxapack.h"

namespace {

// Exit status 2 marks a malformed command line, apart from 1 for a failed pack.
int Usage() {
  std::fprintf(stderr,
               "usage: dxapack [--plain] [--store] [--version N] <folder> [<archive>]\n"
               "  --plain      write without scrambling\n"
               "  --store      store every file unpacked\n"
               "  --version N  archive version 0 to 4 (default 4)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dxapack::Options options;
  std::string folder;
  std::string archive;
  // Flags may stand before, between or after the paths. The first non-flag is the folder, the
  // second the archive, and a third is rejected.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      options.scramble = false;
    } else if (arg == "--store") {
      options.packing = dxapack::Packing::kStore;
    } else if (arg == "--version" && i + 1 < argc) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      // The end check rejects trailing characters such as "3x", and the range check rejects values
      // such as 5 or -1.
      if (*end != '\0' || v < 0 || v > 4) return Usage();
      options.version = static_cast<std::uint16_t>(v);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (folder.empty()) {
      folder = arg;
    } else if (archive.empty()) {
      archive = arg;
    } else {
      return Usage();
    }
  }
  if (folder.empty()) return Usage();
  // With no archive given, the name is "<folder>.DXA" beside the folder.
  const std::filesystem::path out =
      archive.empty() ? dxapack::DefaultArchivePath(folder) : std::filesystem::path(archive);
  std::string error;
  // Any failure writes the single error line and exits 1.
  if (!dxapack::PackFolder(folder, out, options, &error)) {
    std::fprintf(stderr, "dxapack: %s\n", error.c_str());
    return 1;
  }
  std::printf("dxapack: wrote %s\n", out.string().c_str());
  return 0;
}
