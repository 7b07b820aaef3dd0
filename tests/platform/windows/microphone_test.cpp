// The Windows microphone against a real sound server: the test script runs
// a private PulseAudio server (PULSE_SERVER) whose default source is the
// monitor of its only sink, so what this test plays through the default
// playback device is what the default recording device hears. Under Wine
// both devices are the server's, reached through the same audio engine and
// waveIn functions a Windows machine offers.
#include <windows.h>
// After windows.h.
#include <ks.h>
#include <ksmedia.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/windows/mix_format.h"
#include "platform/windows/wide_text.h"
#include "sensing/microphone_body.h"
#include "sensing/onset_detector.h"
#include "tests/app/test_folder.h"
#include "tests/sensing/synthesized_sounds.h"

namespace tidemere {
namespace {

using namespace testing_support;

// Plays a WAV file through the default playback device on a thread of its own.
class Player {
 public:
  explicit Player(const std::string& wav)
      : thread_([this, path = widen(wav)] {
          played_ = PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) != FALSE;
        }) {}
  // Waits until it has played; true when the system played the file.
  bool finish() {
    if (thread_.joinable()) thread_.join();
    return played_;
  }
  ~Player() { finish(); }

 private:
  bool played_ = false;
  std::thread thread_;
};

struct Heard {
  int32_t status = 0;
  int32_t count = 0;
  uint8_t flag = 0;
  float level = 0;
  std::vector<int> kinds;
};

// Reads the worker like the frame loop (every 20 ms) until `until` holds
// or `seconds` pass.
template <typename Until>
Heard listen(SensorWorker& w, double seconds, Until until) {
  Heard heard;
  const double end = steady_seconds() + seconds;
  while (steady_seconds() < end) {
    const SensorSnapshot s = w.read();
    heard.status = s.status;
    heard.count = s.count;
    heard.flag = s.flag;
    heard.level = std::max(heard.level, s.level);
    if (s.event.kind != 0) heard.kinds.push_back(s.event.kind);
    if (until(heard)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return heard;
}

bool running(const Heard& h) { return h.status == sensor_status::running; }

class Microphone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr)
        << "runs under Wine with the sound server of scripts/run-windows-tests.sh";
  }
  // A clap at 0.5 s and a knock at 1.5 s over quiet hiss, as a 48 kHz file.
  std::string clap_and_knock() {
    const int rate = 48000;
    std::vector<float> track = hiss(rate, 2.4, 0.002f);
    place(track, clap(rate), rate, 0.5);
    place(track, knock(rate), rate, 1.5);
    const std::string wav = folder.file("clap_knock.wav");
    write_wav(wav, track, rate, 1, WavFormat::pcm16);
    return wav;
  }
  TestFolder folder;
};

TEST_F(Microphone, HearsAClapAndAKnockThroughTheSharedModeEngine) {
  EXPECT_FALSE(microphone_access_denied());
  const std::string wav = clap_and_knock();
  SensorWorker w;
  w.configure(true, microphone_body, "");
  Heard heard = listen(w, 10, running);
  ASSERT_EQ(heard.status, sensor_status::running);
  EXPECT_EQ(heard.flag, 1) << "blocks of the shared-mode path";
  Player player(wav);
  heard = listen(w, 8, [](const Heard& h) { return h.kinds.size() >= 2; });
  EXPECT_TRUE(player.finish());
  EXPECT_EQ(heard.kinds, (std::vector<int>{4, 5}));
  EXPECT_GT(heard.level, 0.1f);
  EXPECT_GT(heard.count, 100);  // 10 ms blocks
  // Switched off, the body lets the device go within a wait or two.
  w.configure(false, microphone_body, "");
  EXPECT_EQ(w.read().status, sensor_status::off);
  w.shutdown();
}

// The server's source is 48 kHz stereo floats; the clap is on the right
// channel and in opposite phase on the left, so a mix of the two would be
// silent and only the louder channel hears it.
TEST_F(Microphone, AnalysesTheLouderChannelOfTheDevice) {
  const int rate = 48000;
  std::vector<float> right = hiss(rate, 1.5, 0.002f);
  place(right, clap(rate), rate, 0.5);
  std::vector<float> stereo(right.size() * 2);
  for (size_t i = 0; i < right.size(); ++i) {
    stereo[2 * i] = -0.5f * right[i];
    stereo[2 * i + 1] = right[i];
  }
  const std::string wav = folder.file("opposite.wav");
  write_wav(wav, stereo, rate, 2, WavFormat::float32, true);
  SensorWorker w;
  w.configure(true, microphone_body, "");
  ASSERT_EQ(listen(w, 10, running).status, sensor_status::running);
  Player player(wav);
  const Heard heard = listen(w, 5, [](const Heard& h) { return !h.kinds.empty(); });
  EXPECT_TRUE(player.finish());
  EXPECT_EQ(heard.kinds, (std::vector<int>{4}));
  w.shutdown();
}

// The fallback on its own: waveIn at 16 kHz mono in 20 ms buffers, which
// the detector takes as they come.
TEST_F(Microphone, WaveInFallbackHearsTheRoomAtSixteenKilohertz) {
  const std::string wav = clap_and_knock();
  std::unique_ptr<AudioInput> input = open_fallback_audio();
  ASSERT_NE(input, nullptr);
  // The device needs a moment before its first buffer comes back (most of
  // a second under Wine); the room is played into once it listens.
  std::vector<int16_t> samples;
  for (const double end = steady_seconds() + 5; samples.empty() && steady_seconds() < end;) {
    ASSERT_TRUE(input->read(samples, microphone_wait_ms));
  }
  ASSERT_FALSE(samples.empty());
  const size_t first = samples.size();
  const double start = steady_seconds();
  Player player(wav);
  OnsetDetector detector;
  std::vector<int> kinds;
  size_t detected = 0;
  while (steady_seconds() - start < 3.5) {
    ASSERT_TRUE(input->read(samples, microphone_wait_ms));
    for (; samples.size() - detected >= 320; detected += 320) {
      const int kind = detect(detector, samples.data() + detected, 320);
      if (kind != 0) kinds.push_back(kind);
    }
  }
  const double seconds = steady_seconds() - start;
  EXPECT_TRUE(player.finish());
  EXPECT_EQ(kinds, (std::vector<int>{4, 5}));
  // Real time: 16000 samples a second, give or take the queued buffers.
  const double heard = static_cast<double>(samples.size() - first);
  EXPECT_GT(heard, 16000 * (seconds - 0.3));
  EXPECT_LT(heard, 16000 * (seconds + 0.3));
}

// ---- The mix formats the shared-mode path takes ----

WAVEFORMATEXTENSIBLE extensible(WORD channels, DWORD rate, WORD bits, const GUID& subtype) {
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.Format.nChannels = channels;
  f.Format.nSamplesPerSec = rate;
  f.Format.wBitsPerSample = bits;
  f.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
  f.Format.cbSize = 22;
  f.Samples.wValidBitsPerSample = bits;
  f.SubFormat = subtype;
  return f;
}

WAVEFORMATEXTENSIBLE plain(WORD tag, WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEXTENSIBLE f = extensible(channels, rate, bits, GUID{});
  f.Format.wFormatTag = tag;
  f.Format.cbSize = 0;
  return f;
}

TEST(MixFormat, TakesFloatsAndSixteenBitSamplesOnly) {
  const GUID float_type = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  const GUID pcm_type = KSDATAFORMAT_SUBTYPE_PCM;
  struct Case {
    const char* what;
    WAVEFORMATEXTENSIBLE format;
    MixSamples expected;
  };
  std::vector<Case> cases = {
      {"48 kHz stereo floats, extensible", extensible(2, 48000, 32, float_type), MixSamples::float32},
      {"44.1 kHz mono floats", plain(WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 32), MixSamples::float32},
      {"16 kHz 16-bit mono", plain(WAVE_FORMAT_PCM, 1, 16000, 16), MixSamples::pcm16},
      {"32 channels of 16-bit, extensible", extensible(32, 96000, 16, pcm_type), MixSamples::pcm16},
      {"24-bit PCM", plain(WAVE_FORMAT_PCM, 2, 48000, 24), MixSamples::unusable},
      {"24-bit PCM, extensible", extensible(2, 48000, 24, pcm_type), MixSamples::unusable},
      {"8-bit PCM", plain(WAVE_FORMAT_PCM, 1, 22050, 8), MixSamples::unusable},
      {"64-bit floats", plain(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 64), MixSamples::unusable},
      {"floats at 11.025 kHz", plain(WAVE_FORMAT_IEEE_FLOAT, 1, 11025, 32), MixSamples::unusable},
      {"33 channels", extensible(33, 48000, 32, float_type), MixSamples::unusable},
      {"no channels", plain(WAVE_FORMAT_PCM, 0, 48000, 16), MixSamples::unusable},
      {"unknown sub-type", extensible(2, 48000, 32, GUID{}), MixSamples::unusable},
      {"compressed", plain(WAVE_FORMAT_ADPCM, 1, 48000, 16), MixSamples::unusable},
  };
  Case short_extension{"extension too short for its sub-type", extensible(2, 48000, 32, float_type),
                       MixSamples::unusable};
  short_extension.format.Format.cbSize = 21;
  cases.push_back(short_extension);
  Case odd_block{"a block that is not one sample per channel", extensible(2, 48000, 16, pcm_type),
                 MixSamples::unusable};
  odd_block.format.Format.nBlockAlign = 8;
  cases.push_back(odd_block);
  for (const Case& c : cases) {
    EXPECT_EQ(mix_samples(c.format.Format), c.expected) << c.what;
  }
}

TEST(MixFormat, SixteenBitSamplesWidenToFloatsAsTheDetectorScalesThem) {
  const int16_t packet[] = {0, 16384, -32768, 32767, -1, 1};
  std::vector<float> out = {9, 9, 9, 9, 9, 9, 9, 9};
  widen_pcm16(reinterpret_cast<const BYTE*>(packet), 3, 2, out);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f, -1.0f / 32768.0f, 1.0f / 32768.0f}));
}

}  // namespace
}  // namespace tidemere
