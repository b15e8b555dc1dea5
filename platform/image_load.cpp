// Image decoding: JPEG recognised by content first, then PNG, then BMP.
#include <SDL.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/gfx_internal.h"

namespace gfx {
namespace {

// Larger pictures than these are refused rather than allocated (the largest
// sheet the game ships is 2040 x 2000).
constexpr int kMaxSide = 8192;
// 8192 x 8192 x 4 bytes is exactly 256 << 20, so a picture within both side limits never exceeds
// this byte limit.
constexpr std::uint64_t kMaxDecodedBytes = 256u << 20;

// Takes 64-bit sizes so that width * height * 4 cannot overflow. A zero side is refused.
bool SizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height * 4 <= kMaxDecodedBytes;
}

// mgr comes first, so the pointer libjpeg keeps in info->err, which is &mgr, can be cast back to
// the whole JpegError.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return. This jumps back to the setjmp in DecodeJpeg, which
// destroys the decompressor and returns false.
void JpegFail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Keeps libjpeg's warnings and messages from being printed.
void JpegSilent(j_common_ptr) {}

bool DecodeJpeg(const std::string& bytes, Pixels* out) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegSilent;
  // Everything the jump can skip over lives outside this frame's locals.
  PixelBytes& rgb = out->rgba;
  std::vector<std::uint8_t> row;
  // Nonzero only when a later libjpeg call failed through JpegFail.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  // With require_image TRUE, a stream holding only tables gives a result other than JPEG_HEADER_OK
  // and is refused.
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  // The output size is only known after jpeg_start_decompress. Anything that does not come out as
  // three components is refused.
  if (w <= 0 || h <= 0 || !SizeAllowed(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)) ||
      info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Filled with 255 so every alpha byte is opaque; the row loop below writes only R, G and B.
  rgb.assign(static_cast<std::size_t>(w) * h * 4, 255);
  row.resize(static_cast<std::size_t>(w) * 3);
  // Each scanline is decoded into `row` (w x 3 bytes), then spread to four bytes a pixel.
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

}  // namespace

// What one PNG read needs; kept out of the frames that hold a setjmp.
struct PngRows::Reader {
  // Not owned: the caller's bytes, which PngRows requires to outlive it.
  const std::string* bytes = nullptr;
  // The read offset into `bytes` for PngReadData.
  std::size_t position = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // One pointer a row into the caller's RGBA buffer for the current band.
  std::vector<png_bytep> rows;
};

namespace {

// Compares the bytes left rather than position + length, which cannot wrap. Short data goes
// through png_error to PngFail.
void PngReadData(png_structp png, png_bytep data, std::size_t length) {
  auto* read = static_cast<PngRows::Reader*>(png_get_io_ptr(png));
  if (read->bytes->size() - read->position < length) png_error(png, "truncated");
  std::memcpy(data, read->bytes->data() + read->position, length);
  read->position += length;
}

// Jumps to the setjmp of whichever of ReadPngHeader or ReadPngRows is running.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngSilent(png_structp, png_const_charp) {}

// Every valid PNG (any depth, palette, grey, interlaced) read as 8-bit RGBA.
bool ReadPngHeader(PngRows::Reader* read, png_uint_32* width, png_uint_32* height, bool* interlaced) {
  png_structp png = read->png;
  png_infop info = read->info;
  // Every libpng call below may longjmp here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, read, PngReadData);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeAllowed(w, h)) return false;
  // Deflate packs at most about 1032 bytes into one, so a header claiming
  // more pixel data than that is damage: refused before anything is sized by it.
  const std::uint64_t claimed = static_cast<std::uint64_t>(png_get_rowbytes(png, info)) * h;
  // Uses the row size before the transforms. A 1000-byte file allows 1000 x 1032 + 4096 =
  // 1,036,096 bytes, so a header claiming 4096 rows of 16384 bytes is refused.
  if (claimed > static_cast<std::uint64_t>(read->bytes->size()) * 1032 + 4096) return false;
  // Palette and low-depth pixels grow to 8 bits, 16-bit pixels shrink to 8, and grey becomes RGB.
  // An opaque alpha is added where there is none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  *interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  // After png_read_update_info the row size reflects the transforms, and it must be exactly four
  // bytes a pixel.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 4) return false;
  *width = w;
  *height = h;
  return true;
}

// Interlaced pictures come in passes over every row, so they are read whole.
bool ReadPngRows(PngRows::Reader* read, bool whole, bool last) {
  // The jump buffer must belong to a frame that is live during the reads, so it is set again on
  // each call.
  if (setjmp(png_jmpbuf(read->png))) return false;
  if (whole) png_read_image(read->png, read->rows.data());
  else
    png_read_rows(read->png, read->rows.data(), nullptr, static_cast<png_uint_32>(read->rows.size()));
  // Only after the last row: png_read_end reads the chunks that follow the pixel data.
  if (last) png_read_end(read->png, nullptr);
  return true;
}

}  // namespace

PngRows::PngRows(const std::string& bytes) : reader_(std::make_unique<Reader>()) { reader_->bytes = &bytes; }

PngRows::~PngRows() {
  // info may still be null if Open stopped early; png_destroy_read_struct accepts that.
  if (reader_->png) png_destroy_read_struct(&reader_->png, &reader_->info, nullptr);
}

bool PngRows::Open() {
  const std::string& bytes = *reader_->bytes;
  // The signature is checked before any libpng struct is made.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return false;
  reader_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngSilent);
  if (reader_->png == nullptr) return false;
  reader_->info = png_create_info_struct(reader_->png);
  if (reader_->info == nullptr) return false;
  png_uint_32 w = 0, h = 0;
  if (!ReadPngHeader(reader_.get(), &w, &h, &interlaced_)) return false;
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  return true;
}

bool PngRows::Read(int rows, std::uint8_t* rgba) {
  // Refuses reads after an earlier failure or a failed Open (width_ 0), and bands that would run
  // past the end. With height 100 and 90 rows read, 11 rows are refused. An interlaced picture
  // must be read in one call of every row.
  if (failed_ || width_ == 0 || rows <= 0 || rows > height_ - rowsRead_ || (interlaced_ && rows != height_)) {
    return false;
  }
  try {
    // A failed allocation marks the reader failed, as damage does.
    reader_->rows.resize(static_cast<std::size_t>(rows));
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return false;
  }
  for (int y = 0; y < rows; ++y) reader_->rows[y] = rgba + static_cast<std::size_t>(y) * width_ * 4;
  // `last` is true when this band reaches the final row, so the file's end is checked with it.
  failed_ = !ReadPngRows(reader_.get(), interlaced_, rowsRead_ + rows == height_);
  rowsRead_ += rows;
  return !failed_;
}

namespace {

// Reads every row in one call, which an interlaced picture requires anyway.
bool DecodePng(const std::string& bytes, Pixels* out) {
  PngRows rows(bytes);
  bool ok = false;
  try {
    if (rows.Open()) {
      // The bytes come from SystemPages, whose failed mmap throws the bad_alloc caught below.
      out->rgba.assign(static_cast<std::size_t>(rows.Width()) * rows.Height() * 4, 0);
      ok = rows.Read(rows.Height(), out->rgba.data());
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) {
    out->width = rows.Width();
    out->height = rows.Height();
  } else {
    // On failure `out` is left empty, never holding part of a picture.
    out->rgba.clear();
    out->width = out->height = 0;
  }
  return ok;
}

// Little-endian: the loop starts at the highest byte. Bytes 36 00 00 00 give 54.
std::uint32_t BmpField(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) {
    v = v << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return v;
}

// The header's size against the bounds and, for unpacked pixels, against the
// bytes the file holds: checked before the decoder allocates by it.
bool BmpHeaderPlausible(const std::string& bytes) {
  // 26 bytes hold every field the 12-byte core header needs.
  if (bytes.size() < 26) return false;
  const std::uint32_t dataOffset = BmpField(bytes, 10, 4);
  const std::uint32_t headerSize = BmpField(bytes, 14, 4);
  std::int64_t width, height;
  std::uint32_t bits, compression = 0;
  // A 12-byte header has unsigned 16-bit fields; larger headers have signed 32-bit width and
  // height.
  if (headerSize == 12) {
    width = BmpField(bytes, 18, 2);
    height = BmpField(bytes, 20, 2);
    bits = BmpField(bytes, 24, 2);
  } else {
    if (bytes.size() < 34) return false;
    width = static_cast<std::int32_t>(BmpField(bytes, 18, 4));
    height = static_cast<std::int32_t>(BmpField(bytes, 22, 4));
    bits = BmpField(bytes, 28, 2);
    compression = BmpField(bytes, 30, 4);
  }
  // A negative height means rows are stored top first; only its size matters here.
  if (height < 0) height = -height;
  if (width <= 0 || !SizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    return false;
  }
  // Uncompressed and bitfield layouts have a size known from the header. Compressed data is passed
  // on with only the size limits checked.
  const bool unpacked = compression == 0 || compression == 3 || compression == 6;
  if (!unpacked) return true;
  // Rows are padded to four bytes: a width of 3 at 24 bits gives (72 + 31) / 32 x 4 = 12 bytes.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // dataOffset is checked first so the subtraction cannot wrap.
  return dataOffset <= bytes.size() && rowBytes * static_cast<std::uint64_t>(height) <= bytes.size() - dataOffset;
}

bool DecodeBmp(const std::string& bytes, Pixels* out) {
  if (!BmpHeaderPlausible(bytes)) return false;
  // The int cast holds because DecodeImage refuses anything over 0x7FFFFFFF bytes.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  SDL_Surface* surface = SDL_LoadBMP_RW(rw, 1);
  if (!surface) return false;
  // SDL_PIXELFORMAT_RGBA32 puts bytes in R, G, B, A order in memory on any byte order, as Pixels
  // expects.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return false;
  bool ok = rgba->w > 0 && rgba->h > 0 &&
            SizeAllowed(static_cast<std::uint64_t>(rgba->w), static_cast<std::uint64_t>(rgba->h));
  if (ok) {
    out->width = rgba->w;
    out->height = rgba->h;
    out->rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copies row by row because the surface's pitch may be wider than w x 4.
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
  // Only the content decides the format: a JPEG starts with FF D8 FF.
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return DecodeJpeg(bytes, out);
  if (bytes.size() >= 8 && png_sig_cmp(b, 0, 8) == 0) return DecodePng(bytes, out);
  if (b[0] == 'B' && b[1] == 'M') return DecodeBmp(bytes, out);
  return false;
}

}  // namespace gfx
