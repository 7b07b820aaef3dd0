// Speech, music and noise played to the running program are not claps or knocks.
#include "tests/app/sensing_program.h"

namespace tidemere {
namespace {

using namespace testing_support;

TEST_F(SensingProgram, SpeechMusicAndNoiseCountNothing) {
  PulseServer server(folder.path() / "pulse");
  ASSERT_TRUE(server.ready()) << server.log();
  const std::string speech = folder.file("speech.wav");
  // The single quotes keep the path and the sentence each as one shell argument, so the spoken
  // text must not contain an apostrophe.
  ASSERT_EQ(std::system(("espeak-ng -w '" + speech +
                         "' 'Good morning. Hello, how are you today? I would like to tell you about the aquarium and "
                         "its fish. Pack my box with five dozen liquor jugs.'")
                            .c_str()),
            0);
  const int rate = 48000;
  write_wav(folder.file("music.wav"), music(rate, 5.0), rate, 1, WavFormat::float32);
  write_wav(folder.file("noise.wav"), hiss(rate, 2.5, 0.2f), rate, 1, WavFormat::pcm16);

  const pid_t program = start_background_program(folder, benchmark_args("15"));
  // Playing starts only once the program records; sounds played earlier would go unheard and the
  // zero counts would prove nothing.
  ASSERT_TRUE(server.wait_for_recording(30)) << "the program never opened the microphone";
  for (const char* sound : {"speech.wav", "music.wav", "noise.wav"}) {
    // Each sound is finished before the next one starts, so the three are heard one after another
    // and not mixed.
    EXPECT_TRUE(PulseServer::finish_playing(server.start_playing(folder.file(sound)))) << sound;
  }
  ASSERT_EQ(finish_program(program), 0) << read_text(folder.file("stderr.txt"));
  const nlohmann::json r = report_of(folder);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_EQ(r["claps_since_launch"], 0);
  EXPECT_EQ(r["knocks_since_launch"], 0);
  // Shows that the program was listening: at 10 ms a block, 15 seconds bring about 1500, while a
  // dead microphone would also count no claps.
  EXPECT_GT(r["audio_blocks"].get<int>(), 1000);
}

}  // namespace
}  // namespace tidemere
