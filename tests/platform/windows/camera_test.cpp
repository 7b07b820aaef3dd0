// The Windows camera. Wine has no video capture devices, so the device
// path is checked where it ends there (no camera: unavailable); the parts a
// real camera goes through are checked on their own with the system's real
// samples and buffers: the choice of native format, the reader callback's
// newest-sample slot and the conversion of locked buffers to top-down BGRA.
#include <windows.h>
// After windows.h.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/camera_source.h"
#include "platform/windows/camera_frame.h"
#include "platform/windows/video_stream.h"
#include "sensing/camera_body.h"

namespace tidemere {
namespace {

// ---- The native format ----

NativeVideoType type(uint32_t w, uint32_t h, uint32_t numerator = 0, uint32_t denominator = 0, bool rate = true) {
  // The rate flag comes before the fraction in NativeVideoType but last in this parameter list, so
  // the order here matters. It defaults to true, so a type counts as rateless only when false is
  // passed.
  return {w, h, rate, numerator, denominator};
}

TEST(CameraFormat, TheNativeTypeNearestThreeTwentyByTwoFortyAtTwelveWins) {
  struct Case {
    const char* what;
    std::vector<NativeVideoType> types;
    // Index into types of the choice, or -1 when there is nothing usable to choose.
    int expected;
  };
  // The rates are judged by their distance from 12: 15 and 9 are both 3 away, so those two tie and
  // the lower index wins. 30000/1001 is about 29.97 and 15000/1001 about 14.99, so the second
  // fraction is the nearer one.
  const Case cases[] = {
      {"nothing listed", {}, -1},
      {"only types without a size", {type(0, 480, 30, 1), type(640, 0, 30, 1)}, -1},
      {"the small size of a webcam", {type(1280, 720, 30, 1), type(640, 480, 30, 1), type(320, 240, 30, 1)}, 2},
      {"12 frames a second over 30 at the same size", {type(320, 240, 30, 1), type(320, 240, 12, 1)}, 1},
      {"never below 7 frames a second", {type(320, 240, 5, 1), type(640, 480, 30, 1)}, 1},
      {"the first of equal scores", {type(320, 240, 15, 1), type(320, 240, 9, 1)}, 0},
      {"a sizeless type passed over", {type(0, 0, 12, 1), type(352, 288, 15, 1)}, 1},
      {"NTSC rates as fractions", {type(320, 240, 30000, 1001), type(320, 240, 15000, 1001)}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_native_type(c.types), c.expected) << c.what;
}

TEST(CameraFormat, ATypeWithoutARateCountsAsThirtyFramesASecond) {
  // The fallback is the constant 30.0 and involves no division, so an exact comparison holds.
  EXPECT_EQ(native_type_rate(type(320, 240, 0, 0, false)), 30.0);
  EXPECT_EQ(native_type_rate(type(320, 240, 15, 0)), 30.0);  // a zero denominator
  EXPECT_DOUBLE_EQ(native_type_rate(type(320, 240, 30000, 1001)), 30000.0 / 1001.0);
  EXPECT_EQ(native_type_rate(type(320, 240, 0, 1)), 0.0);  // a still camera: avoided by its score
  // So a rateless type loses to one at 12 and wins over one at 60.
  EXPECT_EQ(choose_native_type({type(320, 240, 0, 0, false), type(320, 240, 12, 1)}), 1);
  // 30 is 18 away from 12 and 60 is 48 away, so the assumed rate wins although it is listed
  // second.
  EXPECT_EQ(choose_native_type({type(320, 240, 60, 1), type(320, 240, 0, 0, false)}), 1);
}

// ---- Locked buffers to top-down rows ----

// A 3 x 2 frame whose pixel (x, y) is B = x, G = y, R = 7, padding 0, in
// rows `stride` bytes apart, top row first or last.
std::vector<uint8_t> frame_buffer(int stride, bool bottom_up) {
  // The 0xee filler stays in whatever bytes follow the 12 bytes of pixels in a row. A copy that
  // took padding for pixels would carry it into the output, where expect_top_down finds it.
  std::vector<uint8_t> bytes(static_cast<size_t>(stride) * 2, 0xee);
  for (int y = 0; y < 2; ++y) {
    // With two rows, 1 - y swaps them: picture row 0 is stored second when the frame is bottom-up.
    const int row = bottom_up ? 1 - y : y;
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = bytes.data() + row * stride + 4 * x;
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 7, p[3] = 0;
    }
  }
  return bytes;
}

// Checks the packed result: 3 pixels of 4 bytes make 12 bytes a row with no padding, and two rows
// make 24. The size is asserted first because the loops index without a check; a failure there
// leaves this helper but not the test that called it.
void expect_top_down(const std::vector<uint8_t>& out) {
  ASSERT_EQ(out.size(), 24u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = out.data() + 12 * y + 4 * x;
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[2], 7);
      // frame_buffer stores 0 in this byte, so 255 can only come from the conversion itself.
      EXPECT_EQ(p[3], 255) << "opaque";
    }
  }
}

TEST(CameraFrame, RowsComeOutTopDownAndOpaqueWhicheverWayTheyAreStored) {
  for (const bool bottom_up : {false, true}) {
    const std::vector<uint8_t> in = frame_buffer(16, bottom_up);  // 4 bytes of row padding
    // A negative pitch means that the next row down the picture lies at a lower address. The walk
    // must then start at the last stored row, here byte 16, and step back 16 bytes to reach byte
    // 0.
    const int32_t pitch = bottom_up ? -16 : 16;
    const uint8_t* top = frame_top_row(in.data(), in.size(), 3, 2, pitch);
    ASSERT_EQ(top, in.data() + (bottom_up ? 16 : 0));
    std::vector<uint8_t> out(24);
    copy_frame_rows(top, pitch, 3, 2, out.data());
    expect_top_down(out);
  }
}

TEST(CameraFrame, BuffersTooShortForTheFrameAreRefused) {
  // 32 bytes are two rows of 16, of which 12 are pixels. The last pixel ends at byte 28, yet a
  // length of 31 is refused: the length must cover the padding of the last row as well.
  const std::vector<uint8_t> in(32);
  struct Case {
    const char* what;
    size_t length;
    int32_t pitch;
    bool usable;
  };
  // With a pitch of 11 two rows would need only 22 of the 32 bytes, so that refusal comes from the
  // 12 bytes of pixels not fitting in a row, whichever sign the pitch has.
  const Case cases[] = {
      {"exactly two rows", 32, 16, true},
      {"exactly two rows, bottom-up", 32, -16, true},
      {"one byte short", 31, 16, false},
      {"one byte short, bottom-up", 31, -16, false},
      {"rows shorter than their pixels", 32, 11, false},
      {"rows shorter than their pixels, bottom-up", 32, -11, false},
      {"no pitch", 32, 0, false},
      {"an empty buffer", 0, 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_top_row(in.data(), c.length, 3, 2, c.pitch) != nullptr, c.usable) << c.what;
  }
  // Null data and a zero width give a null pointer too, even with a length and pitch that are
  // otherwise accepted.
  EXPECT_EQ(frame_top_row(nullptr, 32, 3, 2, 16), nullptr);
  EXPECT_EQ(frame_top_row(in.data(), 32, 0, 2, 16), nullptr);
}

// ---- The system's samples and the reader callback ----

class MediaFoundation : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. COM is initialised before Media Foundation starts, and
  // TearDown undoes the two in the opposite order. Tests must release their samples and buffers
  // before they return, while both are still up.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_HRESULT_SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_FULL));
  }
  void TearDown() override {
    MFShutdown();
    CoUninitialize();
  }

  // A sample holding one plain memory buffer with these bytes.
  static IMFSample* memory_sample(const std::vector<uint8_t>& bytes, size_t length) {
    // The checks here are EXPECT because the ASSERT macros return without a value and cannot be
    // used in a function that returns a pointer.
    IMFMediaBuffer* buffer = nullptr;
    EXPECT_HRESULT_SUCCEEDED(MFCreateMemoryBuffer(static_cast<DWORD>(bytes.size()), &buffer));
    BYTE* data = nullptr;
    buffer->Lock(&data, nullptr, nullptr);
    std::copy(bytes.begin(), bytes.end(), data);
    buffer->Unlock();
    // The current length of a new buffer is zero until it is set, whatever was written into it. It
    // may be set below the bytes copied: 31 of 32 makes a buffer that is one byte short for its
    // frame.
    buffer->SetCurrentLength(static_cast<DWORD>(length));
    IMFSample* sample = nullptr;
    EXPECT_HRESULT_SUCCEEDED(MFCreateSample(&sample));
    sample->AddBuffer(buffer);
    // AddBuffer took a reference of its own, so the buffer now lives as long as the sample. The
    // caller owns the returned sample and must release it.
    buffer->Release();
    return sample;
  }
};

TEST_F(MediaFoundation, PlainBuffersAreLaidOutByTheDefaultStride) {
  for (const bool bottom_up : {false, true}) {
    IMFSample* sample = memory_sample(frame_buffer(16, bottom_up), 32);
    std::vector<uint8_t> out;
    // A plain memory buffer carries no pitch, so the sign of the stride passed here is all that
    // tells the two layouts apart.
    copy_sample_frame(sample, 3, 2, bottom_up ? -16 : 16, out);
    expect_top_down(out);
    sample->Release();
  }
}

TEST_F(MediaFoundation, AShortBufferIsACameraFailure) {
  IMFSample* sample = memory_sample(frame_buffer(16, false), 31);
  std::vector<uint8_t> out;
  // The failure arrives as an exception, and access_denied must stay false so that a bad frame is
  // not reported as a refused permission.
  try {
    copy_sample_frame(sample, 3, 2, 16, out);
    ADD_FAILURE() << "a short buffer was taken";
  } catch (const CameraError& error) {
    EXPECT_FALSE(error.access_denied);
  }
  sample->Release();
}

TEST_F(MediaFoundation, TwoDimensionalBuffersGiveTheirOwnTopRowAndPitch) {
  for (const BOOL bottom_up : {FALSE, TRUE}) {
    IMFMediaBuffer* buffer = nullptr;
    ASSERT_HRESULT_SUCCEEDED(MFCreate2DMediaBuffer(3, 2, MFVideoFormat_RGB32.Data1, bottom_up, &buffer));
    IMF2DBuffer* planar = nullptr;
    ASSERT_HRESULT_SUCCEEDED(buffer->QueryInterface(__uuidof(IMF2DBuffer), reinterpret_cast<void**>(&planar)));
    BYTE* top = nullptr;
    LONG pitch = 0;
    ASSERT_HRESULT_SUCCEEDED(planar->Lock2D(&top, &pitch));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Lock2D gives the address of the top picture row and a pitch that is negative for a
        // bottom-up buffer, so this one expression fills both layouts in picture order.
        BYTE* p = top + y * pitch + 4 * x;
        p[0] = static_cast<BYTE>(x), p[1] = static_cast<BYTE>(y), p[2] = 7, p[3] = 0;
      }
    }
    planar->Unlock2D();
    planar->Release();
    IMFSample* sample = nullptr;
    ASSERT_HRESULT_SUCCEEDED(MFCreateSample(&sample));
    sample->AddBuffer(buffer);
    buffer->Release();
    std::vector<uint8_t> out;
    // The stride given is not the buffer's: a two-dimensional buffer knows its own.
    copy_sample_frame(sample, 3, 2, bottom_up ? 12 : -12, out);
    // The stride passed has the opposite sign to the buffer's own layout. Had it been used, the
    // rows would not come out in order and the green values would show it.
    expect_top_down(out);
    sample->Release();
  }
}

// A reader that only counts the samples asked of it.
class CountingReader final : public IMFSourceReader {
 public:
  // Counts refused requests as well, since ReadSample adds to it before it returns its answer.
  int requests = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count only records what the stream holds. Reaching zero deletes nothing, because the tests
  // keep the reader on the stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
  // Delivers no sample: the tests play the system's part and call OnReadSample themselves, which
  // keeps the order of events fixed.
  HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD flags, DWORD*, DWORD*, LONGLONG*, IMFSample**) override {
    EXPECT_EQ(stream, static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM));
    EXPECT_EQ(flags, 0u);
    ++requests;
    return answer;
  }
  HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
  // Starts at 1 for the test's own hold, so 1 again after detach means that the stream has let go.
  ULONG references = 1;
  // Set it before attach, which makes the first request.
  HRESULT answer = S_OK;
};

// Release returns the count that remains, so the pair reads the count and leaves it unchanged.
ULONG references_of(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(MediaFoundation, TheCallbackKeepsOnlyTheNewestSampleAndAsksForTheNext) {
  CountingReader reader;
  auto* stream = new VideoStream;
  IMFSample* sample = nullptr;
  double arrival = -1;
  // Nothing is kept before the reader is attached.
  IMFSample* early = memory_sample(frame_buffer(12, false), 24);
  stream->OnReadSample(S_OK, 0, 0, 0, early);
  EXPECT_EQ(reader.requests, 0);
  // Attaching makes the first request itself; afterwards each callback makes the next one.
  stream->attach(&reader);
  EXPECT_EQ(reader.requests, 1);
  // An empty slot is not a failure: take succeeds and gives a null sample.
  EXPECT_EQ(stream->take(&sample, arrival), S_OK);
  EXPECT_EQ(sample, nullptr);

  IMFSample* first = memory_sample(frame_buffer(12, false), 24);
  IMFSample* second = memory_sample(frame_buffer(12, false), 24);
  // Read from the steady clock in seconds, so that it can be compared with the arrival time that
  // take reports.
  const double before = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  stream->OnReadSample(S_OK, 0, 0, 1, first);
  stream->OnReadSample(S_OK, 0, 0, 2, second);
  // One request from attach and one from each of the two callbacks.
  EXPECT_EQ(reader.requests, 3) << "each sample asks for the next";
  EXPECT_EQ(references_of(first), 1u) << "the older sample was let go";
  EXPECT_EQ(stream->take(&sample, arrival), S_OK);
  EXPECT_EQ(sample, second);
  EXPECT_GE(arrival, before);
  sample->Release();
  EXPECT_EQ(stream->take(&sample, arrival), S_OK);
  EXPECT_EQ(sample, nullptr) << "taken once";
  // A gap in the stream (no sample) still asks for the next.
  stream->OnReadSample(S_OK, 0, MF_SOURCE_READERF_STREAMTICK, 3, nullptr);
  EXPECT_EQ(reader.requests, 4);

  stream->detach();
  EXPECT_EQ(reader.references, 1u) << "the reader was let go";
  // A callback may still come in after detach. It must neither keep the sample nor touch the
  // reader, so both counts stay as they were.
  stream->OnReadSample(S_OK, 0, 0, 4, first);
  EXPECT_EQ(reader.requests, 4);
  EXPECT_EQ(references_of(first), 1u);
  first->Release();
  early->Release();
  // Zero shows that this was the last reference to the stream.
  EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(MediaFoundation, TheFirstFailureOfTheStreamStopsTheRequestsAndIsKept) {
  struct Case {
    const char* what;
    HRESULT status;
    DWORD flags;
    // What take must return afterwards. A failed status is kept as it is; a flag that comes with
    // S_OK has no code of its own and becomes E_FAIL.
    HRESULT kept;
  };
  const Case cases[] = {
      {"a failed read", MF_E_HW_MFT_FAILED_START_STREAMING, 0, MF_E_HW_MFT_FAILED_START_STREAMING},
      {"access refused", E_ACCESSDENIED, 0, E_ACCESSDENIED},
      {"an error flag", S_OK, MF_SOURCE_READERF_ERROR, E_FAIL},
      {"the end of the stream (unplugged)", S_OK, MF_SOURCE_READERF_ENDOFSTREAM, E_FAIL},
      {"a changed media type", S_OK, MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED, E_FAIL},
  };
  for (const Case& c : cases) {
    CountingReader reader;
    auto* stream = new VideoStream;
    stream->attach(&reader);
    IMFSample* sample = memory_sample(frame_buffer(12, false), 24);
    // A real sample comes with the failure, to show that it is not handed out: take gives the
    // error and a null sample. The request count stays at the 1 made by attach.
    stream->OnReadSample(c.status, 0, c.flags, 0, sample);
    EXPECT_EQ(reader.requests, 1) << c.what;
    IMFSample* taken = nullptr;
    double arrival = 0;
    EXPECT_EQ(stream->take(&taken, arrival), c.kept) << c.what;
    EXPECT_EQ(taken, nullptr) << c.what;
    sample->Release();
    // The reader is a local of this loop, so the stream must drop its pointer before the round
    // ends.
    stream->detach();
    stream->Release();
  }
  // A request the reader refuses is the stream's failure too.
  CountingReader refusing;
  refusing.answer = MF_E_INVALIDREQUEST;
  auto* stream = new VideoStream;
  stream->attach(&refusing);
  IMFSample* taken = nullptr;
  double arrival = 0;
  // No callback has run here; the error comes straight from the request made inside attach.
  EXPECT_EQ(stream->take(&taken, arrival), MF_E_INVALIDREQUEST);
  stream->detach();
  stream->Release();
}

// ---- The device ----

TEST(CameraDevice, WithoutACaptureDeviceTheCameraIsUnavailable) {
  try {
    open_camera();
    ADD_FAILURE() << "a camera opened";
  } catch (const CameraError& error) {
    EXPECT_STREQ(error.what(), "no camera");
    EXPECT_FALSE(error.access_denied);
  }
  SensorWorker w;
  // The second round shows that a worker that failed and was switched off can be switched on again
  // and reaches the same result.
  for (int round = 0; round < 2; ++round) {
    w.configure(true, motion_follow_body, "");
    int32_t status = sensor_status::connecting;
    // Polls every 20 ms and leaves at the first status other than connecting. If 10 seconds pass
    // without one, status is still connecting and the check below fails instead of hanging.
    for (const double end = steady_seconds() + 10; steady_seconds() < end;) {
      if ((status = w.read().status) != sensor_status::connecting) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, sensor_status::unavailable) << "round " << round;
    EXPECT_EQ(w.read().count, 0);
    w.configure(false, motion_follow_body, "");
    // Switching off is visible at once, so no polling is needed here.
    EXPECT_EQ(w.read().status, sensor_status::off);
  }
  w.shutdown();
}

// The opener handed to run_gesture_camera, so gesture mode meets the same missing device as a
// direct call of open_camera.
std::unique_ptr<CameraSource> open_system_camera() { return open_camera(); }

// Waits up to 20 seconds for the worker to leave connecting and returns the last status read,
// which is connecting itself if the time runs out.
int32_t settled_status(SensorWorker& w) {
  int32_t status = sensor_status::connecting;
  for (const double end = steady_seconds() + 20; steady_seconds() < end;) {
    if ((status = w.read().status) != sensor_status::connecting) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status;
}

// Gesture mode loads both networks through the Windows runtime library
// before it looks for a camera: with them loaded, the missing camera is
// what stops it (unavailable), not the networks (pose unavailable).
const std::filesystem::path bin_folder = TIDEMERE_BIN_DIR;

void gesture_run(SensorWorker& w, int32_t generation, const std::string&) {
  run_gesture_camera(w, generation, open_system_camera, bin_folder / "assets" / "sensing" / "movenet-lightning.onnx",
                     bin_folder / "inference" / "onnxruntime.dll");
}
// Differs from gesture_run only in the name of the library, so a different status comes from the
// runtime and not from the model file or the camera.
void gesture_run_without_runtime(SensorWorker& w, int32_t generation, const std::string&) {
  run_gesture_camera(w, generation, open_system_camera, bin_folder / "assets" / "sensing" / "movenet-lightning.onnx",
                     bin_folder / "inference" / "no-such-runtime.dll");
}

TEST(CameraDevice, GestureModeLoadsItsNetworksAndThenFindsNoCamera) {
  SensorWorker w;
  // First without the runtime (a process keeps the runtime it has loaded).
  w.configure(true, gesture_run_without_runtime, "");
  EXPECT_EQ(settled_status(w), sensor_status::pose_unavailable);
  // Reconfigures the worker without switching it off first. The wait below ends at any status but
  // connecting, so a leftover pose_unavailable from the first run would end it early and fail the
  // check.
  w.configure(true, gesture_run, "");
  EXPECT_EQ(settled_status(w), sensor_status::unavailable);
  w.shutdown();
}

}  // namespace
}  // namespace tidemere
