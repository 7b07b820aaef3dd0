// Scripted runs' output without screen grabbing: the finished frame is read
// back after rendering and before present, and either streamed as raw
// pixels (record runs, for a video encoder reading a pipe) or written once
// as a PNG still (capture runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/display.h"

namespace tidemere {

struct CaptureRequest {
  bool record = false;                 // true: raw frame to stream_fd; false: PNG to capture_path
  std::filesystem::path capture_path;  // the still's file
  int stream_fd = 1;                   // standard output
};

// The read-back buffer, reused across the frames of a record run and
// released when the frame targets are rebuilt and at the end of the loop.
struct CaptureStaging {
  std::vector<uint8_t> pixels;  // B, G, R, A rows of the last frame read back
};

void release_capture_staging(CaptureStaging& staging);

// Reads the display's finished frame (render_width x render_height) back.
// Record: writes height rows of width x 4 bytes, B, G, R, A as rendered,
// top row first, no header (Error "write native frame stream" when not every
// byte could be written). Capture: writes the frame as an opaque RGBA PNG
// (Error "save screenshot"). Reading back fails with "capture backbuffer"
// when there is no finished frame, "capture staging" when the buffer cannot
// be had and "read capture" when the device refuses the read.
void capture_frame(const DisplayDevice& display, const CaptureRequest& request, CaptureStaging& staging);

// A record run streams binary frames to standard output; a terminal there
// would only fill with garbage, so the run is refused (Error "--record needs
// standard output redirected to a file or a pipe") before anything starts.
void check_record_stream(int fd);

// Writes every byte to the descriptor, continuing after short writes and
// interrupted calls. A reader that has gone away (a closed pipe) is a failed
// write, not the end of the process. True when all bytes were written.
bool write_all(int fd, const uint8_t* data, size_t size);

// B, G, R, A pixels to R, G, B, 255, the still's pixel order.
std::vector<uint8_t> bgra_to_opaque_rgba(const uint8_t* bgra, size_t pixel_count);

}  // namespace tidemere
