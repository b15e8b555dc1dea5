/*
 * Gives each test a private temporary working folder and helpers around it: files are written,
 * read and listed relative to it, CP932 and PNG bytes are made for fixtures, and a file-size limit
 * can be held for the life of an object. TempDirTest::SetUp makes the folder from the running
 * test's name and changes into it; TearDown changes back and removes it. NullKitTest and
 * GlTargetTest run the base SetUp first and shut the library down before the base TearDown removes
 * the folder. A static initializer sets headless environment defaults at load time without
 * overriding values already set.
 */
#include "common/test_env.h"

#include <iconv.h>

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "platform/kit.h"
#include "platform/kit_test.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace qmtest {

fs::path MakeTempDir(const std::string& tag) {
  std::random_device rd;
  // Up to 100 random names are tried; create_directory gives false both for an existing name and
  // on error (caught in ec), so a collision just draws again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("qm_" + tag + "_" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void CopyRunData(const fs::path& dest) {
  const fs::path run = QM_RUN_DIR;
  // A sub-folder is copied only if it was built; overwrite_existing lets a repeated call refresh
  // files already copied.
  for (const char* sub : {"dat", "model", "audio"}) {
    if (fs::exists(run / sub))
      fs::copy(run / sub, dest / sub, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

std::string Cp932(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no UTF-8 to CP932 conversion";
    return {};
  }
  // A CP932 character never takes more bytes than its UTF-8 form, so twice the input plus slack is
  // ample room.
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t left = in.size(), room = out.size();
  // On an unconvertible character iconv stops there; the test is failed, but the bytes converted
  // so far are still returned.
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "not convertible to CP932: " << in;
  }
  iconv_close(cd);
  // room is what iconv left unwritten, so this trims to the output: "あ" is 3 UTF-8 bytes, the
  // buffer 10, CP932 writes 2, room is 8, size becomes 2.
  out.resize(out.size() - room);
  return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // A bare file name has no parent, so create_directories is never handed an empty path.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previous_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  // SIGXFSZ is ignored before the limit drops, so a write past it fails with EFBIG instead of
  // killing the test process.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  // Only the soft limit is restored; re-reading keeps whatever hard limit is current.
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previous_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the size needed; a row stride of 0 means rows
  // packed at width times 4 bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  bytes.resize(size);
  return bytes;
}

void TempDirTest::SetUp() {
  previous_ = fs::current_path();
  // There is no test info outside a running test, hence the fallback tag.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = info ? info->name() : "test";
  for (char& c : tag)
    if (c == '/' || c == '\\') c = '_';  // parameterised names carry a '/'
  dir_ = MakeTempDir(tag);
  fs::current_path(dir_);
}

void NullKitTest::SetUp() {
  TempDirTest::SetUp();
  PrepareFolder();
  // A fatal failure in PrepareFolder stops here, before the renderer is switched or the library
  // started.
  if (HasFatalFailure()) return;
  KitSetNullRenderer(true);
  ASSERT_EQ(StartLibrary(), 0);
}

void NullKitTest::TearDown() {
  ShutdownLibrary();
  KitSetNullRenderer(false);
  TempDirTest::TearDown();
}

void GlTargetTest::SetUp() {
  TempDirTest::SetUp();
  KitSetNullRenderer(false);
  ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
  ASSERT_EQ(ChangeWindowMode(1), 0);
  ASSERT_EQ(StartLibrary(), 0);
  // The render-target flag is turned on just around MakeGraph and off before any assertion can
  // return early.
  SetCreateAsRenderTarget(1);
  target_ = MakeGraph(targetWidth_, targetHeight_, 0);
  SetCreateAsRenderTarget(0);
  ASSERT_GT(target_, 0);
  ASSERT_EQ(SelectRenderTarget(target_), 0);
}

void GlTargetTest::TearDown() {
  ShutdownLibrary();
  TempDirTest::TearDown();
}

std::uint32_t GlTargetTest::Pixel(int x, int y, int target) {
  std::vector<std::uint32_t> px;
  // A target of 0 means the fixture's own; a failed read yields pixel 0.
  EXPECT_TRUE(KitReadPixels(target ? target : target_, x, y, 1, 1, &px));
  return px.empty() ? 0 : px[0];
}

void TempDirTest::TearDown() {
  // Leaves the folder before deleting it; errors land in ec so teardown never throws.
  fs::current_path(previous_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

}  // namespace qmtest

namespace {
// Every test program runs headless unless its caller says otherwise: GL on the
// software rasterizer with no display, silent audio, boxes that answer themselves.
const bool kHeadlessDefaults = [] {
  // The third argument 0 keeps a value already set, so a caller can still choose a real driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("QM_HEADLESS", "1", 0);
  return true;
}();
}  // namespace
