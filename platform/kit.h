// The game kit: every operation the game calls for its window, drawing, text,
// 3D, sound, input, time, random numbers, logging and the Win32 stand-ins.
// No SDL or GL type appears here; game code includes this header only.
//
// Conventions shared by every operation:
//  - Handles (image, font, model, sound) are ints; -1 is failure and 0 is never
//    a valid handle, so the game may pass 0 as "none". An operation given a bad
//    handle returns -1 and does nothing.
//  - Setting and drawing operations return 0 on success.
//  - Screen coordinates are pixels from the top-left, y down; rectangles
//    exclude their right and bottom edges; angles turn clockwise on screen.
//  - Game paths use '\' and are mapped to the host's form by HostPath alone.
//  - Text is code-page-932 bytes; only the font layer converts it.
//
// Decisions of our own, fixed here once:
//  - 3D: left-handed world (+z away from the viewer). The field of view is the
//    vertical one. Fog is linear in view-space depth (z after the camera
//    transform), and applies to 3D drawing only. 2D drawing never depth-tests.
//  - Graphics: an OpenGL 3.3 core context through SDL (libepoxy). In a window
//    the back buffer is the window's size; full screen is a desktop-sized
//    window showing the screen mode's picture scaled to fit, letterboxed.
//  - Blend mode 0 takes no parameter: trans 1 still honours the image's
//    alpha (dst·(1 − α) + src·α with α the image's own), trans 0 copies.
//    Render targets stay opaque: drawing never changes their alpha.
//  - Fonts: every name maps to the installed Japanese gothic. Font type bit 1
//    is anti-aliasing, bit 0 an edge of edgeSize pixels (1 when not given)
//    in the edge colour; thickness, character set and italic are not used.
//  - 3D: models are unlit (texture × material colour) and drawn from both
//    sides. DrawIndexedTriangles3D depth-tests when SetDepthTest3D and
//    SetDepthTest are both on, a model when SetDepthTest3D and its own
//    SetModelDepthTest are; writes pair SetDepthWrite3D with the model's flag
//    the same way. Fog fades toward its colour in modes 0 and 1, toward black
//    in modes 2 and 3 and toward white in mode 11.
//  - Headless: with QUELLMOOR_RENDERER=null (or KitSetNullRenderer) nothing is
//    drawn and no window exists; with SDL_VIDEODRIVER=offscreen a real GL
//    context renders on the software rasterizer with no display.
//  - Message boxes are drawn by the kit in the fonts' gothic, in a small
//    window of their own; SDL's box stands in when that cannot be made. Each
//    box's text also goes to stderr in UTF-8; with no display at all that is
//    all, and the box takes its default answer. The session's quit (Ctrl-C,
//    SIGTERM) while a box waits ends it with 0, and the window counts as
//    closed; SDL's box, which shows in a process of its own, also ends with
//    the game.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Library, window and screen
// ---------------------------------------------------------------------------
int SetScreenMode(int width, int height, int bits, int refreshRate);  // 0 ok, -1 unsupported
int ChangeWindowMode(int windowed);    // 1 window, 0 full screen; 0 ok, -1 failed
int SetWindowTitle(const char* title);  // CP932 bytes
int SetWindowIcon(int resourceId);
int SetAllowSecondInstance(int allow);  // 0: StartLibrary fails while another copy runs here
int StartLibrary();                     // 0 ok, -1 failed
int ShutdownLibrary();                  // releases every handle
// Non-zero from the window's close or the session's quit on, until the library
// starts again: SDL tells of them once, and a box that ended on a quit took
// that one, so a flag keeps it for every later call (before the library starts
// too). Sleeps while the window is inactive, except when headless.
int PumpWindowMessages();
// Shows the back buffer; lets at most one present through per 1/60 s.
int PresentFrame();
// 0 when nothing drawn can be seen: the null renderer, with no one recording
// the calls. A frame may then leave its drawing out, as an undrawn frame does.
int IsDrawingShown();

// ---------------------------------------------------------------------------
// Images and render targets
// ---------------------------------------------------------------------------
int LoadImageFile(const char* path, int flag);  // JPEG by content, then PNG, then BMP
// Starts reading and decoding an image file on a worker thread; a later
// LoadImageFile of the same path takes the result. A bad file still fails
// where it is loaded.
void PrefetchImageFile(const char* path);
int CutSubImage(int x, int y, int width, int height, int sheet);  // -1 unless inside the sheet
int SetCreateAsRenderTarget(int flag);
int MakeGraph(int width, int height, int trans);  // a render target while SetCreateAsRenderTarget(1)
int ReleaseImage(int image, int flag);
int GetImageSize(int image, int* width, int* height);
constexpr int kBackBuffer = -2;
int SelectRenderTarget(int target);  // -2 back buffer; resets the clip rectangle
struct KitRect {
  int left, top, right, bottom;
};
int ClearRenderTarget(const KitRect* rect);  // nullptr: whole target; colour black and depth
int ClearDepthBuffer(const KitRect* rect);   // depth only

// ---------------------------------------------------------------------------
// 2D drawing state and primitives
// ---------------------------------------------------------------------------
int SetBlendMode(int mode, int param);  // modes 0, 1, 2, 3, 11; param clamped 0..255
int SetDrawBrightness(int r, int g, int b);
int SetTextureFilter(int mode);  // 0 nearest, 1 bilinear
int SetClipRect(int x1, int y1, int x2, int y2);
unsigned int PackColour(int r, int g, int b);

int DrawImage(int x, int y, int image, int trans);
int DrawImageMirrored(int x, int y, int image, int trans);
int DrawImageRotated(int x, int y, double scale, double angle, int image, int trans, int turn);
int DrawImageRotatedAbout(int x, int y, int cx, int cy, double scale, double angle, int image,
                          int trans, int turn);
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int trans);
int DrawImageRect(int dx, int dy, int sx, int sy, int width, int height, int image, int trans,
                  int turn);
int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int trans);  // top-left, top-right, bottom-right, bottom-left
int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled);
int DrawPoint(int x, int y, unsigned int colour);

// ---------------------------------------------------------------------------
// Fonts and text (CP932)
// ---------------------------------------------------------------------------
// "ＭＳ ゴシック" (in CP932) maps to an installed Japanese gothic font.
int CreateFontToHandle(const char* name, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int handle);
int ReleaseFont(int font);
int DrawTextWithFont(int x, int y, const char* text, unsigned int colour, int font,
                     unsigned int edgeColour, int vertical);
int MeasureTextWidth(const char* text, int bytes, int font, int vertical);

// ---------------------------------------------------------------------------
// 3D
// ---------------------------------------------------------------------------
struct Vec3 {
  float x, y, z;
};
struct Matrix4 {
  float m[4][4];
};
struct ColourBytes {
  std::uint8_t b, g, r, a;
};
struct Vertex3D {
  Vec3 pos;
  Vec3 norm;
  ColourBytes dif;
  ColourBytes spc;
  float u, v;
  float su, sv;
};
ColourBytes MakeColourBytes(int r, int g, int b, int a);
Matrix4 MakeRotationX(float angle);
Matrix4 MakeRotationY(float angle);
Matrix4 MakeRotationZ(float angle);
Vec3 TransformVector(Vec3 v, const Matrix4& m);  // row vector: v × m
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);

int SetCameraScreenCentre(float x, float y);  // projection centre at that pixel of the target
int SetCameraLookAt(Vec3 eye, Vec3 target, Vec3 up);
int SetCameraFieldOfView(float fov);  // vertical, radians
int SetCameraClipRange(float nearZ, float farZ);
int SetDepthTest3D(int flag);
int SetDepthWrite3D(int flag);
int SetDepthTest(int flag);  // depth test of DrawIndexedTriangles3D
int EnableFog(int flag);
int SetFogColour(int r, int g, int b);
int SetFogRange(float start, float end);
int DrawIndexedTriangles3D(const Vertex3D* vertices, int vertexCount,
                           const unsigned short* indices, int triangleCount, int image, int trans);

int MV1LoadModel(const char* path);  // Metasequoia text model with its textures
int SetModelDepthTest(int model, int flag);
int SetModelDepthWrite(int model, int flag);
int SetModelScale(int model, Vec3 scale);
int SetModelPosition(int model, Vec3 position);
int DrawModel(int model);

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------
int LoadSoundFile(const char* path, int bufferCount, int unused);
// As PrefetchImageFile, for LoadSoundFile.
void PrefetchSoundFile(const char* path);
int ReleaseSound(int sound);
int SetSoundVolume(int volume, int sound);  // 0..255, as 1000·log10(v/255) hundredths of dB
int PlaySoundHandle(int sound, int type, int fromTop);  // type 1 background once, 3 loop
int SetSoundLoopPoint(int milliseconds, int sound);
int StopSound(int sound);
int IsSoundPlaying(int sound);  // 1 while any voice plays, 0 otherwise, -1 bad handle
int GetSoundLengthMs(int sound);

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
// Bits: 0 down, 1 left, 2 right, 3 up; 4..13 buttons A B C X Y Z L R E M
// (keyboard Z X C A S D Q W Esc Space; joypad button k sets bit 4 + k).
constexpr int kPadKeyboardAndPad1 = 0x1001;
int ReadPadState(int which);
int ReadPadAnalog(int* x, int* y, int pad);  // -1000..1000, y down

// ---------------------------------------------------------------------------
// Time, random numbers, log
// ---------------------------------------------------------------------------
int GetMilliseconds(int unused);  // masked to 31 bits
int WaitMilliseconds(int milliseconds);
int SeedRandom(std::uint32_t seed);
int RandomUpTo(int max);  // 0..max inclusive
std::uint32_t RandomNext32();
// Writes to "Log.txt", each line led by the ms since start-up: a run's first
// line begins the file afresh, later ones append. A link at that name is
// moved aside whole rather than written through.
int WriteLogText(const char* text);
// Opens a log the game writes afresh and never reads (fopen's `mode`). Nothing
// that stands at its name is written through: a symbolic link, or a second
// name of another file, is moved aside whole (what it leads to untouched), a
// fresh log is begun and `note` gets the log line that says where it went.
std::FILE* OpenFreshLog(const std::string& gamePath, const char* mode, std::string* note);

// ---------------------------------------------------------------------------
// Win32 stand-ins
// ---------------------------------------------------------------------------
constexpr unsigned int MB_OK = 0x00;
constexpr unsigned int MB_YESNO = 0x04;
constexpr unsigned int MB_ICONQUESTION = 0x20;
constexpr unsigned int MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// Modal box; caption and text are CP932. Also printed to stderr in UTF-8;
// headless, answered with the default (the first) button. 0 when the
// session's quit (Ctrl-C, SIGTERM, logging out) ended the box: the program is
// then to end as when its window is closed, without going on.
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned int flags);

// Writes the game form of the current directory ("\" separated). Returns the
// length written, or the size needed (with the terminator) when it doesn't fit.
unsigned int GetCurrentDirectoryA(unsigned int size, char* buffer);
int SetCurrentDirectoryA(const char* path);
int DeleteFileA(const char* path);  // non-zero on success
// Renames `from` to `to` (non-zero on success; else errno says why, EEXIST
// when `to` is taken), a link as a link, never replacing what stands at `to`.
// Where the file system has neither a no-replace rename nor hard links, `to`
// is seen free only just before a plain rename, so that is done only while
// this run holds the game folder.
int MoveFileA(const char* from, const char* to);
// Moves `gamePath` (a link as a link) to the first free one of its name +
// ".bak", ".bak2", ... ".bak1000" and gives that name; empty, errno set, when
// it can't.
std::string MoveToFreeBackup(const std::string& gamePath);
int PathIsDirectoryA(const char* path);
int CreateDirectoryA(const char* path, void* security);  // non-zero on success

struct SYSTEMTIME {
  std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* time);
void Sleep(unsigned int milliseconds);

// ---------------------------------------------------------------------------
// Paths and the data-file operation table
// ---------------------------------------------------------------------------
// The one mapping from a game path ("dat\score.dat", or a full game path from
// GetCurrentDirectoryA) to the host's form.
std::string HostPath(std::string_view gamePath);
// Opens one of the game's own plain files (not through the data-file table).
// A folder, pipe or device in its place is refused (and logged), never waited on;
// null then, or when it can't be opened, with errno set.
std::FILE* OpenGameFile(const char* gamePath, const char* mode);
// The same for a host path, without the log line: fopen's modes ('x' too);
// null with errno set when it can't be opened or isn't a plain file.
// `permissions` are a new file's; with `noLinks`, a symbolic link at the path
// is refused (ELOOP), and so is a plain file with another name too (EMLINK).
struct FileOpening {
  unsigned permissions = 0666;
  bool noLinks = false;
};
std::FILE* OpenRegularFile(const std::string& hostPath, const char* mode, FileOpening opening = {});

// Whether a file call that failed with `error` may work a moment later: an
// open that would wait (on another program's lease), no descriptor or memory
// left, an interrupted call.
bool IsPassingError(int error);
// Such a cause in the log's words, the system's own after it in brackets.
std::string PassingErrorText(int error);
// open(2) of `hostPath` with `flags` for reading (nothing is made), tried
// again for a moment while it fails for a passing cause. Every read of a file
// opens through here; OpenRegularFile's reading modes do. -1 with errno set.
int OpenToReadForAMoment(const std::string& hostPath, int flags);
// That `gamePath` can't be read now for `error`, in the log's words; logged
// with `consequence` after it.
std::string CantReadNowText(const std::string& gamePath, int error);
void LogCantReadNow(const std::string& gamePath, int error, const char* consequence);

// What a check before a save read at a name: nothing, or the file at the end
// of its links, known by device and inode and held open meanwhile, so that
// its number can't pass to a file made after it went.
class SeenFile {
 public:
  SeenFile() = default;
  // The file open as `file` (one the system can't tell matches no file).
  explicit SeenFile(std::FILE* file);
  SeenFile(SeenFile&& other) noexcept;
  SeenFile& operator=(SeenFile&& other) noexcept;
  ~SeenFile();

  bool There() const { return there_; }
  // Whether the file is held (false when no descriptor was left for it).
  bool Held() const { return held_ >= 0; }
  bool Is(std::uint64_t device, std::uint64_t inode) const {
    return held_ >= 0 && device == device_ && inode == inode_;
  }
  // Whether `hostPath`, links followed, still leads to what was seen.
  bool StandsAt(const std::string& hostPath) const;

 private:
  bool there_ = false;
  int held_ = -1;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// Every save of a file the game owns follows one rule. Through symbolic links
// the save reaches the file they lead to: the link stays a link and its target
// gets the new contents. Those go to a temporary file beside the target, are
// flushed to the disk and only then renamed over it, so a save stopped at any
// point leaves the old contents or the new, never a part. A save through a
// link also leaves, beside the link, a link to that temporary file until it is
// done: RemoveLeftoversOfSaves then finds through it what a killed run left
// beside the target, and, where the folder took no such note, beside the
// target itself. The temporary file is held locked until the save ends.
// A temporary name already taken, or held by another process for more than a
// moment, is passed over for the next; such holds are waited for a second in
// all.
class HostFileSave {
 public:
  // Starts a save of `hostPath`. A target that can't be replaced (a folder, a
  // device, a read-only file, links that go round) or whose folder takes no new
  // file is refused with a log line, and Stream is then null. Given `seen`
  // (kept until the save ends), the save replaces that alone: when the name
  // leads to another file then, or at Commit, it is refused with a log line.
  // Given `refusalLine` (kept as long), that line is put there instead.
  explicit HostFileSave(const std::string& hostPath, const SeenFile* seen = nullptr,
                        std::string* refusalLine = nullptr);
  // A save not committed is given up: the target is left as it was.
  ~HostFileSave();
  HostFileSave(const HostFileSave&) = delete;
  HostFileSave& operator=(const HostFileSave&) = delete;

  std::FILE* Stream() const { return file_; }
  // Puts what was written in the target's place; false (nothing changed) when
  // any write, the flush or the rename failed.
  bool Commit();

 private:
  enum class Hold { kHeld, kTaken, kBusy };
  // kTaken: the file at the name is no longer this save's; kBusy: another
  // process held it too long, and the name is passed over.
  Hold HoldTempFile(std::chrono::steady_clock::duration* waited);
  bool StillMine() const;
  bool StandsAsSeen() const;
  void Refuse(const char* why) const;
  void GiveUp();
  std::string name_;
  const SeenFile* seen_ = nullptr;
  std::string* refusalLine_ = nullptr;
  std::string target_;
  std::string temp_;
  std::string note_;  // beside the link, naming temp_; empty when none
  std::FILE* file_ = nullptr;
  int lock_ = -1;  // the same file, held locked while the save runs
};
// The whole of a save at once: `size` bytes of `data` as the new contents.
bool ReplaceHostFile(const std::string& hostPath, const void* data, std::size_t size,
                     const SeenFile* seen = nullptr, std::string* refusalLine = nullptr);

// Takes for the rest of the run the game folder's instance lock, the one
// StartLibrary checks when no second copy is allowed. Taken before the run's
// first save, it tells any later start that a copy may be saving here. A
// copy that finds it held goes on (StartLibrary refuses it later); a folder
// that can't be locked is logged and passes, as in StartLibrary.
void LockGameFolder();
// Removes what saves of `gamePaths` (the files the game saves) left when
// their runs ended part-way: beside each file, its name with a temporary
// ending, as a plain file or as a note, and when the file is a link, beside
// its target the plain files of this user named as that target with such an
// ending. A note takes with it only the file its own save made: the target
// of the link it sits beside, followed as a save follows it, with the note's
// ending, when the note names that file and it is a plain file of this user.
// Nothing else is looked at, and no process id is trusted: a save holds its
// temporary file locked until it is in place, so a file so held is another
// copy's save under way, in whatever process namespace that copy runs, and
// stays; any other is stale. Only a run that holds the game folder's lock,
// and is not saving, removes anything.
void RemoveLeftoversOfSaves(const std::vector<std::string>& gamePaths);
// A write beyond the process's file-size limit fails like any other write
// instead of ending the program. Called first thing at start-up.
void KeepWritesPastTheFileSizeLimitFailing();

using DataFileHandle = std::uint32_t;  // 0 is failure
struct DataFindData {
  char name[260];
  std::uint64_t size;
  int isDirectory;
};
// Twelve operations through which every file the kit loads is opened.
struct DataFileOps {
  DataFileHandle (*open)(const char* path, int readAhead, int ignored, int async);
  int (*close)(DataFileHandle handle);
  std::int64_t (*tell)(DataFileHandle handle);
  int (*seek)(DataFileHandle handle, std::int64_t offset, int origin);
  std::size_t (*read)(void* buffer, std::size_t elementSize, std::size_t count,
                      DataFileHandle handle);
  int (*atEnd)(DataFileHandle handle);
  int (*ready)(DataFileHandle handle);
  int (*setWorkingDirectory)(const char* path);
  int (*getWorkingDirectory)(char* buffer);
  std::intptr_t (*findFirst)(const char* pattern, DataFindData* data);
  int (*findNext)(std::intptr_t search, DataFindData* data);
  int (*findClose)(std::intptr_t search);
};
// The plain-file table the kit starts with.
const DataFileOps& PlainDataFileOps();
// Replaces the table (nullptr restores the plain one).
void SetDataFileOps(const DataFileOps* ops);
const DataFileOps& CurrentDataFileOps();
// Reads a whole data file through the table; false when it can't be opened or read.
bool ReadWholeDataFile(const char* gamePath, std::string* out);
// The first `maxBytes` of a data file and its whole size, through the table.
bool ReadDataFileHead(const char* gamePath, std::size_t maxBytes, std::string* head, std::int64_t* size);
