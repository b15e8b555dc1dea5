// Saving the player's files so that a crash or a full disk never costs what
// was saved before: the new contents go to a temporary file beside the target,
// are flushed to the disk and checked, and only then renamed over the target.
#pragma once

#include <cstddef>
#include <string>

// A temporary file beside `gamePath`, of this process alone (leftovers of a
// run that was killed are removed at the next start).
std::string TempPathFor(const std::string& gamePath);

// Replaces the file at `gamePath` (a game path) with `size` bytes of `data`.
// False when anything fails; the old file is then left whole.
bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size);

// Flushes the finished temporary file `tempGamePath` to the disk and renames it
// over `gamePath`. On failure (also when a folder, pipe or device stands at
// `gamePath`) the temporary file is removed and the target is left as it was.
bool CommitTempFile(const std::string& tempGamePath, const std::string& gamePath);

// Removes a temporary file left behind by a failed save.
void DiscardTempFile(const std::string& tempGamePath);
