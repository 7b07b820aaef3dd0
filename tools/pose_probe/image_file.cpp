/*
 * Tells the format from the first bytes of the file, not from its name, and hands the file to
 * libpng or libjpeg. Both paths end in tightly packed rows of four bytes per pixel, and both turn
 * a decoder failure into the same Error, which names the path.
 */
#include "tools/pose_probe/image_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "platform/error.h"

namespace tidemere {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

[[noreturn]] void unreadable(const std::string& path) { throw Error("Cannot read image " + path); }

BgraImage read_png(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) unreadable(path);
  image.format = PNG_FORMAT_BGRA;
  BgraImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    unreadable(path);
  }
  return out;
}

// The manager must stay the first member: jpeg_fail gets a pointer to it and casts that back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and the handler must not return, so this jumps back
// into read_jpeg.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

BgraImage read_jpeg(const std::string& path, FILE* file) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  BgraImage out;
  std::vector<uint8_t> row;
  // A later decoding error lands here with 1. The buffers are declared above this point so that
  // the jump skips no destructor and the throw frees them.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    unreadable(path);
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Has to come after the header, which sets the default, and before decompression starts.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  row.resize(static_cast<size_t>(out.width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const int y = static_cast<int>(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
    for (int x = 0; x < out.width; ++x) {
      dst[x * 4 + 0] = row[x * 3 + 2];
      dst[x * 4 + 1] = row[x * 3 + 1];
      dst[x * 4 + 2] = row[x * 3 + 0];
      dst[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

}  // namespace

BgraImage read_image_file(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) unreadable(path);
  unsigned char magic[8] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, file.get());
  if (got >= 8 && png_sig_cmp(magic, 0, 8) == 0) {
    // read_png opens the path itself, so this handle is no longer needed.
    file.reset();
    return read_png(path);
  }
  if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) {
    // The signature check has consumed up to eight bytes that libjpeg needs to see.
    std::rewind(file.get());
    return read_jpeg(path, file.get());
  }
  unreadable(path);
}

}  // namespace tidemere
