/*
 * Feeds written event scripts to the replay parser and checks both outcomes: the events it
 * returns, or the exact text of the Error it throws. Valid and faulty scripts are listed by hand;
 * a third group is made by cutting and overwriting a good script, where only ranges, time order
 * and a known set of messages can be checked. The last test takes the same format through a file
 * on disk. The messages are compared word for word, so rewording one in the parser means changing
 * it here too.
 */
#include "sensing/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tidemere {
namespace {

// Gives the message of the Error that parsing throws, or an empty string when the text is
// accepted. Since each expected message has text, a script accepted by mistake fails the
// comparison. Other exception types pass through and fail the test.
std::string error_of(const std::string& text) {
  try {
    parse_replay(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(Replay, ReadsEveryKindWithItsFields) {
  // The spacing varies on purpose: a blank line of spaces and a tab, a CRLF ending, tabs and runs
  // of spaces between fields, and no newline at the end. Two events share the time 0.5, so equal
  // times must be accepted.
  const std::string text =
      "0 person 0.5 0.4\n"
      "  \t\n"
      "0.5 hand 0 1 0.9\r\n"
      "0.5 wave 1 0\n"
      "1 clap 0.5 0.5\n2 knock 0.5 0.5\n3 left 0.3 0.5 0.9\n4 right 0.7 0.5 1\n5 push 0.5 0.5 0\n"
      "6 beckon 0.5 0.6\n7 farewell 0.5 0.5\n"
      "8\tmotion   0.6 0.5 -0.4 0.1\n"
      "9 motion 0.6 0.5 2 -2";
  const auto events = parse_replay(text);
  ASSERT_EQ(events.size(), 12u);
  struct Row {
    int index;
    int kind;
    double time;
    float x, y, confidence, vx, vy;
  };
  // A confidence of -1 marks a line that gave none, which differs from a given 0, as on the push
  // line. Indices 4 and 8 have no row; the loop over kinds below still checks their kind.
  const Row rows[] = {
      {0, 1, 0.0, 0.5f, 0.4f, -1, 0, 0},     {1, 2, 0.5, 0, 1, 0.9f, 0, 0},     {2, 3, 0.5, 1, 0, -1, 0, 0},
      {3, 4, 1.0, 0.5f, 0.5f, -1, 0, 0},     {5, 6, 3.0, 0.3f, 0.5f, 0.9f, 0, 0}, {6, 7, 4.0, 0.7f, 0.5f, 1, 0, 0},
      {7, 8, 5.0, 0.5f, 0.5f, 0, 0, 0},      {9, 10, 7.0, 0.5f, 0.5f, -1, 0, 0}, {10, 11, 8.0, 0.6f, 0.5f, -1, -0.4f, 0.1f},
      {11, 11, 9.0, 0.6f, 0.5f, -1, 2, -2},
  };
  for (const Row& r : rows) {
    const InteractionEvent& e = events[r.index];
    EXPECT_EQ(e.kind, r.kind) << r.index;
    EXPECT_EQ(e.time, r.time) << r.index;
    EXPECT_EQ(e.x, r.x) << r.index;
    EXPECT_EQ(e.y, r.y) << r.index;
    EXPECT_EQ(e.confidence, r.confidence) << r.index;
    EXPECT_EQ(e.vx, r.vx) << r.index;
    EXPECT_EQ(e.vy, r.vy) << r.index;
  }
  // Kinds 1..11 in the order of the words, whatever the spacing.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(events[i].kind, i + 1) << i;
}

TEST(Replay, RejectsEachFaultWithItsMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Limits are tested just outside: 2.01 fails here while 2 and -2 pass above. The last case has
  // two faults, a time that goes back and a confidence of 2, and expects the message for the time.
  const Case cases[] = {
      {"", "Invalid recognition replay"},
      {" \n\t\n", "Invalid recognition replay"},
      {"1.0 hand 0.5", "Invalid recognition replay"},
      {"1.0 Hand 0.5 0.5", "Invalid recognition replay"},
      {"1.0 jump 0.5 0.5", "Invalid recognition replay"},
      {"-0.5 hand 0.5 0.5", "Invalid recognition replay"},
      {"2 hand 0.5 0.5\n1 hand 0.5 0.5", "Invalid recognition replay"},
      {"1 hand 1.01 0.5", "Invalid recognition replay"},
      {"1 hand 0.5 -0.01", "Invalid recognition replay"},
      {"1s hand 0.5 0.5", "Invalid recognition replay"},
      {"nan hand 0.5 0.5", "Invalid recognition replay"},
      {"inf hand 0.5 0.5", "Invalid recognition replay"},
      {"1 hand nan 0.5", "Invalid recognition replay"},
      {"1.0 motion 0.5 0.5", "Invalid motion velocity"},
      {"1.0 motion 0.5 0.5 0.1", "Invalid motion velocity"},
      {"1.0 motion 0.5 0.5 2.01 0", "Invalid motion velocity"},
      {"1.0 motion 0.5 0.5 0 -3", "Invalid motion velocity"},
      {"1.0 motion 0.5 0.5 0 x", "Invalid motion velocity"},
      {"1.0 motion 0.5 0.5 0 0 0.9", "Unexpected motion field"},
      {"1.0 hand 0.5 0.5 1.5", "Invalid replay confidence"},
      {"1.0 hand 0.5 0.5 -0.1", "Invalid replay confidence"},
      {"1.0 hand 0.5 0.5 high", "Invalid replay confidence"},
      {"1.0 hand 0.5 0.5 0.5 0.5", "Unexpected replay field"},
      {"1.0 hand 0.5 0.5\n0.5 wave 0.5 0.5 2", "Invalid recognition replay"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(Replay, DamagedScriptsGiveEventsInRangeOrAKnownMessage) {
  const std::string good =
      "0 person 0.5 0.4\n0.5 hand 0.25 0.75 0.9\n1 clap 0.5 0.5\n3 left 0.3 0.5 0.9\n"
      "8 motion 0.6 0.5 -0.4 0.1\n8.25 motion 0.6 0.5 2 -2\n";
  const std::set<std::string> messages{"Invalid recognition replay", "Invalid motion velocity", "Unexpected motion field",
                                       "Invalid replay confidence", "Unexpected replay field"};
  std::vector<std::string> damaged;
  // Runs from the empty text to the whole script, both included, so at least one text is refused
  // and one is read.
  for (size_t n = 0; n <= good.size(); ++n) damaged.push_back(good.substr(0, n));  // cut anywhere
  for (size_t i = 0; i < good.size(); ++i) {
    // Seven overwrites at each of 125 positions, plus the 126 cuts, make 1001 texts. Some
    // overwrites change nothing, such as '9' over '9'.
    for (char c : {'\0', '-', '9', ' ', '\n', 'e', '.'}) {
      std::string t = good;
      t[i] = c;
      damaged.push_back(t);
    }
  }
  int read = 0;
  for (const std::string& text : damaged) {
    try {
      // Starts afresh for each text; beginning at 0 also rules out a negative first time.
      double previous = 0;
      for (const InteractionEvent& e : parse_replay(text)) {
        ASSERT_GE(e.kind, 1);
        ASSERT_LE(e.kind, 11);
        ASSERT_GE(e.time, previous);
        // Written as comparisons that must hold, so a NaN fails them as well.
        ASSERT_TRUE(e.x >= 0 && e.x <= 1 && e.y >= 0 && e.y <= 1) << text;
        ASSERT_TRUE(std::fabs(e.vx) <= 2 && std::fabs(e.vy) <= 2) << text;
        ASSERT_TRUE(e.confidence == -1 || (e.confidence >= 0 && e.confidence <= 1)) << text;
        previous = e.time;
      }
      ++read;
    } catch (const Error& e) {
      EXPECT_TRUE(messages.count(e.what())) << e.what();
    }
  }
  // Both outcomes must occur, or a parser that refused or accepted everything could pass the loop
  // above.
  EXPECT_GT(read, 0);
  EXPECT_LT(read, static_cast<int>(damaged.size()));
}

TEST(Replay, ReadsFilesAndReportsMissingOnes) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tidemere_replay_test";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "events.replay";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(file, std::ios::binary) << "0.5 person 0.5 0.4\n2.0 left 0.3 0.5 0.9\n3.25 motion 0.6 0.5 -0.4 0.1\n";
  const auto events = load_replay(file);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].time, 3.25);
  try {
    load_replay(dir / "missing.replay");
    // Without this, a load that threw nothing would pass unnoticed. It doesn't end the test, so
    // the folder is still removed.
    ADD_FAILURE() << "a missing file was read";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot open recognition replay");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tidemere
