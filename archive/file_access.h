// The data-file layer: the kit's file-operation table with archives. For each
// directory of a file's absolute path, shortest first, an archive
// "<directory>.DXA" beside it (the whole name in any letter case) takes the
// place of the directory; otherwise the plain file is opened through the kit's
// plain table. The game's own files (scores, replays, scripts, texts) never
// come here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.h"

// Starts the layer and makes it the kit's data-file table. Call once at
// start-up, before StartLibrary.
void InstallArchiveFileAccess();
// Gives the kit its plain table back and ends the layer (at shutdown).
void RemoveArchiveFileAccess();

namespace archive {

// The table itself, in the kit's order.
const DataFileOps& ArchiveDataFileOps();

int InitFileAccess();  // 0, or -1 when already started
int EndFileAccess();   // 0, or -1 when not started

DataFileHandle OpenDataFile(const char* path, int readAhead, int ignored, int async);
int CloseDataFile(DataFileHandle handle);
std::int64_t TellDataFile(DataFileHandle handle);
int SeekDataFile(DataFileHandle handle, std::int64_t offset, int origin);
std::size_t ReadDataFile(void* buffer, std::size_t elementSize, std::size_t count,
                         DataFileHandle handle);
int IsDataFileAtEnd(DataFileHandle handle);
int IsDataFileReady(DataFileHandle handle);
int SetWorkingDirectory(const char* path);
int GetWorkingDirectory(char* buffer);
std::intptr_t FindFirstDataFile(const char* pattern, DataFindData* data);
int FindNextDataFile(std::intptr_t search, DataFindData* data);
int FindCloseDataFile(std::intptr_t search);

// An absolute path in two spellings of equal length: `host` as the host
// spells it (for probing and opening), `folded` with ASCII letters upper-cased
// outside two-byte characters (for the memo). `componentEnds` holds the end of
// each component in both; empty components are kept.
struct FullPath {
  std::string host;
  std::string folded;
  std::vector<std::size_t> componentEnds;
};
// The absolute form of a game path; false when it is empty or too long.
bool MakeFullPathUpper(const char* path, FullPath* out);

// Closes every cached archive that no open file or search uses.
void ReleaseUnusedArchives();

// For tests: the number of cached archives, and the references held on the
// one opened from `hostArchivePath` (-1 when it is not cached).
int CachedArchiveCount();
int CachedArchiveReferences(const std::string& hostArchivePath);

}  // namespace archive
