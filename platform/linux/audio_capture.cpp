// The Linux microphone: a PulseAudio record stream on the default source in
// that source's own rate and channels, reduced here the way every capture
// path reduces sound (the loudest channel of each 10 ms packet, averaged
// down to 16 kHz), driven by our own main loop so every wait is bounded;
// ALSA's "default" PCM, converted by ALSA, where no PulseAudio server answers.
#include "platform/audio_capture.h"

#include <pulse/introspect.h>
#include <pulse/operation.h>

#include <alsa/asoundlib.h>
#include <errno.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "platform/audio_convert.h"

namespace tidemere {
namespace {

constexpr int connect_timeout_ms = 2000;
constexpr int fallback_period = 320;  // 20 ms

// ALSA reports to standard error by default; a missing device is an
// ordinary state here, shown as the microphone's status instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// What the default source delivers.
struct SourceFormat {
  bool done = false;
  bool found = false;
  pa_sample_spec sample{};
  pa_channel_map map{};
};

void on_source_info(pa_context*, const pa_source_info* info, int end, void* user) {
  auto* format = static_cast<SourceFormat*>(user);
  if (end != 0) {
    format->done = true;
  } else if (info) {
    format->sample = info->sample_spec;
    format->map = info->channel_map;
    format->found = true;
  }
}

class PulseInput final : public AudioInput {
 public:
  ~PulseInput() override {
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }

  // False when the server does not answer or refuses the stream.
  bool open(const std::function<bool()>& keep_going, bool& denied) {
    loop_ = pa_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Tidemere");
    if (!context_) return false;
    // Never start a sound server of our own: the user's session owns that.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const double deadline = monotonic_ms() + connect_timeout_ms;
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (!PA_CONTEXT_IS_GOOD(state) || monotonic_ms() > deadline || !keep_going() || !iterate(50)) {
        denied = pa_context_errno(context_) == PA_ERR_ACCESS;
        return false;
      }
    }
    SourceFormat source;
    if (pa_operation* query = pa_context_get_source_info_by_name(context_, "@DEFAULT_SOURCE@", on_source_info, &source)) {
      while (!source.done && monotonic_ms() <= deadline && keep_going() && iterate(50)) {
      }
      pa_operation_unref(query);
    }
    if (!source.done) return false;
    // The source's own channels at its own rate (at least 16 kHz), as floats.
    pa_sample_spec sample{PA_SAMPLE_FLOAT32LE, audio_rate, 1};
    const pa_channel_map* map = nullptr;
    if (source.found && source.sample.channels >= 1 && source.sample.channels <= 32) {
      sample.channels = source.sample.channels;
      sample.rate = std::max<uint32_t>(source.sample.rate, audio_rate);
      if (source.map.channels == source.sample.channels) map = &source.map;
    }
    channels_ = sample.channels;
    packet_frames_ = std::max<size_t>(1, sample.rate / 100);
    reduction_ = make_audio_reduction(sample.rate);
    stream_ = pa_stream_new(context_, "Microphone", &sample, map);
    if (!stream_) return false;
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);                       // server defaults ...
    attributes.fragsize = static_cast<uint32_t>(packet_frames_ * channels_ * sizeof(float));  // ... but 10 ms fragments
    if (pa_stream_connect_record(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) return false;
    while (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || monotonic_ms() > deadline || !keep_going() ||
          !iterate(50)) {
        denied = pa_context_errno(context_) == PA_ERR_ACCESS;
        return false;
      }
    }
    return true;
  }

  bool read(std::vector<int16_t>& out, int timeout_ms) override {
    const size_t before = out.size();
    if (!drain(out)) return false;
    if (out.size() == before) {
      if (!iterate(timeout_ms) || !drain(out)) return false;
    }
    return healthy();
  }

 private:
  // One bounded pass of the main loop.
  bool iterate(int timeout_ms) {
    return pa_mainloop_prepare(loop_, timeout_ms * 1000) >= 0 && pa_mainloop_poll(loop_) >= 0 &&
           pa_mainloop_dispatch(loop_) >= 0;
  }

  bool healthy() const {
    return pa_context_get_state(context_) == PA_CONTEXT_READY && pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  // Takes what the stream holds and reduces every whole 10 ms packet.
  bool drain(std::vector<int16_t>& out) {
    for (;;) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream_, &data, &bytes) < 0) return false;
      if (bytes == 0) break;
      const size_t count = bytes / sizeof(float);
      if (data) {
        const float* samples = static_cast<const float*>(data);
        pending_.insert(pending_.end(), samples, samples + count);
      } else {
        pending_.insert(pending_.end(), count, 0.0f);  // a hole in the stream is silence
      }
      pa_stream_drop(stream_);
    }
    const size_t packet = packet_frames_ * channels_;
    size_t at = 0;
    for (; pending_.size() - at >= packet; at += packet) {
      reduce_packet(reduction_, pending_.data() + at, static_cast<int>(packet_frames_), static_cast<int>(channels_), false,
                    out);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  size_t channels_ = 1;
  size_t packet_frames_ = 160;
  AudioReduction reduction_;
  std::vector<float> pending_;  // interleaved frames not yet a whole packet
};

class AlsaInput final : public AudioInput {
 public:
  explicit AlsaInput(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaInput() override {
    snd_pcm_close(pcm_);
    snd_config_update_free_global();  // the configuration cache ALSA keeps per process
  }

  void start() {
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, audio_rate, 1, 120000) < 0) {
      fail("microphone buffers");
    }
    if (snd_pcm_start(pcm_) < 0) fail("microphone start");
  }

  bool read(std::vector<int16_t>& out, int timeout_ms) override {
    snd_pcm_wait(pcm_, timeout_ms);
    int16_t block[fallback_period];
    for (;;) {
      const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, block, fallback_period);
      if (n == -EAGAIN || n == 0) return true;
      if (n < 0) {
        // An overrun is recovered; a device that has gone is not.
        if (n == -ENODEV || snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) fail("microphone disconnected");
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING && snd_pcm_start(pcm_) < 0) fail("microphone disconnected");
        continue;
      }
      out.insert(out.end(), block, block + n);
    }
  }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

bool microphone_access_denied() {
  // Linux desktops have no per-program microphone switch of their own;
  // a refusing sound server shows up when the stream is opened.
  return false;
}

std::unique_ptr<AudioInput> open_primary_audio(const std::function<bool()>& keep_going) {
  auto input = std::make_unique<PulseInput>();
  bool denied = false;
  if (input->open(keep_going, denied)) return input;
  if (denied) throw AudioError("microphone access denied", true);
  return nullptr;
}

std::unique_ptr<AudioInput> open_fallback_audio() {
  snd_lib_error_set_handler(quiet_alsa);
  snd_pcm_t* pcm = nullptr;
  const int result = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (result < 0) {
    snd_config_update_free_global();
    throw AudioError("microphone open", result == -EACCES || result == -EPERM);
  }
  auto input = std::make_unique<AlsaInput>(pcm);
  input->start();
  return input;
}

}  // namespace tidemere
