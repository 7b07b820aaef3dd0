#include "app/capture.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#include <time.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <new>

#include "app/png_writer.h"
#include "platform/error.h"

namespace tidemere {
namespace {

#ifdef _WIN32
// Windows has no SIGPIPE: a write to a pipe whose reader quit just fails.
// Frames are bytes, so the stream must not translate line ends.
class SigpipeHold {
 public:
  void broke() {}
};
void prepare_stream(int fd) { _setmode(fd, _O_BINARY); }
#else
void prepare_stream(int) {}
// SIGPIPE would end the process silently when the encoder reading our
// standard output quits; while writing it is held back so the write fails
// with EPIPE instead and becomes a reported error. A SIGPIPE raised by our
// own write is consumed; the thread's signal mask is restored afterwards.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHold() {
    if (broke_ && !was_pending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  void broke() { broke_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool was_pending_ = false;
  bool broke_ = false;
};

#endif

}  // namespace

void release_capture_staging(CaptureStaging& staging) {
  staging.pixels.clear();
  staging.pixels.shrink_to_fit();
}

void check_record_stream(int fd) {
  if (::isatty(fd)) fail("--record needs standard output redirected to a file or a pipe");
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  prepare_stream(fd);
  SigpipeHold hold;
  size_t written = 0;
  while (written < size) {
    ssize_t n = write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno == EPIPE) hold.broke();
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

std::vector<uint8_t> bgra_to_opaque_rgba(const uint8_t* bgra, size_t pixel_count) {
  std::vector<uint8_t> rgba(pixel_count * 4);
  for (size_t i = 0; i < pixel_count; ++i) {
    rgba[i * 4 + 0] = bgra[i * 4 + 2];
    rgba[i * 4 + 1] = bgra[i * 4 + 1];
    rgba[i * 4 + 2] = bgra[i * 4 + 0];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

void capture_frame(const DisplayDevice& display, const CaptureRequest& request, CaptureStaging& staging) {
  gpu::Image frame = final_image(display);
  const int width = display.render_width;
  const int height = display.render_height;
  if (width <= 0 || height <= 0 || gpu::query_image_state(frame) != gpu::ResourceState::Valid) {
    fail("capture backbuffer");
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  try {
    staging.pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    fail("capture staging");
  }
  if (!gpu::read_image(frame, staging.pixels.data(), staging.pixels.size())) fail("read capture");

  if (request.record) {
    // read_image packs rows without padding, so the frame goes in one write.
    if (!write_all(request.stream_fd, staging.pixels.data(), bytes)) fail("write native frame stream");
    return;
  }
  std::vector<uint8_t> rgba = bgra_to_opaque_rgba(staging.pixels.data(), bytes / 4);
  if (!write_png(request.capture_path, width, height, rgba.data())) fail("save screenshot");
}

}  // namespace tidemere
