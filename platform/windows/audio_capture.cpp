// The Windows microphone: the default recording endpoint through the
// shared-mode audio engine, event-driven, in the engine's own mix format
// and reduced here the way every capture path reduces sound (the loudest
// channel of each packet, averaged down to 16 kHz); waveIn on the wave
// mapper, converted by the system to 16 kHz mono, where the engine does not
// serve. The system's privacy switch for microphones is asked first.
#include "platform/audio_capture.h"

#include <windows.h>
// After windows.h.
#include <audioclient.h>
#include <inspectable.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>
#include <winstring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>

#include "platform/audio_convert.h"
#include "platform/windows/com_object.h"
#include "platform/windows/mix_format.h"

namespace tidemere {

// The privacy switch is a Windows Runtime class reached through its ABI.
// Its interfaces have external linkage on purpose: declared in an anonymous
// namespace, with no implementation anywhere in the program, they let the
// optimiser take every call through them for unreachable code.
namespace winrt_abi {

enum DeviceClassValue { device_class_audio_capture = 1 };
enum DeviceAccessStatusValue { access_unspecified = 0, access_allowed = 1, access_denied_by_user = 2,
                               access_denied_by_system = 3 };

// {574BD3D3-5F30-45CD-8A94-724FE5973084}
const IID iid_device_access_information_statics = {
    0x574bd3d3, 0x5f30, 0x45cd, {0x8a, 0x94, 0x72, 0x4f, 0xe5, 0x97, 0x30, 0x84}};

// An event registration token of the runtime's ABI.
struct RegistrationToken {
  int64_t value;
};

struct IDeviceAccessInformation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_AccessChanged(void* handler, RegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AccessChanged(RegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentStatus(int32_t* status) = 0;
};

struct IDeviceAccessInformationStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateFromId(HSTRING id, IDeviceAccessInformation** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFromDeviceClassId(GUID id, IDeviceAccessInformation** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFromDeviceClass(int32_t device_class, IDeviceAccessInformation** result) = 0;
};

}  // namespace winrt_abi

namespace {

using namespace winrt_abi;

constexpr int fallback_buffers = 6;
constexpr int fallback_period = 320;  // 20 ms of 16-bit mono samples

// ---- The privacy switch ----

using CreateStringReference = HRESULT(WINAPI*)(PCWSTR, UINT32, HSTRING_HEADER*, HSTRING*);
using GetActivationFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);

// The privacy state, or access_unspecified when the system cannot tell
// (no runtime classes before Windows 10, a class that does not answer).
int32_t capture_access_status() {
  HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!combase) return access_unspecified;
  int32_t status = access_unspecified;
  const auto create_reference =
      reinterpret_cast<CreateStringReference>(reinterpret_cast<void*>(GetProcAddress(combase, "WindowsCreateStringReference")));
  const auto activation_factory =
      reinterpret_cast<GetActivationFactory>(reinterpret_cast<void*>(GetProcAddress(combase, "RoGetActivationFactory")));
  static constexpr wchar_t class_name[] = L"Windows.Devices.Enumeration.DeviceAccessInformation";
  HSTRING_HEADER header;
  HSTRING name = nullptr;
  if (create_reference && activation_factory &&
      SUCCEEDED(create_reference(class_name, static_cast<UINT32>(wcslen(class_name)), &header, &name))) {
    ComPtr<IDeviceAccessInformationStatics> statics;
    ComPtr<IDeviceAccessInformation> information;
    int32_t current = access_unspecified;
    if (SUCCEEDED(activation_factory(name, iid_device_access_information_statics, statics.put_void())) &&
        SUCCEEDED(statics->CreateFromDeviceClass(device_class_audio_capture, information.put())) &&
        SUCCEEDED(information->get_CurrentStatus(&current))) {
      status = current;
    }
  }
  FreeLibrary(combase);
  return status;
}

// ---- Shared mode ----

class SharedModeInput final : public AudioInput {
 public:
  ~SharedModeInput() override {
    if (started_) client_->Stop();
    capture_.reset();
    client_.reset();
    if (event_) CloseHandle(event_);
    if (mix_) CoTaskMemFree(mix_);
  }

  // False when any step fails; `denied` when the endpoint refuses access.
  bool open(bool& denied) {
    const auto ok = [&](HRESULT result) {
      if (result == E_ACCESSDENIED) denied = true;
      return SUCCEEDED(result);
    };
    ComPtr<IMMDeviceEnumerator> devices;
    ComPtr<IMMDevice> endpoint;
    if (!ok(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                             devices.put_void())) ||
        !ok(devices->GetDefaultAudioEndpoint(eCapture, eConsole, endpoint.put())) ||
        !ok(endpoint->Activate(__uuidof(IAudioClient2), CLSCTX_ALL, nullptr, client_.put_void()))) {
      return false;
    }
    // The microphone as it is, without the system's voice effects (noise
    // suppression would swallow the very sounds listened for).
    AudioClientProperties properties{};
    properties.cbSize = sizeof properties;
    properties.eCategory = AudioCategory_Other;
    properties.Options = AUDCLNT_STREAMOPTIONS_RAW;
    if (!ok(client_->SetClientProperties(&properties)) || !ok(client_->GetMixFormat(&mix_))) return false;
    samples_ = mix_samples(*mix_);
    if (samples_ == MixSamples::unusable) return false;
    channels_ = mix_->nChannels;
    bytes_per_frame_ = mix_->nBlockAlign;
    reduction_ = make_audio_reduction(mix_->nSamplesPerSec);
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event_ || !ok(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix_,
                                           nullptr)) ||
        !ok(client_->SetEventHandle(event_)) ||
        !ok(client_->GetService(__uuidof(IAudioCaptureClient), capture_.put_void())) || !ok(client_->Start())) {
      return false;
    }
    started_ = true;
    return true;
  }

  bool read(std::vector<int16_t>& out, int timeout_ms) override {
    const DWORD waited = WaitForSingleObject(event_, static_cast<DWORD>(timeout_ms));
    if (waited == WAIT_FAILED) return false;
    for (;;) {
      UINT32 pending = 0;
      if (FAILED(capture_->GetNextPacketSize(&pending))) return false;
      if (pending == 0) return true;
      BYTE* data = nullptr;
      UINT32 frames = 0;
      DWORD flags = 0;
      const HRESULT got = capture_->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
      if (FAILED(got)) return false;
      if (got == AUDCLNT_S_BUFFER_EMPTY) return true;
      const bool silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0 || !data;
      const float* samples = nullptr;
      if (!silent) {
        if (samples_ == MixSamples::pcm16) {
          widen_pcm16(data, frames, channels_, widened_);
          samples = widened_.data();
        } else {
          // Float packets are used in place; copied only if the engine ever
          // hands out a buffer not aligned for floats.
          if (reinterpret_cast<uintptr_t>(data) % alignof(float) == 0) {
            samples = reinterpret_cast<const float*>(data);
          } else {
            widened_.resize(static_cast<size_t>(frames) * channels_);
            std::memcpy(widened_.data(), data, static_cast<size_t>(frames) * bytes_per_frame_);
            samples = widened_.data();
          }
        }
      }
      reduce_packet(reduction_, samples, static_cast<int>(frames), channels_, silent, out);
      if (FAILED(capture_->ReleaseBuffer(frames))) return false;
    }
  }

 private:
  ComApartment apartment_;  // first in, last out
  ComPtr<IAudioClient2> client_;
  ComPtr<IAudioCaptureClient> capture_;
  HANDLE event_ = nullptr;
  WAVEFORMATEX* mix_ = nullptr;
  MixSamples samples_ = MixSamples::unusable;
  int channels_ = 1;
  size_t bytes_per_frame_ = 0;
  bool started_ = false;
  AudioReduction reduction_;
  std::vector<float> widened_;
};

// ---- waveIn ----

class WaveInput final : public AudioInput {
 public:
  ~WaveInput() override {
    if (device_) {
      waveInReset(device_);  // hands every queued buffer back
      for (Buffer& b : buffers_) {
        if (b.prepared) waveInUnprepareHeader(device_, &b.header, sizeof b.header);
      }
      waveInClose(device_);
    }
    if (event_) CloseHandle(event_);
  }

  void open() {
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event_) throw AudioError("microphone open", false);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = audio_rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = audio_rate * 2;
    const MMRESULT opened = waveInOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event_), 0,
                                       CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
      device_ = nullptr;
      throw AudioError("microphone open", false);
    }
    for (Buffer& b : buffers_) {
      b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
      b.header.dwBufferLength = sizeof b.samples;
      if (waveInPrepareHeader(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) fail("microphone buffers");
      b.prepared = true;
      if (waveInAddBuffer(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) fail("microphone buffers");
    }
    if (waveInStart(device_) != MMSYSERR_NOERROR) fail("microphone start");
  }

  bool read(std::vector<int16_t>& out, int timeout_ms) override {
    WaitForSingleObject(event_, static_cast<DWORD>(timeout_ms));
    // Buffers come back in the order they were queued.
    for (;;) {
      Buffer& b = buffers_[next_];
      if (!(b.header.dwFlags & WHDR_DONE)) return true;
      const size_t count = std::min<size_t>(b.header.dwBytesRecorded / 2, b.samples.size());
      out.insert(out.end(), b.samples.begin(), b.samples.begin() + static_cast<std::ptrdiff_t>(count));
      b.header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      b.header.dwBytesRecorded = 0;
      if (waveInAddBuffer(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) fail("microphone disconnected");
      next_ = (next_ + 1) % fallback_buffers;
    }
  }

 private:
  struct Buffer {
    WAVEHDR header{};
    std::array<int16_t, fallback_period> samples{};
    bool prepared = false;
  };

  HANDLE event_ = nullptr;
  HWAVEIN device_ = nullptr;
  std::array<Buffer, fallback_buffers> buffers_{};
  int next_ = 0;
};

}  // namespace

bool microphone_access_denied() {
  ComApartment apartment;
  const int32_t status = capture_access_status();
  return status == access_denied_by_user || status == access_denied_by_system;
}

std::unique_ptr<AudioInput> open_primary_audio(const std::function<bool()>&) {
  // Every step answers at once: there is no server to wait for.
  auto input = std::make_unique<SharedModeInput>();
  bool denied = false;
  if (input->open(denied)) return input;
  if (denied) throw AudioError("microphone access denied", true);
  return nullptr;
}

std::unique_ptr<AudioInput> open_fallback_audio() {
  auto input = std::make_unique<WaveInput>();
  input->open();
  return input;
}

}  // namespace tidemere
