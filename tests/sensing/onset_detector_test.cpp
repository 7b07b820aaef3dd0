// The clap and knock detector on 16 kHz sample streams made in the test.
#include "sensing/onset_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sensing/synthesized_sounds.h"

namespace tidemere {
namespace {

using namespace testing_support;

constexpr int rate = 16000;

std::vector<int16_t> quantise(const std::vector<float>& s) {
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, s[i])) * 32767));
  return out;
}

struct Report {
  double seconds;
  int kind;
};

// Runs a track through the detector in 10 ms blocks; reports by block end time.
std::vector<Report> run(OnsetDetector& d, const std::vector<float>& track) {
  const std::vector<int16_t> samples = quantise(track);
  std::vector<Report> reports;
  for (size_t at = 0; at + 160 <= samples.size(); at += 160) {
    if (const int kind = detect(d, samples.data() + at, 160)) reports.push_back({(at + 160) / double(rate), kind});
  }
  return reports;
}

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * rate)); }

TEST(OnsetDetector, SilenceSinksTheNoiseFloorAndReportsNothing) {
  OnsetDetector d;
  EXPECT_FLOAT_EQ(d.noise, 0.0005f);
  EXPECT_TRUE(run(d, silence(3.0)).empty());
  EXPECT_FLOAT_EQ(d.noise, 0.00018f);
  EXPECT_EQ(d.block_peak, 0.0f);
}

struct SoundCase {
  const char* name;
  std::vector<float> track;
  std::vector<int> kinds;  // what is reported, in order
};

class OnsetSounds : public ::testing::TestWithParam<SoundCase> {};

TEST_P(OnsetSounds, ReportsWhatTheTrackHolds) {
  OnsetDetector d;
  std::vector<int> kinds;
  for (const Report& r : run(d, GetParam().track)) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, GetParam().kinds);
}

std::vector<float> with(std::vector<std::pair<double, std::vector<float>>> sounds, double seconds = 3.0) {
  std::vector<float> track = hiss(rate, seconds, 0.001f);
  for (auto& [at, sound] : sounds) place(track, sound, rate, at);
  return track;
}

// A tone at `level` for `seconds`, with a 1 ms rise.
std::vector<float> tone(double hz, double seconds, float level, double rise = 0.001) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] = level * static_cast<float>(std::min(1.0, t / rise) * std::sin(2 * pi * hz * t));
  }
  return s;
}

std::vector<float> spike(float level) {
  std::vector<float> s(4);
  s[1] = level;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnsetSounds,
    ::testing::Values(
        SoundCase{"Clap", with({{1.0, clap(rate)}}), {onset_clap}},
        SoundCase{"Knock", with({{1.0, knock(rate)}}), {onset_knock}},
        SoundCase{"QuietClapInQuietRoom", with({{1.0, clap(rate, 3, 0.05f)}}), {onset_clap}},
        SoundCase{
            "ClapThenKnockASecondApart", with({{0.8, clap(rate)}, {1.8, knock(rate)}}), {onset_clap, onset_knock}},
        // The second clap lands within 180 ms of the first one's report.
        SoundCase{"SecondClapInsideTheRefractoryTime", with({{1.0, clap(rate)}, {1.12, clap(rate, 11)}}), {onset_clap}},
        SoundCase{"SecondClapJustAfterIt", with({{1.0, clap(rate)}, {1.32, clap(rate, 11)}}), {onset_clap, onset_clap}},
        // Loud for longer than 80 ms: a note, not a tap.
        SoundCase{"SustainedTone", with({{1.0, tone(440, 0.5, 0.3f)}}), {}},
        SoundCase{"SustainedHiss", with({{1.0, hiss(rate, 0.5, 0.3f)}}), {}},
        // Growing for three frames: a syllable, however short.
        SoundCase{"SwellingBurst", with({{1.0, tone(300, 0.07, 0.3f, 0.04)}}), {}},
        // One sample: too little energy for its peak ...
        SoundCase{"LoneClick", with({{1.0, spike(0.3f)}}), {}},
        // ... unless it is very loud.
        SoundCase{"LoudClick", with({{1.0, spike(0.6f)}}), {onset_clap}}, SoundCase{"Music", music(rate, 6.0), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnsetDetector, ReportsSoonAfterTheSoundAndPostsTheBlockPeak) {
  OnsetDetector d;
  const std::vector<Report> reports = run(d, with({{1.0, clap(rate)}}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_GT(reports[0].seconds, 1.01);
  EXPECT_LT(reports[0].seconds, 1.09);

  // The level of a block is its largest sample.
  std::vector<int16_t> block(160, 100);
  block[37] = -16384;
  detect(d, block.data(), 160);
  EXPECT_FLOAT_EQ(d.block_peak, 0.5f);
  // Blocks need not be frames: odd sizes carry over.
  OnsetDetector split;
  const std::vector<int16_t> samples = quantise(with({{1.0, clap(rate)}}));
  int found = 0;
  for (size_t at = 0; at < samples.size(); at += 97) {
    found += detect(split, samples.data() + at, static_cast<int>(std::min<size_t>(97, samples.size() - at))) != 0;
  }
  EXPECT_EQ(found, 1);
}

struct ClassCase {
  const char* name;
  std::vector<float> frame;
  int kind;
};

class FrameClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(FrameClass, ClassifiesByBandAndRinging) {
  std::vector<float> e = GetParam().frame;
  double se = 0, sd = 0, s1 = 0, prev = 0, b1 = 0;
  for (float v : e) {
    b1 += (v - b1) * 0.21;
    se += double(v) * v;
    sd += (v - prev) * (v - prev);
    s1 += b1 * b1;
    prev = v;
  }
  EXPECT_EQ(classify_frame(e.data(), static_cast<int>(e.size()), se, sd, s1), GetParam().kind);
}

std::vector<float> noise_frame(uint32_t seed) {
  Noise n(seed);
  std::vector<float> s(160);
  for (float& v : s) v = n.next() * 0.3f;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, FrameClass,
                         ::testing::Values(ClassCase{"BroadbandNoiseIsAClap", noise_frame(5), onset_clap},
                                           ClassCase{"LowThudIsAKnock", tone(150, 0.01, 0.3f), onset_knock},
                                           // Bright enough for neither band rule, but it rings at one pitch.
                                           ClassCase{"RingingIsAKnock", tone(1200, 0.01, 0.3f), onset_knock}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidemere
