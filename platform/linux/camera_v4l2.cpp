// The Linux camera: a V4L2 capture device opened through libv4l2, which
// converts whatever the camera delivers (YUYV, MJPEG, ...) to BGR24 rows;
// those are widened to BGRA here. Buffers are memory-mapped and drained
// without blocking, so only the newest frame is handed out.
#include <errno.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/camera_source.h"

namespace tidemere {
namespace {

constexpr int buffer_count = 4;

bool refused(int error) { return error == EACCES || error == EPERM; }

// The error code is an argument so that callers can save errno before cleanup changes it; a
// permission error marks the exception as a refusal.
[[noreturn]] void device_failure(const char* message, int error) { throw CameraError(message, refused(error)); }

// Repeats a call that a signal interrupted. Other failures return -1 with errno intact, which
// callers use to tell "nothing ready" from a real error.
int xioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = v4l2_ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

// The same clock as V4L2's monotonic buffer stamps, so take_frame can compare the two.
double monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Capture nodes video0, video1, ... of the folder in number order.
std::vector<std::string> video_nodes(const std::string& folder) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code error;
  // With an error code the iterator does not throw on a missing or unreadable folder; the result
  // is then an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0) continue;
    if (!std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    found.emplace_back(std::stol(name.substr(5)), entry.path().string());
  }
  // Sorting on the number puts video10 after video2, which sorting on the path would not.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [number, path] : found) paths.push_back(path);
  return paths;
}

// Holds an open descriptor but does not close it; open_camera closes the ones it rejects.
struct Candidate {
  int fd = -1;
  std::string name;
};

// The best capture mode so far, where a lower score is better. A width of 0 means that nothing has
// been accepted yet.
struct Format {
  uint32_t width = 0, height = 0;
  uint32_t interval_numerator = 0, interval_denominator = 0;  // 0 = no rate known
  double score = 1e30;
};

// V4L2 gives seconds per frame, so the rate is the inverse: 1/30 yields 30. A zero on either side
// counts as unknown and yields 30.
double rate_of(uint32_t numerator, uint32_t denominator) {
  return numerator == 0 || denominator == 0 ? 30.0 : static_cast<double>(denominator) / numerator;
}

void consider(Format& best, uint32_t w, uint32_t h, uint32_t num, uint32_t den) {
  if (w == 0 || h == 0) return;
  const double score = camera_format_score(static_cast<int>(w), static_cast<int>(h), rate_of(num, den));
  // The strict comparison keeps the earlier mode on a tie, so the driver's enumeration order
  // decides between equals.
  if (score < best.score) best = {w, h, num, den, score};
}

// Rates offered at one size; a size without any is scored at 30 per second.
void consider_size(int fd, uint32_t pixel_format, uint32_t w, uint32_t h, Format& best) {
  v4l2_frmivalenum interval{};
  interval.pixel_format = pixel_format;
  interval.width = w;
  interval.height = h;
  bool any = false;
  for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
    any = true;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      consider(best, w, h, interval.discrete.numerator, interval.discrete.denominator);
    } else {
      // A continuous range: its ends, and 1/12 s where it lies inside.
      const v4l2_fract lo = interval.stepwise.min, hi = interval.stepwise.max;
      consider(best, w, h, lo.numerator, lo.denominator);
      consider(best, w, h, hi.numerator, hi.denominator);
      // The longest interval gives the slowest rate. For a range of 1/30 s to 1/5 s the rates run
      // from 30 down to 5, so 12 lies inside and is scored too.
      if (rate_of(hi.numerator, hi.denominator) <= 12 && rate_of(lo.numerator, lo.denominator) >= 12) {
        consider(best, w, h, 1, 12);
      }
      // A range is described by a single entry, so there is no further index to ask for.
      break;
    }
  }
  if (!any) consider(best, w, h, 0, 0);
}

// Walks pixel formats, then sizes, then rates, and keeps the best score over all of them.
// Enumeration ends when the driver rejects an index. The pixel format itself is not returned,
// because start asks libv4l2 for BGR24 whatever the camera sends.
Format choose_format(int fd) {
  Format best;
  v4l2_fmtdesc description{};
  description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
    if (description.flags & V4L2_FMT_FLAG_EMULATED) continue;  // libv4l2's conversions, not the camera's own
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        consider_size(fd, description.pixelformat, size.discrete.width, size.discrete.height, best);
      } else {
        // A range of sizes: the allowed size nearest 320 x 240.
        const auto& s = size.stepwise;
        const auto snap = [](uint32_t want, uint32_t lo, uint32_t hi, uint32_t step) {
          uint32_t v = std::clamp(want, lo, hi);
          // Rounds down to the step grid, which starts at lo rather than 0: with lo 48 and step
          // 32, a wanted 320 becomes 48 + 8 * 32 = 304.
          if (step > 1) v = lo + (v - lo) / step * step;
          return v;
        };
        consider_size(fd, description.pixelformat, snap(320, s.min_width, s.max_width, s.step_width),
                      snap(240, s.min_height, s.max_height, s.step_height), best);
        break;
      }
    }
  }
  return best;
}

// Owns the descriptor, the mapped buffers and the BGRA copy. start must succeed before take_frame
// is called; if it throws midway, the destructor releases whatever was set up by then.
class V4l2Camera final : public CameraSource {
 public:
  explicit V4l2Camera(int fd) : fd_(fd) {}
  ~V4l2Camera() override {
    // Streaming stops first so that the driver no longer fills the buffers when they are unmapped;
    // the descriptor goes last because the calls before it need it.
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const Mapping& m : mappings_) v4l2_munmap(m.start, m.length);
    v4l2_close(fd_);
  }

  void start(const Format& wanted) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = wanted.width;
    format.fmt.pix.height = wanted.height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) device_failure("camera format", errno);
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) throw CameraError("camera format", false);
    // The driver may adjust the requested size, so everything below uses the size it returned, not
    // the wanted one.
    width_ = static_cast<int>(format.fmt.pix.width);
    height_ = static_cast<int>(format.fmt.pix.height);
    if (width_ < 1 || height_ < 1 || width_ > camera_max_side || height_ > camera_max_side) {
      throw CameraError("camera frame size", false);
    }
    // Rows may be padded, so the driver's pitch is used, but never less than the 3 bytes per pixel
    // that widen reads.
    source_pitch_ = std::max<int>(static_cast<int>(format.fmt.pix.bytesperline), 3 * width_);
    if (wanted.interval_numerator != 0 && wanted.interval_denominator != 0) {
      v4l2_streamparm parameters{};
      parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      parameters.parm.capture.timeperframe = {wanted.interval_numerator, wanted.interval_denominator};
      xioctl(fd_, VIDIOC_S_PARM, &parameters);  // a camera that keeps its own rate is still usable
    }

    v4l2_requestbuffers request{};
    request.count = buffer_count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) device_failure("camera buffers", errno);
    // The driver may grant a different number of buffers than requested, so the loop follows the
    // returned count.
    for (uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) device_failure("camera buffers", errno);
      void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
      if (start == MAP_FAILED) device_failure("camera buffers", errno);
      // Recorded before queueing, so the destructor also unmaps this buffer if the next call
      // fails.
      mappings_.push_back({start, buffer.length});
      // Buffers are queued before streaming starts, to give the camera somewhere to write its
      // first frames.
      if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) device_failure("camera buffers", errno);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) device_failure("camera start", errno);
    streaming_ = true;
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  }

  // Returns false when no new frame is waiting or the newest one is damaged, and throws when the
  // device fails. The frame points into pixels_, so its contents last only until a later call
  // overwrites them or the camera is destroyed.
  bool take_frame(CameraFrame& frame) override {
    v4l2_buffer newest{};
    bool have = false;
    for (;;) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
        // The descriptor is non-blocking, so EAGAIN means that the queue has been drained.
        if (errno == EAGAIN) break;
        device_failure("camera disconnected", errno);
      }
      // An older frame goes straight back to the driver once a newer one is out, so at most two
      // buffers are held here at a time.
      if (have) requeue(newest);
      newest = buffer;
      have = true;
    }
    if (!have) return false;
    // The last row needs no padding: at 320 x 240 with a pitch of 1024, 1024 * 239 + 960 = 245696
    // bytes are enough.
    const bool complete = !(newest.flags & V4L2_BUF_FLAG_ERROR) && newest.index < mappings_.size() &&
                          newest.bytesused >= static_cast<uint32_t>(source_pitch_) * (height_ - 1) + 3u * width_;
    // The copy must precede the requeue below, after which the driver may overwrite the buffer.
    if (complete) widen(static_cast<const uint8_t*>(mappings_[newest.index].start));
    const double now = monotonic_now();
    double arrival = now;
    if ((newest.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
      const double stamped = static_cast<double>(newest.timestamp.tv_sec) + newest.timestamp.tv_usec * 1e-6;
      // A driver stamp is closer to the capture than the time of this call, but a zero or future
      // stamp is ignored in favour of now.
      if (stamped > 0 && stamped <= now) arrival = stamped;
    }
    // A damaged frame is given back as well; otherwise the driver would slowly run out of buffers.
    requeue(newest);
    if (!complete) return false;
    frame.pixels = pixels_.data();
    frame.pitch = 4 * width_;
    frame.width = width_;
    frame.height = height_;
    frame.arrival = arrival;
    return true;
  }

 private:
  struct Mapping {
    void* start;
    size_t length;
  };

  void requeue(v4l2_buffer& buffer) {
    if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) device_failure("camera disconnected", errno);
  }

  // Source rows are source_pitch_ bytes apart, output rows are packed at 4 * width_. Byte order
  // stays blue, green, red, with an opaque alpha added.
  void widen(const uint8_t* source) {
    for (int y = 0; y < height_; ++y) {
      const uint8_t* in = source + static_cast<size_t>(y) * source_pitch_;
      uint8_t* out = pixels_.data() + static_cast<size_t>(y) * width_ * 4;
      for (int x = 0; x < width_; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      }
    }
  }

  int fd_;
  bool streaming_ = false;
  int width_ = 0, height_ = 0, source_pitch_ = 0;
  std::vector<Mapping> mappings_;
  std::vector<uint8_t> pixels_;
};

}  // namespace

// Probes the nodes with plain system calls, keeps one, and only then brings in libv4l2. Throws
// rather than returning null.
std::unique_ptr<CameraSource> open_camera(const std::string& device_folder) {
  std::vector<Candidate> candidates;
  bool denied = false;
  for (const std::string& path : video_nodes(device_folder)) {
    // O_NONBLOCK is what lets take_frame drain the queue without waiting.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A refusal is only remembered here; it is reported if no other node turns out usable.
      denied = denied || refused(errno);
      continue;
    }
    v4l2_capability capability{};
    const bool queried = ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    // One device can expose several nodes. When the flag is set, device_caps describes this node
    // alone, while capabilities covers the whole device.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!queried || !(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
      close(fd);
      continue;
    }
    candidates.push_back({fd, reinterpret_cast<const char*>(capability.card)});
  }
  if (candidates.empty()) throw CameraError(denied ? "camera access denied" : "no camera", denied);

  std::vector<std::string> names;
  for (const Candidate& c : candidates) names.push_back(c.name);
  // Names are in candidate order, so the returned index applies to both lists.
  const int chosen = choose_camera_device(names);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (static_cast<int>(i) != chosen) close(candidates[i].fd);
  }
  const int fd = candidates[chosen].fd;
  // From here libv4l2 owns the descriptor and converts the camera's formats.
  if (v4l2_fd_open(fd, 0) < 0) {
    const int error = errno;
    close(fd);
    device_failure("camera open", error);
  }
  // The camera takes over the descriptor before the steps that can throw, so its destructor closes
  // it on failure.
  auto camera = std::make_unique<V4l2Camera>(fd);
  const Format format = choose_format(fd);
  if (format.width == 0) throw CameraError("camera format", false);
  camera->start(format);
  return camera;
}

}  // namespace tidemere
