/*
 * Checks where the settings file lives, how its keys become a LoadedSettings, and what a save
 * writes. The path tests pass in a made-up environment, so the process environment is left alone.
 * The read tests feed a short "aquarium" section through a scratch file, and the write tests
 * compare the whole text of the file. sample_values and sample_keys describe the same settings,
 * once as a struct and once as text, so a change to one needs the same change to the other.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

// Gives a lookup that answers like getenv: null for a missing name, but an empty string for a name
// set to nothing. The closure owns the map, so the returned pointers last no longer than the
// lookup itself.
EnvironmentLookup environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

// An empty expected path means that no place for the settings was found.
struct PathCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::string expected;
};

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, FollowsTheEnvironment) {
  EXPECT_EQ(settings_path(environment_of(GetParam().environment)), GetParam().expected);
}

// LOCALAPPDATA wins over XDG_DATA_HOME, which wins over HOME. An empty LOCALAPPDATA or a relative
// XDG_DATA_HOME is passed over for the next choice. One that is too long is not: "/" plus 259
// letters makes 260 characters and gives no path even though HOME is set, while 259 characters are
// still accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPath,
    testing::Values(
        PathCase{"LocalAppData", {{"LOCALAPPDATA", "/l"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/l/Tidemere/aquarium.ini"},
        PathCase{"LocalAppDataTooLong", {{"LOCALAPPDATA", "/" + std::string(259, 'a')}, {"HOME", "/h"}}, ""},
        PathCase{"LocalAppData259", {{"LOCALAPPDATA", std::string(259, 'a')}}, std::string(259, 'a') + "/Tidemere/aquarium.ini"},
        PathCase{"EmptyLocalAppData", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/x"}}, "/x/Tidemere/aquarium.ini"},
        PathCase{"RelativeXdgIgnored", {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}}, "/h/.local/share/Tidemere/aquarium.ini"},
        PathCase{"Home", {{"HOME", "/h"}}, "/h/.local/share/Tidemere/aquarium.ini"},
        PathCase{"Nothing", {}, ""}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// The tick matters in the random case, where it takes the place of the scene key in choosing the
// habitat.
struct ReadCase {
  const char* name;
  const char* keys;  // lines of the section "aquarium"
  uint64_t tick;
  std::function<void(const LoadedSettings&)> check;
};

class SettingsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, AppliesTheReadRules) {
  TestFolder folder;
  const std::string path = folder.file("aquarium.ini");
  write_text(path, std::string("[aquarium]\n") + GetParam().keys);
  GetParam().check(read_settings(path, GetParam().tick));
}

// The expected habitat is the scene minus 5, held within 0 to 6: scene 9 gives 4, scene 4 would
// give -1 and becomes 0, and scene 40 becomes 6. Counts fall into levels: 6 gives level 0, 7 gives
// level 1, and both 19 and 100 give level 2. An fps of 45 falls back to 30 and a language of 9 or
// -1 to 0, but a lighting of 9 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    testing::Values(
        ReadCase{"Empty", "", 0, [](const LoadedSettings& s) {
                   EXPECT_EQ(s.selection, SceneSelection{});
                   EXPECT_EQ(s.fps_limit, 30);
                   EXPECT_FALSE(s.night || s.random || s.rotate || s.hide_interaction_guide);
                 }},
        ReadCase{"ReefScene", "scene=4\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.habitat_choice, 0); }},
        ReadCase{"HabitatScene", "scene=9\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.habitat_choice, 4); }},
        ReadCase{"SceneHigh", "scene=40\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.habitat_choice, 6); }},
        ReadCase{"SceneNegative", "scene=-3\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.habitat_choice, 0); }},
        ReadCase{"Count7", "count=7\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.population_level, 1); }},
        ReadCase{"Count6", "count=6\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.population_level, 0); }},
        ReadCase{"Count19", "count=19\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.population_level, 2); }},
        ReadCase{"Count100", "count=100\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.population_level, 2); }},
        ReadCase{"RandomIgnoresScene", "random=1\nscene=9\n", 10, [](const LoadedSettings& s) {
                   EXPECT_TRUE(s.random);
                   // Scene 9 alone would give habitat 4; the 3 comes from the tick, and equals 10
                   // mod 7.
                   EXPECT_EQ(s.selection.habitat_choice, 3);
                 }},
        ReadCase{"NightWithoutLighting", "night=1\n", 0, [](const LoadedSettings& s) {
                   EXPECT_TRUE(s.night);
                   // With no lighting key in the file, night=1 also decides the lighting mode.
                   EXPECT_EQ(s.selection.lighting_mode, 2);
                 }},
        ReadCase{"NightWithLighting", "night=5\nlighting=1\n", 0, [](const LoadedSettings& s) {
                   EXPECT_TRUE(s.night);
                   // A lighting key that is present keeps its own value although night is on.
                   // Night itself is on for 5 as it is for 1.
                   EXPECT_EQ(s.selection.lighting_mode, 1);
                 }},
        ReadCase{"LightingUnchanged", "lighting=9\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.lighting_mode, 9); }},
        ReadCase{"Fps45", "fps=45\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.fps_limit, 30); }},
        ReadCase{"Fps60", "fps=60\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.fps_limit, 60); }},
        ReadCase{"Language9", "language=9\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.language, 0); }},
        ReadCase{"LanguageNegative", "language=-1\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.language, 0); }},
        ReadCase{"Language6", "language=6\n", 0, [](const LoadedSettings& s) { EXPECT_EQ(s.selection.language, 6); }},
        ReadCase{"Flags",
                 "hideInteractionGuide=2\ngestureMode=1\ncamera=-1\nmicrophone=1\ndebugInput=1\nrotate=1\n", 0,
                 [](const LoadedSettings& s) {
                   // Flags count as on for values other than 1 too: the guide key is 2 and the
                   // camera key is -1.
                   EXPECT_TRUE(s.hide_interaction_guide);
                   EXPECT_TRUE(s.selection.gesture_mode);
                   EXPECT_TRUE(s.selection.camera);
                   EXPECT_TRUE(s.selection.microphone);
                   EXPECT_TRUE(s.selection.debug_input);
                   EXPECT_TRUE(s.rotate);
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The parameterized runs are registered as Table/SettingsRead, so this plain test can share the
// name without mixing fixtures in one suite.
TEST(SettingsRead, MissingFileGivesDefaults) {
  TestFolder folder;
  const LoadedSettings s = read_settings(folder.file("none.ini"), 5);
  EXPECT_EQ(s.selection, SceneSelection{});
  EXPECT_EQ(s.fps_limit, 30);
}

SettingsValues sample_values() {
  SettingsValues v;
  v.hide_interaction_guide = true;
  v.language = 3;
  v.scene = 7;
  v.count = 28;
  v.random = false;
  v.night = true;
  v.lighting = 2;
  v.gesture_mode = true;
  v.camera = false;
  v.microphone = true;
  v.debug_input = false;
  v.rotate = true;
  v.fps = 60;
  return v;
}

// The keys stand in the order in which a save writes them to a new file, with flags as 0 or 1. The
// tests compare exact text, so the order matters as much as the values.
constexpr const char* sample_keys =
    "hideInteractionGuide=1\nlanguage=3\nscene=7\ncount=28\nrandom=0\nnight=1\nlighting=2\n"
    "gestureMode=1\ncamera=0\nmicrophone=1\ndebugInput=0\nrotate=1\nfps=60\n";

TEST(SettingsWrite, NewFileHasEveryKeyInOrder) {
  TestFolder folder;
  // The Tidemere folder does not exist yet, so the save has to create it along with the file.
  const std::string path = folder.file("Tidemere/aquarium.ini");
  write_settings(path, sample_values());
  EXPECT_EQ(read_text(path), std::string("[aquarium]\n") + sample_keys);
}

TEST(SettingsWrite, RoundTrips) {
  TestFolder folder;
  const std::string path = folder.file("aquarium.ini");
  write_settings(path, sample_values());
  const LoadedSettings s = read_settings(path, 0);
  // The trip back is not one to one: scene 7 returns as habitat 2 (7 - 5), and the count of 28
  // returns as population level 2.
  EXPECT_EQ(s.selection.habitat_choice, 2);
  EXPECT_EQ(s.selection.population_level, 2);
  EXPECT_EQ(s.selection.language, 3);
  EXPECT_EQ(s.fps_limit, 60);
  EXPECT_TRUE(s.night && s.rotate && s.hide_interaction_guide);
}

// A key already in the section is rewritten where it stands, unknown keys and other sections stay,
// and missing keys are added after the section's last line in their usual order.
TEST(SettingsWrite, KeepsForeignSectionsAndComments) {
  TestFolder folder;
  const std::string path = folder.file("aquarium.ini");
  write_text(path, "; written by hand\n[window]\nx=5\n\n[aquarium]\nscene=1\nextra=9\n");
  SettingsValues v = sample_values();
  v.scene = -2;  // written as is, with its sign
  write_settings(path, v);
  std::string keys = sample_keys;
  keys.replace(keys.find("scene=7"), 7, "scene=-2");
  // The expected text is the sample keys with the scene line cut out, because that line keeps its
  // old place above extra=9. What remains is the two keys before it and everything from count
  // onwards.
  const std::string aquarium_keys = keys.substr(0, keys.find("scene=")) ;
  const std::string expected = "; written by hand\n[window]\nx=5\n\n[aquarium]\nscene=-2\nextra=9\n" +
                               aquarium_keys + keys.substr(keys.find("count="));
  EXPECT_EQ(read_text(path), expected);
}

TEST(SettingsWrite, ReadOnlyFileUnchanged) {
  TestFolder folder;
  const std::string path = folder.file("aquarium.ini");
  write_text(path, "[aquarium]\nscene=1\n");
  // With write permission gone, the save must give up and leave the old text whole, not cut short
  // or replaced by a new file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  write_settings(path, sample_values());
  EXPECT_EQ(read_text(path), "[aquarium]\nscene=1\n");
  // Windows will not remove a read-only file, so the folder could not be cleaned up.
  chmod(path.c_str(), 0644);
}

// An empty path is what settings_path returns when the environment offers no place, so a save must
// accept it and do nothing.
TEST(SettingsWrite, EmptyPathWritesNothing) {
  TestFolder folder;
  write_settings("", sample_values());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace tidemere
