// The running program hears claps and knocks played into a private sound
// server and counts them in its benchmark report; without any sound device
// the aquarium keeps running.
#include "tests/app/sensing_program.h"

namespace tidemere {
namespace {

using namespace testing_support;

TEST_F(SensingProgram, CountsTheClapsAndKnocksPlayed) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  // Four claps and three knocks of different strength, 1.1 s apart.
  const int rate = 44100;
  std::vector<float> track = hiss(rate, 9.0, 0.002f);
  const float gains[] = {0.7f, 0.35f, 0.15f, 0.5f};
  for (int i = 0; i < 4; ++i) place(track, clap(rate, 7 + i, gains[i]), rate, 0.4 + 2.2 * i);
  for (int i = 0; i < 3; ++i) place(track, knock(rate, gains[i + 1]), rate, 1.5 + 2.2 * i);
  write_wav(folder.file("taps.wav"), track, rate, 1, WavFormat::pcm16);

  const pid_t program = start_background_program(folder, benchmark_args("15"));
  ASSERT_TRUE(server.wait_for_recording(30)) << "the program never opened the microphone";
  EXPECT_TRUE(PulseServer::finish_playing(server.start_playing(folder.file("taps.wav"))));
  ASSERT_EQ(finish_program(program), 0) << read_text(folder.file("stderr.txt"));
  const nlohmann::json r = report_of(folder);
  ASSERT_FALSE(r.is_discarded()) << read_text(folder.file("r.json"));
  EXPECT_EQ(r["claps_since_launch"], 4);
  EXPECT_EQ(r["knocks_since_launch"], 3);
  // 10 ms blocks over the 15 measured seconds.
  EXPECT_GT(r["audio_blocks"].get<int>(), 1000);
  EXPECT_LT(r["audio_blocks"].get<int>(), 1700);
  EXPECT_EQ(r["camera_frames"], 0);  // no camera here
}

TEST_F(SensingProgram, WithoutAnySoundDeviceTheAquariumKeepsRunning) {
  setenv("PULSE_SERVER", ("unix:" + folder.file("nobody-here")).c_str(), 1);
  const ProgramResult result = run_program(folder, benchmark_args("2"));
  unsetenv("PULSE_SERVER");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.err.empty()) << result.err;  // a missing device is a status, not a message
  const nlohmann::json r = report_of(folder);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_GT(r["frames"].get<int>(), 10);
  EXPECT_EQ(r["audio_blocks"], 0);
  EXPECT_EQ(r["camera_frames"], 0);
}

}  // namespace
}  // namespace tidemere
