// The clap and knock detector end to end on recordings: sound_probe reads
// WAV files of every common layout, converts them the way a capture device's
// sound reaches the detector, and reports each clap and knock once, near
// its time, and nothing for speech, music or hiss.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/test_folder.h"
#include "tests/sensing/synthesized_sounds.h"

namespace tidemere {
namespace {

using namespace testing_support;

// Runs the sound_probe program as a child process on WAV files and checks what it prints and how
// it exits. run_probe turns one run into a ProbeResult: events come from standard output, while
// standard error goes to a file that the tests read back. The layout suite synthesizes a track,
// spreads it over channels and stores it in several sample formats; another test feeds sustained
// sounds that must give no event. The last suite feeds missing or malformed files and expects exit
// code 1 with a single error line.
struct ProbeResult {
  int exit_code = -1;
  std::vector<std::pair<double, std::string>> events;
  std::string out;
};

// Reads pairs of a time and a word, so the output "1.03 clap" becomes one event. Parsing stops at
// the first text that breaks this pattern, and `out` keeps the raw output for failure messages.
// Both paths stand in single quotes for the shell, so neither may contain one.
ProbeResult run_probe(const std::string& wav, const std::string& err_file) {
  const std::string command = std::string(TIDEMERE_BIN_DIR) + "/sound_probe '" + wav + "' 2>'" + err_file + "'";
  ProbeResult result;
  FILE* pipe = popen(command.c_str(), "r");
  // The -1 left in exit_code matches neither 0 nor 1, so a probe that could not be started fails
  // the callers' checks.
  if (!pipe) return result;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
  // Closing waits for the child, so it has to follow the loop that drains the pipe; the value is a
  // wait status, not yet an exit code.
  const int status = pclose(pipe);
  // A shell that cannot find the program exits with 127, which the tests see as a wrong code; an
  // end by signal becomes -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(result.out);
  double seconds = 0;
  std::string kind;
  while (lines >> seconds >> kind) result.events.emplace_back(seconds, kind);
  return result;
}

// Interleaves a mono track into `channels` channels, the sound on `loud`
// only and a faint hiss on the others.
std::vector<float> spread(const std::vector<float>& mono, int channels, int loud, int rate) {
  const std::vector<float> faint = hiss(rate, static_cast<double>(mono.size()) / rate, 0.002f);
  std::vector<float> out(mono.size() * channels);
  for (size_t i = 0; i < mono.size(); ++i) {
    // Sample c of frame i sits at i * channels + c: with six channels, channel 4 of frame 2 is
    // element 16.
    for (int c = 0; c < channels; ++c) out[i * channels + c] = c == loud ? mono[i] : faint[i];
  }
  return out;
}

// loud_channel counts from 0 and must be below channels, or the track would be on no channel at
// all. The name becomes part of the test's name, so it may hold only characters that GoogleTest
// accepts there.
struct LayoutCase {
  const char* name;
  int rate;
  int channels;
  int loud_channel;
  WavFormat format;
  bool extensible;
};

class SoundProbeLayout : public ::testing::TestWithParam<LayoutCase> {};

// Two claps and two knocks in a quiet room, a second or more apart.
TEST_P(SoundProbeLayout, ReportsEachClapAndKnockOnceNearItsTime) {
  const LayoutCase& c = GetParam();
  TestFolder folder;
  // Six seconds leave room after the last knock, which starts at 4.7 s and lasts 0.15 s, so place
  // never has to lengthen the track.
  std::vector<float> track = hiss(c.rate, 6.0, 0.001f);
  place(track, clap(c.rate, 7), c.rate, 1.0);
  place(track, knock(c.rate), c.rate, 2.2);
  // The second clap and knock are about half as loud as the first pair, and this clap uses another
  // noise seed, so one fixed loudness or waveform is not enough to pass.
  place(track, clap(c.rate, 21, 0.3f), c.rate, 3.5);
  place(track, knock(c.rate, 0.25f), c.rate, 4.7);
  const std::string wav = folder.file("sound.wav");
  write_wav(wav, spread(track, c.channels, c.loud_channel, c.rate), c.rate, c.channels, c.format, c.extensible);
  const ProbeResult result = run_probe(wav, folder.file("err.txt"));
  ASSERT_EQ(result.exit_code, 0) << read_text(folder.file("err.txt"));
  const std::vector<std::pair<double, std::string>> expected = {
      {1.0, "clap"}, {2.2, "knock"}, {3.5, "clap"}, {4.7, "knock"}};
  // A missed or doubled report ends the test here, which also keeps the index in the loop within
  // both lists.
  ASSERT_EQ(result.events.size(), expected.size()) << result.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result.events[i].second, expected[i].second) << result.out;
    // Reported once the sound has died away: within about 10-100 ms.
    EXPECT_GT(result.events[i].first, expected[i].first) << result.out;
    // The clap placed at 1.0 s must be reported after 1.0 and before 1.12.
    EXPECT_LT(result.events[i].first, expected[i].first + 0.12) << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SoundProbeLayout,
                         ::testing::Values(LayoutCase{"Mono16k", 16000, 1, 0, WavFormat::pcm16, false},
                                           LayoutCase{"Stereo48kFloatRight", 48000, 2, 1, WavFormat::float32, false},
                                           LayoutCase{"Stereo44k24Bit", 44100, 2, 0, WavFormat::pcm24, false},
                                           LayoutCase{"Surround48kExtensible", 48000, 6, 4, WavFormat::pcm32, true},
                                           LayoutCase{"Mono22k8Bit", 22050, 1, 0, WavFormat::pcm8, false},
                                           LayoutCase{"Mono96kDouble", 96000, 1, 0, WavFormat::float64, false},
                                           LayoutCase{"Mono8kBelowTheDetectorRate", 8000, 1, 0, WavFormat::pcm16,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sustained sounds never pass for taps.
TEST(SoundProbe, SpeechMusicAndHissReportNothing) {
  TestFolder folder;
  const int rate = 44100;
  std::vector<float> track = music(rate, 8.0);
  // The music ends at 8.0 s, so placing four seconds of hiss at 8.5 lengthens the track to 12.5 s
  // with half a second of silence between. The hiss fades in over 50 ms and so has no sharp onset.
  place(track, hiss(rate, 4.0, 0.1f), rate, 8.5);
  const std::string wav = folder.file("music.wav");
  write_wav(wav, track, rate, 1, WavFormat::pcm16);
  ProbeResult result = run_probe(wav, folder.file("err.txt"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.events.empty()) << result.out;

  const std::string speech = folder.file("speech.wav");
  const std::string command =
      "espeak-ng -w '" + speech +
      "' 'The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
      "Tick tock, the clock struck ten, and the cat sat on the mat.'";
  // Without this stop, a failed synthesis would leave the probe without its speech file and the
  // checks below would blame the detector.
  ASSERT_EQ(std::system(command.c_str()), 0) << "espeak-ng is installed by scripts/setup.sh";
  result = run_probe(speech, folder.file("err.txt"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.events.empty()) << result.out;
}

struct BadFileCase {
  const char* name;
  std::string bytes;  // empty: the file does not exist
};

class SoundProbeBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SoundProbeBadFile, ExitsWithOneLine) {
  TestFolder folder;
  const std::string wav = folder.file("bad.wav");
  if (!GetParam().bytes.empty()) write_text(wav, GetParam().bytes);
  const ProbeResult result = run_probe(wav, folder.file("err.txt"));
  EXPECT_EQ(result.exit_code, 1);
  const std::string err = read_text(folder.file("err.txt"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // With position 0, rfind can match only at the very start, so this tests the prefix.
  EXPECT_EQ(err.rfind("sound_probe: ", 0), 0u) << err;
}

// Gives the RIFF header and a 16-byte format chunk for mono sound at 16000 Hz, but no data chunk;
// the cases append their own. The length 20 is passed because the literal contains zero bytes.
// Fields are copied in the machine's byte order, which must be little-endian to match WAV.
std::string header_only(uint16_t tag, uint16_t bits) {
  std::string fmt = std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20);
  // Whole-number division: 16 bits give 2 bytes a frame, 12 bits give 1 and 4 bits give 0.
  const uint16_t channels = 1, align = static_cast<uint16_t>(bits / 8);
  const uint32_t rate = 16000, bytes_per_second = rate * align;
  fmt.append(reinterpret_cast<const char*>(&tag), 2);
  fmt.append(reinterpret_cast<const char*>(&channels), 2);
  fmt.append(reinterpret_cast<const char*>(&rate), 4);
  fmt.append(reinterpret_cast<const char*>(&bytes_per_second), 4);
  fmt.append(reinterpret_cast<const char*>(&align), 2);
  fmt.append(reinterpret_cast<const char*>(&bits), 2);
  return fmt;
}

// The appended chunks also need explicit lengths for their zero bytes. DataLongerThanFile declares
// 0x1000, that is 4096, bytes of data and carries two.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundProbeBadFile,
    ::testing::Values(
        BadFileCase{"Missing", ""}, BadFileCase{"NotRiff", "hello, this is not a sound"},
        BadFileCase{"FormatOnly", header_only(1, 16)},
        BadFileCase{"CompressedFormat", header_only(2, 4) + std::string("data\x04\x00\x00\x00\x00\x00\x00\x00", 12)},
        BadFileCase{"TwelveBitPcm", header_only(1, 12) + std::string("data\x00\x00\x00\x00", 8)},
        BadFileCase{"DataLongerThanFile", header_only(1, 16) + std::string("data\x00\x10\x00\x00\x01\x02", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidemere
