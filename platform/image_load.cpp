// Image decoding: JPEG recognised by content first, then PNG, then BMP.
#include <SDL.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/gfx_internal.h"

namespace gfx {
namespace {

// Larger pictures than this are refused rather than allocated.
constexpr int kMaxSide = 16384;

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

void JpegSilent(j_common_ptr) {}

bool DecodeJpeg(const std::string& bytes, Pixels* out) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegSilent;
  // Everything the jump can skip over lives outside this frame's locals.
  std::vector<std::uint8_t>& rgb = out->rgba;
  std::vector<std::uint8_t> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  rgb.assign(static_cast<std::size_t>(w) * h * 4, 255);
  row.resize(static_cast<std::size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    std::uint8_t* dst = &rgb[static_cast<std::size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      dst[x * 4 + 0] = row[x * 3 + 0];
      dst[x * 4 + 1] = row[x * 3 + 1];
      dst[x * 4 + 2] = row[x * 3 + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out->width = w;
  out->height = h;
  return true;
}

bool DecodePng(const std::string& bytes, Pixels* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
      image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    out->rgba.clear();
    return false;
  }
  return true;
}

bool DecodeBmp(const std::string& bytes, Pixels* out) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  SDL_Surface* surface = SDL_LoadBMP_RW(rw, 1);
  if (!surface) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return false;
  bool ok = rgba->w > 0 && rgba->h > 0 && rgba->w <= kMaxSide && rgba->h <= kMaxSide;
  if (ok) {
    out->width = rgba->w;
    out->height = rgba->h;
    out->rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
      std::memcpy(&out->rgba[static_cast<std::size_t>(y) * rgba->w * 4],
                  static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                  static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  return ok;
}

}  // namespace

bool DecodeImage(const std::string& bytes, Pixels* out) {
  if (bytes.size() < 4 || bytes.size() > 0x7FFFFFFF) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return DecodeJpeg(bytes, out);
  if (bytes.size() >= 8 && png_sig_cmp(b, 0, 8) == 0) return DecodePng(bytes, out);
  if (b[0] == 'B' && b[1] == 'M') return DecodeBmp(bytes, out);
  return false;
}

}  // namespace gfx
