// Pictures as the kit's image reader gets them through the data layer: the
// input is the file. A picture that loads is measured, cut into sub-images
// (inside and across its edges) and drawn, then released.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "platform/kit.h"

namespace {

// An 8×8, 24-bit uncompressed BMP: a 14-byte file header and a 40-byte info header put the pixels
// at offset 54, and each row of 24 bytes needs no padding.
std::string TinyBmp() {
  constexpr int kSide = 8;
  constexpr int kRow = kSide * 3;  // a multiple of 4 already
  std::string out = "BM";
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  auto le16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  // File size: 54 + 24 × 8 = 246 bytes.
  le32(54 + kRow * kSide);
  le32(0);
  le32(54);
  le32(40);
  le32(kSide);
  le32(kSide);
  le16(1);
  le16(24);
  // The six remaining info fields (compression, image size, both resolutions and both colour
  // counts) are zero.
  for (int i = 0; i < 6; ++i) le32(0);
  // Pixel bytes i × 7, cut to 8 bits, give a varied pattern.
  for (int i = 0; i < kRow * kSide; ++i) out.push_back(static_cast<char>(i * 7));
  return out;
}

// A 16×16 RGB gradient compressed into a buffer that jpeg_mem_dest allocates; the bytes are copied
// out before the buffer is freed.
std::string TinyJpeg() {
  constexpr int kSide = 16;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Defaults depend on in_color_space, so they must be set after it.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide * 3; ++x) row[x] = static_cast<unsigned char>(x * 9 + y * 13);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(false);
  if (fuzzkit::WantSeeds()) {
    fuzzkit::WriteSeed("books.png", fuzzkit::ReadFile("model/books.png"));
    fuzzkit::WriteSeed("tiny.bmp", TinyBmp());
    fuzzkit::WriteSeed("tiny.jpg", TinyJpeg());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::WriteFile("dat/fuzz.img", std::string_view(reinterpret_cast<const char*>(data), size));
  const int image = LoadImageFile("dat\\fuzz.img", 0);
  if (image == -1) return 0;
  int width = 0, height = 0;
  if (GetImageSize(image, &width, &height) != 0 || width <= 0 || height <= 0)
    fuzzkit::Fail("a loaded picture has no size");
  // With a 5×3 picture: the second cut is 3×2 from (2,1), inside; the third spans x 2..7, past the
  // edge, so it must be refused. Only a picture 1 pixel wide keeps that cut inside.
  std::vector<int> parts = {CutSubImage(0, 0, width, height, image),
                            CutSubImage(width / 2, height / 2, width - width / 2, height - height / 2, image),
                            CutSubImage(width / 2, 0, width, 1, image)};
  if (parts[0] == -1 || parts[1] == -1) fuzzkit::Fail("a cut inside the picture failed");
  if (parts[2] != -1 && width > 1) fuzzkit::Fail("a cut across the picture's edge was made");
  DrawImage(0, 0, image, 1);
  DrawImageRotated(100, 100, 1.5, 0.3, parts[1], 1, 1);
  // The sub-images are released before the picture they were cut from.
  for (int part : parts)
    if (part != -1) ReleaseImage(part, 0);
  ReleaseImage(image, 0);
  return 0;
}
