// The source reader's callback and what is done with a sample it keeps.
// Media Foundation calls `VideoStream` on its own threads: every sample
// replaces the one before (the camera thread takes only the newest), each
// one asks the reader for the next, and the first failure of the stream
// stops the requests and is kept for the camera thread to raise.
#pragma once

#include <windows.h>
// After windows.h.
#include <mfidl.h>
#include <mfobjects.h>
#include <mfreadwrite.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tidemere {

class VideoStream final : public IMFSourceReaderCallback {
 public:
  VideoStream() = default;  // one reference, the creator's
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMFSourceReaderCallback
  HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD stream, DWORD flags, LONGLONG timestamp,
                                         IMFSample* sample) override;
  HRESULT STDMETHODCALLTYPE OnFlush(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnEvent(DWORD, IMFMediaEvent*) override { return S_OK; }

  // ---- The camera thread's side ----
  // Starts the requests: from here each sample asks for the next.
  void attach(IMFSourceReader* reader);
  // Ends them: later callbacks are ignored, the kept sample is let go.
  void detach();
  // The stream's state (its first failure, or the result of the last
  // request) and the newest sample, handed over (null when none came since
  // the last take), with its arrival on the steady clock.
  HRESULT take(IMFSample** sample, double& arrival);

 private:
  ~VideoStream();
  HRESULT request();

  std::atomic<ULONG> references_{1};
  // Recursive: a reader may answer a request before ReadSample returns.
  std::recursive_mutex mutex_;
  IMFSourceReader* reader_ = nullptr;
  IMFSample* sample_ = nullptr;
  double arrival_ = 0;
  HRESULT result_ = S_OK;
};

// The pixels of a sample of 32-bit RGB frames of `width` x `height` as
// top-down BGRA rows with alpha 255 in `out` (resized to fit). Buffers that
// lock in two dimensions give their own first row and pitch; others are
// laid out by `pitch` (the media type's default stride; negative for
// bottom-up rows). Throws CameraError when the buffer does not hold the
// frame.
void copy_sample_frame(IMFSample* sample, int width, int height, int32_t pitch, std::vector<uint8_t>& out);

}  // namespace tidemere
