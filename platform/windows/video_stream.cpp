/*
 * Keeps the newest sample of a camera's source reader and turns samples into pixels. attach makes
 * the first request, and each callback then stores its sample and makes the next, so the chain
 * runs until a request or the stream fails or detach drops the reader. take hands the stored
 * sample over with its reference, which the caller must release. One mutex guards the reader,
 * sample, arrival time and result between the threads.
 */
#include "platform/windows/video_stream.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/camera_source.h"
#include "platform/windows/camera_frame.h"
#include "platform/windows/com_object.h"

namespace tidemere {
namespace {

double steady_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void frame_failure(HRESULT result) { throw CameraError("camera frame", result == E_ACCESSDENIED); }

}  // namespace

HRESULT VideoStream::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IMFSourceReaderCallback))) {
    *out = static_cast<IMFSourceReaderCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG VideoStream::AddRef() { return ++references_; }

ULONG VideoStream::Release() {
  // The count comes from the decrement itself: reading references_ again could touch an object
  // another thread has already deleted.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

VideoStream::~VideoStream() { detach(); }

HRESULT VideoStream::OnReadSample(HRESULT status, DWORD, DWORD flags, LONGLONG, IMFSample* sample) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // After detach a late callback ends here and makes no further request.
  if (!reader_) return S_OK;
  const DWORD ending = static_cast<DWORD>(MF_SOURCE_READERF_ERROR) | static_cast<DWORD>(MF_SOURCE_READERF_ENDOFSTREAM) |
                       static_cast<DWORD>(MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED);
  if (FAILED(status) || (flags & ending)) {
    // The flags can report an ending while the status is a success, so E_FAIL stands for it.
    // Returning without a request stops the chain and keeps this result.
    result_ = FAILED(status) ? status : E_FAIL;
    return S_OK;
  }
  // A callback may carry no sample. The kept one then stays, and the next is still requested.
  if (sample) {
    if (sample_) sample_->Release();
    sample->AddRef();
    sample_ = sample;
    arrival_ = steady_now();
  }
  result_ = request();
  return S_OK;
}

void VideoStream::attach(IMFSourceReader* reader) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  reader->AddRef();
  reader_ = reader;
  result_ = request();
}

void VideoStream::detach() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The reader holds its callback and this object holds the reader, so letting go here breaks the
  // cycle that would keep both alive.
  if (reader_) std::exchange(reader_, nullptr)->Release();
  if (sample_) std::exchange(sample_, nullptr)->Release();
}

HRESULT VideoStream::take(IMFSample** sample, double& arrival) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *sample = std::exchange(sample_, nullptr);
  arrival = arrival_;
  return result_;
}

HRESULT VideoStream::request() {
  return reader_->ReadSample(static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, nullptr, nullptr, nullptr,
                             nullptr);
}

void copy_sample_frame(IMFSample* sample, int width, int height, int32_t pitch, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(width) * height * 4);
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT result = sample->ConvertToContiguousBuffer(buffer.put());
  if (FAILED(result)) frame_failure(result);
  ComPtr<IMF2DBuffer> planar;
  if (SUCCEEDED(buffer->QueryInterface(__uuidof(IMF2DBuffer), planar.put_void()))) {
    BYTE* top = nullptr;
    LONG planar_pitch = 0;
    result = planar->Lock2D(&top, &planar_pitch);
    if (FAILED(result)) frame_failure(result);
    // The pitch is negative for bottom-up rows, so its size is compared: a width of 640 needs at
    // least 2560 bytes.
    const bool usable = top && std::labs(planar_pitch) >= 4L * width;
    if (usable) copy_frame_rows(top, planar_pitch, width, height, out.data());
    planar->Unlock2D();
    // frame_failure throws, so it has to wait until the buffer is unlocked.
    if (!usable) frame_failure(E_FAIL);
    return;
  }
  BYTE* data = nullptr;
  DWORD capacity = 0, length = 0;
  result = buffer->Lock(&data, &capacity, &length);
  if (FAILED(result)) frame_failure(result);
  const uint8_t* top = frame_top_row(data, length, width, height, pitch);
  if (top) copy_frame_rows(top, pitch, width, height, out.data());
  buffer->Unlock();
  if (!top) frame_failure(E_FAIL);
}

}  // namespace tidemere
