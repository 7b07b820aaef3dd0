/*
 * Runs capture_frame on a real off-screen device and checks what comes out: PNG stills, the raw
 * frame stream and the error messages. The fixture's tests share one display_, and each starts by
 * rebuilding its targets and clearing them to a known colour, so no test depends on what the one
 * before it left. The stream helpers write_all and bgra_to_opaque_rgba are tested without a
 * device.
 */
#include "app/capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/error.h"
#include "tests/platform/png_reader.h"
#include "tests/platform/keep_libraries_loaded.h"
#include "tests/platform/xvfb_server.h"

namespace tidemere {
namespace {

const std::filesystem::path output_folder = std::filesystem::path(TIDEMERE_BINARY_DIR) / "capture_output";

// One surfaceless device for the whole suite, as a headless scripted run has.
class CaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This guard lives only until the function returns, so it covers the device's creation and not
    // the tests themselves.
    testing::NoDisplay no_display;
    display_ = new DisplayDevice(init_display(DisplayRequest{}));
    testing::keep_libraries_loaded();
    std::filesystem::create_directories(output_folder);
  }
  static void TearDownTestSuite() {
    destroy_display(*display_);
    delete display_;
  }

  // A frame of one colour, as the renderer would leave it before present.
  static void render_cleared_frame(int width, int height, gpu::Color colour) {
    // The last argument asks for full size. Without it the software cap would shrink the 1920x1080
    // still to 960x540 and the size check would fail.
    rebuild_targets(*display_, width, height, true);
    gpu::Pass pass;
    pass.action.colors[0].load_action = gpu::LoadAction::Clear;
    pass.action.colors[0].clear_value = colour;
    pass.swapchain = frame_targets(*display_);
    gpu::begin_pass(pass);
    gpu::end_pass();
    gpu::commit();
  }

  // Turns a thrown Error into its text. A capture that succeeds gives an empty string, which
  // matches none of the expected messages, so a missing failure also fails the test.
  static std::string error_of(const CaptureRequest& request, CaptureStaging& staging) {
    try {
      capture_frame(*display_, request, staging);
    } catch (const Error& error) {
      return error.what();
    }
    return "";
  }

  static inline DisplayDevice* display_ = nullptr;
};

// Exact 8-bit values, so the read-back can be compared byte for byte.
const gpu::Color coral{240 / 255.0f, 112 / 255.0f, 80 / 255.0f, 51 / 255.0f};

TEST_F(CaptureTest, StillsAreDecodableOpaqueRgbaOfTheRenderSize) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{1, 1}, {640, 360}, {1920, 1080}};
  testing::SystemZlib zlib;
  ASSERT_TRUE(zlib.loaded());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    render_cleared_frame(c.width, c.height, coral);
    CaptureRequest request;
    request.capture_path = output_folder / ("still_" + std::to_string(c.width) + ".png");
    CaptureStaging staging;
    capture_frame(*display_, request, staging);

    std::ifstream in(request.capture_path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testing::DecodedPng png = testing::decode_png(zlib, file);
    ASSERT_TRUE(png.ok) << png.problem;
    EXPECT_EQ(png.width, uint32_t(c.width));
    EXPECT_EQ(png.height, uint32_t(c.height));
    EXPECT_EQ(png.colour_type, 6);
    // Mismatches are counted and checked once per image; a check per pixel could print over two
    // million failures for the 1920x1080 case.
    size_t wrong = 0;
    for (size_t i = 0; i < png.rgba.size(); i += 4) {
      // The frame is cleared with alpha 51, so finding 255 here shows that a still is made opaque
      // and not just copied.
      if (png.rgba[i] != 240 || png.rgba[i + 1] != 112 || png.rgba[i + 2] != 80 || png.rgba[i + 3] != 255) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(CaptureTest, RecordRunsStreamRawBgraFramesOfExactSize) {
  render_cleared_frame(64, 36, coral);
  const auto path = output_folder / "stream.raw";
  // O_TRUNC drops what an earlier run left behind, because the size check below counts the whole
  // file.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  CaptureRequest request;
  request.record = true;
  request.stream_fd = fd;
  CaptureStaging staging;
  const int frames = 3;
  for (int i = 0; i < frames; ++i) capture_frame(*display_, request, staging);
  close(fd);
  // Three frames of 64 x 36 pixels at 4 bytes make 27,648 bytes, so a header or row padding would
  // show up here.
  EXPECT_EQ(std::filesystem::file_size(path), size_t(frames) * 64 * 36 * 4);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u);
  // B, G, R and the alpha as rendered.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{80, 112, 240, 51}));
  EXPECT_EQ(staging.pixels.size(), size_t(64) * 36 * 4);  // kept for the next frame
  release_capture_staging(staging);
  EXPECT_TRUE(staging.pixels.empty());
}

TEST_F(CaptureTest, FailuresCarryTheirMessages) {
  CaptureStaging staging;
  render_cleared_frame(8, 8, coral);
  CaptureRequest still;
  still.capture_path = output_folder / "missing-folder" / "x.png";
  EXPECT_EQ(error_of(still, staging), "save screenshot");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, a write to the pipe fails with EPIPE and also raises SIGPIPE, whose
  // default action ends the process.
  close(fds[0]);  // the encoder has gone away
  CaptureRequest record;
  record.record = true;
  record.stream_fd = fds[1];
  EXPECT_EQ(error_of(record, staging), "write native frame stream");
  close(fds[1]);
  // A SIGPIPE that was merely blocked during the write would stay pending and strike once
  // unblocked; sigpending makes such a leftover visible.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);  // nothing left to kill the process later

  // This comes last because the earlier steps need the targets. The path of still is as bad as
  // before, yet the message changes, so the frame is read before the file is saved.
  release_targets(*display_);
  EXPECT_EQ(error_of(still, staging), "capture backbuffer");
}

TEST(FrameStream, WriteAllDeliversEveryByteThroughAPipe) {
  // Far more than a pipe holds, so the writer sees partial writes.
  std::vector<uint8_t> data(3 * 1024 * 1024 + 17);
  // i * 31 alone repeats every 256 bytes. The shifted term adds one per 4096 bytes, so byte 0 is 0
  // and byte 4096 is 1, and lost or swapped blocks are noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<uint8_t> received;
  // The reader has to run alongside write_all: once the pipe is full, a blocking writer waits
  // until someone drains it.
  std::thread reader([&] {
    uint8_t buffer[5000];  // odd-sized reads
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.insert(received.end(), buffer, buffer + n);
  });
  EXPECT_TRUE(write_all(fds[1], data.data(), data.size()));
  // Closing the write end makes read return 0 and ends the reader's loop; joining before that
  // would hang.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received, data);
  EXPECT_FALSE(write_all(-1, data.data(), 1));
}

TEST(FrameStream, PixelsSwapToOpaqueRgba) {
  // Each group of four is one pixel: 250, 128, 0, 0 becomes 0, 128, 250, 255, with blue and red
  // swapped and even a zero alpha replaced.
  const uint8_t bgra[] = {1, 2, 3, 4, 250, 128, 0, 0, 9, 8, 7, 255};
  EXPECT_EQ(bgra_to_opaque_rgba(bgra, 3), (std::vector<uint8_t>{3, 2, 1, 255, 0, 128, 250, 255, 7, 8, 9, 255}));
  EXPECT_TRUE(bgra_to_opaque_rgba(bgra, 0).empty());
}

}  // namespace
}  // namespace tidemere
