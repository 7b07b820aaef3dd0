// Saves killed at random moments: a process that saves the settings over
// and over, alternating between two sets of values, is killed with SIGKILL
// a hundred times. Whatever moment the kill hits, the file that survives is
// the complete old or the complete new content, and the next save leaves no
// temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "app/settings.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

// Everything a save must keep: a byte-order mark, CR LF line ends, a
// comment, a foreign section and a key of ours the program does not know.
constexpr const char* foreign = "\xEF\xBB\xBF; kept by hand\r\n[window]\r\nx=5\r\n\r\n[aquarium]\r\nextra=9\r\n";

SettingsValues values(bool second) {
  SettingsValues v;
  v.scene = second ? 11 : 3;
  v.count = second ? 28 : 4;
  v.night = second;
  v.lighting = second ? 2 : 3;
  v.language = second ? 6 : 1;
  v.fps = second ? 60 : 30;
  v.rotate = second;
  return v;
}

std::string saved_text(const TestFolder& folder, bool second) {
  const std::string probe = folder.file(second ? "probe-new.ini" : "probe-old.ini");
  write_text(probe, foreign);
  write_settings(probe, values(second));
  const std::string text = read_text(probe);
  std::filesystem::remove(probe);
  return text;
}

size_t other_files(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {})) - 1;
}

TEST(SettingsKill, EverySurvivingFileIsOldOrNewAndNoTemporaryIsLeft) {
  TestFolder folder;
  const std::string old_text = saved_text(folder, false);
  const std::string new_text = saved_text(folder, true);
  ASSERT_NE(old_text, new_text);
  const std::string path = folder.file("Tidemere/aquarium.ini");
  std::filesystem::create_directories(folder.file("Tidemere"));
  write_text(path, old_text);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay_us(0, 3000);
  int kills = 0, old_seen = 0, new_seen = 0, temporaries_seen = 0;
  for (int i = 0; i < 100; ++i) {
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      // Bounded, so a saver whose parent died does not run on for ever.
      for (int n = 0; n < 200000; ++n) write_settings(path, values(n % 2 == 0));
      _exit(0);
    }
    const long us = delay_us(random);
    const timespec pause{0, us * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(kill(saver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    kills += WIFSIGNALED(status) ? 1 : 0;
    const std::string text = read_text(path);
    ASSERT_TRUE(text == old_text || text == new_text) << "kill " << i << " (seed " << seed << ") left:\n" << text;
    (text == old_text ? old_seen : new_seen) += 1;
    temporaries_seen += other_files(folder.file("Tidemere")) > 0 ? 1 : 0;
  }
  // The next save, by a process that lives, removes the leftovers.
  write_settings(path, values(true));
  EXPECT_EQ(read_text(path), new_text);
  EXPECT_EQ(other_files(folder.file("Tidemere")), 0u);
  EXPECT_EQ(kills, 100);
  std::cout << kills << " kills (seed " << seed << "): " << old_seen << " old, " << new_seen << " new, "
            << temporaries_seen << " left a temporary file\n";
}

}  // namespace
}  // namespace tidemere
