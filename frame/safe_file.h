// Saving the player's files so that a crash or a full disk never costs what
// was saved before. Every save goes through here and follows the kit's one
// rule (HostFileSave): through a symbolic link to its target, the link kept;
// the new contents in a temporary file beside the target, flushed to the disk
// and checked, and only then renamed over it. What a run killed in the middle
// of a save leaves (the temporary file, beside the target, and the note
// naming it, beside the link) is removed at the next start.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/kit.h"

// A save of the game path `gamePath` written bit by bit: Stream is null when
// it could not start; the target changes only at Commit.
// Given `seen`, it replaces that file alone (HostFileSave).
class SaveFile : public HostFileSave {
 public:
  explicit SaveFile(const std::string& gamePath, const SeenFile* seen = nullptr)
      : HostFileSave(HostPath(gamePath), seen) {}
};

// Replaces the file at `gamePath` with `size` bytes of `data`.
// False when anything fails; the old file is then left whole.
// Given `seen`, only that file is replaced, and given `refusal`, the log
// line of a refusal is put there instead (HostFileSave).
bool WriteFileReplacing(const std::string& gamePath, const void* data, std::size_t size,
                        const SeenFile* seen = nullptr, std::string* refusal = nullptr);

// A file the game judges damaged is kept whole before a fresh one takes its
// place: its name is moved aside (a link as a link, so what it leads to is
// untouched) to the first of `gamePath` + ".bak", ".bak2", ".bak3", ... that
// is free, and the log says where it went. When it can't be moved, it stays
// as it is and WriteFileReplacing refuses to replace it for the rest of the
// run; false then, with a log line naming the file to move away by hand.
bool MoveDamagedFileAside(const std::string& gamePath);
// Whether the file at `gamePath` is kept as it is for the rest of the run:
// no save of it can work before the game starts again.
bool IsKeptInPlace(const std::string& gamePath);
// True the first time it is asked of a file kept in place, so that what the
// run can't save of it is said once, not at every try.
bool FirstToldKeptInPlace(const std::string& gamePath);

// Why OpenToRead gave no file, when it matters to a caller.
struct ReadFailure {
  // A file stands there but can't be read for a lasting cause (no
  // permission, an error of the disk); the log names it.
  bool unreadable = false;
  // The errno of a passing cause (IsPassingError) that lasted through the
  // tries of a moment; 0 when none.
  int notNow = 0;
};

// Opens the game's file `gamePath` for reading with OpenGameFile, which tries
// again for a moment where the cause may pass (another program's lease, no
// descriptor left). A name with nothing at it (a link that leads
// nowhere too) and what no save replaces either (no plain file there, links
// that go round) fail with no more said.
std::FILE* OpenToRead(const std::string& gamePath, ReadFailure* failure);
// The same for a file start-up loads and the game saves over. One there that
// can't be read is no missing file to start afresh over, and is moved aside
// whole first. One that can't be read now is kept as it is: *notNow is set,
// the run goes on with its defaults, nothing is saved over it in this run,
// and the log says so.
std::FILE* OpenSavedFileToRead(const std::string& gamePath, bool* notNow = nullptr);

// Opens what stands at `gamePath` for the look before a save: *file is null
// when nothing a save replaces is there, or what could not be read was moved
// aside. False (logged) when the save may not go on: what can't be read now,
// or is kept in place for the run.
bool OpenToLookBeforeSaving(const std::string& gamePath, std::FILE** file);
// *seen gets the file open as `file` (nothing when null). False (logged) when
// no descriptor was left to hold it by.
bool SeeBeforeSaving(const std::string& gamePath, std::FILE* file, SeenFile* seen);

// Whether a file open from its start holds what the game keeps at its name.
using IsOwnFile = bool (*)(std::FILE* file);
// Looked at just before a save over `gamePath`: what stands there and is no
// file of the game's own (someone's document behind a link swapped in since
// it was read), or can't be read, is kept whole first. *seen gets what the
// save may then replace: the game's file read there, or nothing. False when
// what had to be kept could not be moved aside.
bool KeepWhatIsNotOurs(const std::string& gamePath, IsOwnFile isOwn, SeenFile* seen);
// A save that looks at what stands at `gamePath` first: `look` notes it in
// *seen and gives the bytes to save in its place (false: nothing may be
// saved). Only what was seen is replaced; when another copy of the game
// saved there in between, it is looked at again, for as long as copies
// started together take; for any other cause the save gives up at once.
// One file that is not the game's own is moved aside in a save: when
// another then stands there, it is left in place and nothing is saved.
using LookBeforeSaving = std::function<bool(SeenFile* seen, std::string* bytes)>;
bool SaveAfterLooking(const std::string& gamePath, const LookBeforeSaving& look);
// The whole of a save over the game's own file at `gamePath`: checked as
// above, and then that file alone is replaced.
bool SaveOwnFile(const std::string& gamePath, IsOwnFile isOwn, const void* data, std::size_t size);
