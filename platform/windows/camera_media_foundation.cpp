// The Windows camera: Media Foundation, loaded when the camera is switched
// on (a machine without its media features still runs the aquarium), a
// source reader in asynchronous mode whose callback keeps only the newest
// sample, and the reader's own video processing converting whatever the
// device delivers to 32-bit RGB in the native format nearest 320 x 240 at
// 12 frames a second.
#include <windows.h>
// After windows.h.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfobjects.h>
#include <mfreadwrite.h>

#include <string>
#include <vector>

#include "platform/camera_source.h"
#include "platform/windows/camera_frame.h"
#include "platform/windows/com_object.h"
#include "platform/windows/video_stream.h"
#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

constexpr ULONG media_foundation_version = 0x20070;
constexpr DWORD first_video_stream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// Only E_ACCESSDENIED sets the error's flag, so a refused permission can be told from other
// failures.
[[noreturn]] void camera_failure(const char* message, HRESULT result) {
  throw CameraError(message, result == E_ACCESSDENIED);
}

void check(HRESULT result, const char* message) {
  if (FAILED(result)) camera_failure(message, result);
}

// The three libraries and the six functions the camera uses.
struct MediaFoundation {
  using CreateAttributes = HRESULT(WINAPI*)(IMFAttributes**, UINT32);
  using CreateMediaType = HRESULT(WINAPI*)(IMFMediaType**);
  using Startup = HRESULT(WINAPI*)(ULONG, DWORD);
  using Shutdown = HRESULT(WINAPI*)();
  using EnumDeviceSources = HRESULT(WINAPI*)(IMFAttributes*, IMFActivate***, UINT32*);
  using CreateSourceReader = HRESULT(WINAPI*)(IMFMediaSource*, IMFAttributes*, IMFSourceReader**);

  HMODULE platform = nullptr, core = nullptr, readwrite = nullptr;
  CreateAttributes create_attributes = nullptr;
  CreateMediaType create_media_type = nullptr;
  Startup startup = nullptr;
  Shutdown shutdown = nullptr;
  EnumDeviceSources enum_device_sources = nullptr;
  CreateSourceReader create_source_reader = nullptr;
  bool started = false;

  MediaFoundation() = default;
  MediaFoundation(const MediaFoundation&) = delete;
  MediaFoundation& operator=(const MediaFoundation&) = delete;
  // Also runs after load() threw halfway, so each handle is tested. The shutdown call comes before
  // the libraries are freed because its pointer leads into mfplat.dll.
  ~MediaFoundation() {
    if (started) shutdown();
    for (HMODULE m : {readwrite, core, platform}) {
      if (m) FreeLibrary(m);
    }
  }

  static HMODULE library(const wchar_t* name) {
    // Searches the system folder alone, so a library of the same name beside the program is not
    // picked up.
    HMODULE m = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) throw CameraError("camera library", false);
    return m;
  }
  template <typename F>
  static void resolve(HMODULE m, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    if (!function) throw CameraError("camera library function", false);
  }

  void load() {
    platform = library(L"mfplat.dll");
    core = library(L"mf.dll");
    readwrite = library(L"mfreadwrite.dll");
    resolve(platform, "MFCreateAttributes", create_attributes);
    resolve(platform, "MFCreateMediaType", create_media_type);
    resolve(platform, "MFStartup", startup);
    resolve(platform, "MFShutdown", shutdown);
    resolve(core, "MFEnumDeviceSources", enum_device_sources);
    resolve(readwrite, "MFCreateSourceReaderFromMediaSource", create_source_reader);
    check(startup(media_foundation_version, MFSTARTUP_FULL), "camera start");
    // Set only once startup has succeeded, so that the destructor never shuts down what was not
    // started.
    started = true;
  }
};

// The capture devices the system lists, released together.
struct DeviceList {
  IMFActivate** devices = nullptr;
  UINT32 count = 0;
  // The system hands over one reference per device and the array itself, and both must be given
  // back. Before a successful listing the count is 0 and the pointer null, which CoTaskMemFree
  // accepts.
  ~DeviceList() {
    for (UINT32 i = 0; i < count; ++i) {
      if (devices[i]) devices[i]->Release();
    }
    CoTaskMemFree(devices);
  }
};

std::string friendly_name(IMFActivate* device) {
  wchar_t name[257] = {};
  UINT32 length = 0;
  // The buffer holds 256 characters and the closing null. A longer or missing name fails here and
  // gives an empty string.
  if (FAILED(device->GetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, name, 257, &length))) return {};
  return narrow(std::wstring_view(name, length));
}

bool frame_size(IMFMediaType* type, uint32_t& width, uint32_t& height) {
  UINT64 packed = 0;
  if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &packed))) return false;
  // Width sits in the upper half and height in the lower: 320 x 240 is packed as
  // 0x00000140000000F0.
  width = static_cast<uint32_t>(packed >> 32);
  height = static_cast<uint32_t>(packed & 0xffffffffu);
  return true;
}

NativeVideoType describe(IMFMediaType* type) {
  NativeVideoType t;
  // The result can be ignored: on failure width and height stay 0, and choose_native_type passes
  // such a type over.
  frame_size(type, t.width, t.height);
  UINT64 rate = 0;
  if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_RATE, &rate))) {
    t.has_rate = true;
    t.rate_numerator = static_cast<uint32_t>(rate >> 32);
    t.rate_denominator = static_cast<uint32_t>(rate & 0xffffffffu);
  }
  return t;
}

class MediaFoundationCamera final : public CameraSource {
 public:
  // Also runs on a camera whose open() failed partway, hence the tests. The stream is detached
  // while the reader still exists, and the source is shut down before its last reference goes.
  // stream_ is a raw pointer, so the camera's own reference is released by hand.
  ~MediaFoundationCamera() override {
    if (stream_) stream_->detach();
    if (reader_) reader_->Flush(first_video_stream);
    if (source_) source_->Shutdown();
    reader_.reset();
    if (stream_) std::exchange(stream_, nullptr)->Release();
    source_.reset();
    // media_ (MFShutdown, the libraries) and then the apartment go last.
  }

  void open() {
    media_.load();
    ComPtr<IMFAttributes> attributes;
    // One attribute store serves twice: first to filter the device listing, then, with two more
    // entries, to configure the reader.
    check(media_.create_attributes(attributes.put(), 3), "camera open");
    check(attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID),
          "camera open");
    DeviceList list;
    check(media_.enum_device_sources(attributes.get(), &list.devices, &list.count), "camera open");
    if (list.count == 0 || !list.devices) throw CameraError("no camera", false);
    std::vector<std::string> names;
    // A device without a readable name still gets an entry, so that positions in names match those
    // in list.devices.
    for (UINT32 i = 0; i < list.count; ++i) names.push_back(friendly_name(list.devices[i]));
    IMFActivate* chosen = list.devices[choose_camera_device(names)];
    check(chosen->ActivateObject(__uuidof(IMFMediaSource), source_.put_void()), "camera open");

    stream_ = new VideoStream;
    // The callback has to be in the attributes before the reader is created, since that is what
    // makes the reader asynchronous.
    check(attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, static_cast<IMFSourceReaderCallback*>(stream_)),
          "camera open");
    // Lets the reader convert to RGB32; without it, choose_format() would fail on a camera that
    // delivers only YUV.
    check(attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1), "camera open");
    check(media_.create_source_reader(source_.get(), attributes.get(), reader_.put()), "camera open");
    choose_format();
    // Comes after choose_format(), so the size, pitch and pixel buffer are settled before the
    // stream is given the reader.
    stream_->attach(reader_.get());
  }

  bool take_frame(CameraFrame& frame) override {
    ComPtr<IMFSample> sample;
    double arrival = 0;
    // Three outcomes: a failed status throws, success without a sample means nothing new and
    // leaves the frame untouched, and a sample is copied out.
    const HRESULT status = stream_->take(sample.put(), arrival);
    if (FAILED(status)) camera_failure("camera disconnected", status);
    if (!sample) return false;
    copy_sample_frame(sample.get(), width_, height_, pitch_, pixels_);
    // Points into the camera's own buffer, so the pixels last only until the next frame is taken
    // or the camera is destroyed.
    frame.pixels = pixels_.data();
    // The pitch of the packed copy, 1280 bytes for a width of 320, not the device's pitch_, which
    // may be padded or negative.
    frame.pitch = 4 * width_;
    frame.width = width_;
    frame.height = height_;
    frame.arrival = arrival;
    return true;
  }

 private:
  // The native type nearest the wish, then 32-bit RGB made from it.
  void choose_format() {
    std::vector<NativeVideoType> types;
    std::vector<ComPtr<IMFMediaType>> native;
    for (DWORD i = 0;; ++i) {
      ComPtr<IMFMediaType> type;
      // The list has no count to ask for; the first index that fails ends it.
      if (FAILED(reader_->GetNativeMediaType(first_video_stream, i, type.put()))) break;
      types.push_back(describe(type.get()));
      // Kept in step with types, so the index chosen from one is valid in the other.
      native.push_back(std::move(type));
    }
    const int best = choose_native_type(types);
    // With no usable type, best is -1 and the device keeps its current format.
    if (best >= 0) check(reader_->SetCurrentMediaType(first_video_stream, nullptr, native[best].get()), "camera format");

    ComPtr<IMFMediaType> rgb;
    check(media_.create_media_type(rgb.put()), "camera format");
    check(rgb->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video), "camera format");
    check(rgb->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32), "camera format");
    check(reader_->SetCurrentMediaType(first_video_stream, nullptr, rgb.get()), "camera format");

    ComPtr<IMFMediaType> current;
    // The RGB32 request named no size, so the size and stride the reader settled on are read back.
    check(reader_->GetCurrentMediaType(first_video_stream, current.put()), "camera format");
    uint32_t width = 0, height = 0;
    // Checked while still unsigned, before the casts to int and the buffer size computed from
    // them.
    if (!frame_size(current.get(), width, height) || width < 1 || height < 1 || width > camera_max_side ||
        height > camera_max_side) {
      camera_failure("camera frame size", E_INVALIDARG);
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    UINT32 stride = 0;
    // The attribute is stored unsigned but carries a signed value: 0xFFFFFB00 becomes -1280, a
    // bottom-up frame 320 pixels wide.
    pitch_ = SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) ? static_cast<int32_t>(stride)
                                                                           : -4 * width_;  // bottom-up rows
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
  }

  ComApartment apartment_;  // first in, last out
  // Declared ahead of the interface pointers so that it is destroyed after them; their code lives
  // in the libraries it frees.
  MediaFoundation media_;
  ComPtr<IMFMediaSource> source_;
  ComPtr<IMFSourceReader> reader_;
  VideoStream* stream_ = nullptr;
  int width_ = 0, height_ = 0;
  int32_t pitch_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace

// The device argument is ignored. If open() throws, the unique_ptr destroys the half-opened
// camera. The camera joins the calling thread to a COM apartment, so it should be destroyed on
// that same thread.
std::unique_ptr<CameraSource> open_camera(const std::string&) {
  auto camera = std::make_unique<MediaFoundationCamera>();
  camera->open();
  return camera;
}

}  // namespace tidemere
