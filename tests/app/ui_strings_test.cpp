/*
 * Compares the interface texts, the choice of language and the window title with expected values
 * written out below. The text tests look up each key in the six languages and check its wording,
 * its encoding and whether it is empty. The language tests follow the path from locale variables
 * to a list of names, from that list to a system language, and from there to the language shown
 * once the user's setting is applied. The title tests come last, because a title combines
 * translated texts with the state of the scene. Only the locale tests touch state outside their
 * own body, so their fixture saves and restores it.
 */
#include "app/ui_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/languages.h"

namespace tidemere {
namespace {

// ------------------------------------------------------------ the table

struct EnglishText {
  // The number passed to the lookup. Keys without an English text are left out of the table, so it
  // has gaps, for example at 28, 29 and 125.
  int key;
  const char* text;
};

struct ShellText {
  int key;
  // Indexed by language number: 0 Chinese, 1 English, 2 Japanese, 3 Korean, 4 German, 5 French.
  // For key 3, texts[4] is "Tropisches Riff". Reordering a row would compare a text with the wrong
  // language.
  const char* texts[ui_language_count];
};

// The English texts of every key that has one, and the six-language texts
// of the entries the shell shows, as published for translators.
constexpr EnglishText english_texts[] = {
    {0, "Aquarium settings"},
    {1, "Aquarium"},
    {2, "Habitat"},
    {3, "Tropical reef"},
    {4, "Amber leaf bay"},
    {5, "Water lily canopy"},
    {6, "Silver rapids"},
    {7, "Shell sands"},
    {8, "Golden kelp forest"},
    {9, "Moon jelly drift"},
    {10, "Six reef layouts in random order"},
    {11, "Population"},
    {12, "Few"},
    {13, "Medium"},
    {14, "Many"},
    {15, "Day and night"},
    {16, "Auto"},
    {17, "Random (1 min)"},
    {18, "Night"},
    {19, "Day"},
    {20, "Interaction"},
    {21, "Camera"},
    {22, "Microphone"},
    {23, "Turn on to detect people and gestures"},
    {24, "Turn on to detect claps and taps"},
    {25, "Cancel"},
    {26, "Save and return"},
    {27, "Hand in view"},
    {30, "Space for settings"},
    {31, "Full screen"},
    {32, "Exit full screen"},
    {33, "Recognition messages"},
    {34, "Listening for claps and knocks"},
    {35, "Very low input · check the default mic and input volume"},
    {36, "Person detected"},
    {37, "Hand moving slowly or held"},
    {38, "Fast wave detected"},
    {39, "Wave left · Fish swim left"},
    {40, "Wave right · Fish swim right"},
    {41, "Clap detected"},
    {42, "Knock detected"},
    {43, "Connecting to device…"},
    {44, "Access denied · check system privacy settings"},
    {45, "Device unavailable · check connection and permissions"},
    {46, "Pose recognition unavailable"},
    {47, "Camera"},
    {48, "Microphone"},
    {49, "Save to enable this device in the screensaver"},
    {50, "Camera active · bring your upper body into view"},
    {51, "Person in view · bring your hand into view"},
    {52, "Habitat   ← →"},
    {53, "Population   ↑ ↓"},
    {54, "4 animals"},
    {55, "10 animals"},
    {56, "28 animals"},
    {57, "Settings"},
    {58, "Space"},
    {59, "F / Alt+Enter"},
    {60, "F / ⌥↩"},
    {61, "Esc"},
    {62, "‹"},
    {63, "›"},
    {64, "−"},
    {65, "+"},
    {66, "Use system language"},
    {67, "中文"},
    {68, "English"},
    {69, "日本語"},
    {70, "한국어"},
    {71, "Deutsch"},
    {72, "Français"},
    {73, "Gesture confidence"},
    {74, "0"},
    {75, "1"},
    {76, "2"},
    {77, "3"},
    {78, "4"},
    {79, "5"},
    {80, "6"},
    {81, "7"},
    {82, "8"},
    {83, "9"},
    {84, "%"},
    {85, "Push toward the camera · Fish swim away"},
    {86, "Pull back toward your chest · Fish gather near you"},
    {87, "Interact with the fish"},
    {88, "Keep your shoulders and hand in view. Either side of your hand works."},
    {89, "Wave left"},
    {90, "Push toward the camera"},
    {91, "Pull back toward your chest"},
    {92, "Clap or tap the desk"},
    {93, "Turn on the camera for movement or the microphone for sound."},
    {94, "Don’t show again"},
    {95, "View aquarium"},
    {96, "✓"},
    {97, "Wave right"},
    {98, "Step into view"},
    {99, "Fish swim left"},
    {100, "Fish swim right"},
    {101, "Fish swim away"},
    {102, "Fish gather near you"},
    {103, "Fish scatter"},
    {104, "Fish swim closer"},
    {105, "Wave goodbye, back of hand facing camera"},
    {106, "Goodbye wave · Fish scatter"},
    {107, "Motion follow"},
    {108, "Gestures"},
    {109, "Move your hand or an object"},
    {110, "Nearby fish come closer"},
    {111, "Hold the object still"},
    {112, "Fish resume cruising"},
    {113, "Waiting for movement"},
    {114, "→"},
    {115, "↘"},
    {116, "↓"},
    {117, "↙"},
    {118, "←"},
    {119, "↖"},
    {120, "↑"},
    {121, "↗"},
    {122, "Set as screen saver"},
    {123, "Already set"},
    {124, "Could not set screen saver"},
    {126, "Open source notices"},
    {134, "Paused"},
    {135, "Cycling"},
    {136, "Graded"},
    {137, "Natural colour"},
    {138, "animals"},
    {139, "Night light"},
    {140, "Daylight"},
    {142, "Close"},
    {145, "Could not start the aquarium. Check its assets and graphics device."},
    {146, "License file unavailable"},
};

// The second column repeats wording that english_texts also holds for the same key. A change to
// one of these English texts has to be made in both tables, or one of the two tests below fails.
constexpr ShellText shell_texts[] = {
    {3, {"热带礁缸", "Tropical reef", "熱帯のサンゴ礁", "열대 산호초", "Tropisches Riff", "Récif tropical"}},
    {4, {"琥珀落叶湾", "Amber leaf bay", "琥珀の入り江", "호박빛 낙엽 만", "Bernsteinbucht", "Baie d’ambre"}},
    {5, {"睡莲天窗", "Water lily canopy", "睡蓮の天窓", "수련 그늘", "Seerosendach", "Sous les nénuphars"}},
    {6, {"银砾急濑", "Silver rapids", "銀の瀬", "은빛 여울", "Silberne Stromschnellen", "Rapides argentés"}},
    {7, {"白沙贝城", "Shell sands", "白砂と貝殻", "흰 모래와 조개", "Muschelsand", "Sable aux coquillages"}},
    {8, {"金藻长廊", "Golden kelp forest", "金色の海藻林", "황금빛 해조 숲", "Goldener Kelpwald", "Forêt de laminaires"}},
    {9, {"月光回游", "Moon jelly drift", "月明かりのクラゲ", "달빛 해파리", "Mondquallen", "Méduses au clair de lune"}},
    {10, {"六种礁景随机轮换", "Six reef layouts in random order", "6つの礁景をランダムに切り替え", "산호초 풍경 6종을 무작위로 전환", "Sechs Riffansichten im Zufallswechsel", "Six récifs en ordre aléatoire"}},
    {66, {"跟随系统", "Use system language", "システム言語", "시스템 언어", "Systemsprache", "Langue du système"}},
    {126, {"开源软件声明", "Open source notices", "オープンソース表記", "오픈 소스 고지", "Open-Source-Hinweise", "Mentions open source"}},
    {134, {"已暂停", "Paused", "一時停止", "일시정지", "Pausiert", "En pause"}},
    {135, {"轮播中", "Cycling", "順次切替中", "순환 중", "Szenenwechsel", "Défilement"}},
    {136, {"调色", "Graded", "色補正", "색 보정", "Farbkorrektur", "Couleurs corrigées"}},
    {137, {"原色", "Natural colour", "原色", "원색", "Naturfarben", "Couleurs naturelles"}},
    {138, {"尾", "animals", "匹", "마리", "Tiere", "animaux"}},
    {139, {"夜灯", "Night light", "夜間照明", "야간 조명", "Nachtlicht", "Éclairage de nuit"}},
    {140, {"日光", "Daylight", "昼光", "주간 조명", "Tageslicht", "Lumière du jour"}},
    {142, {"关闭", "Close", "閉じる", "닫기", "Schließen", "Fermer"}},
    {145, {"无法启动水族箱，请检查资源目录和图形设备。", "Could not start the aquarium. Check its assets and graphics device.", "水槽を起動できません。リソースと描画デバイスを確認してください。", "수조를 시작할 수 없습니다. 리소스와 그래픽 장치를 확인하세요.", "Das Aquarium konnte nicht gestartet werden. Ressourcen und Grafikgerät prüfen.", "Impossible de démarrer l’aquarium. Vérifiez les ressources et le périphérique graphique."}},
    {146, {"无法读取许可文件", "License file unavailable", "ライセンスファイルを読み込めません", "라이선스 파일을 읽을 수 없습니다", "Lizenzdatei nicht lesbar", "Fichier de licence illisible"}},
};

// Checks only the keys listed in the table. The gaps are covered by the test that expects certain
// keys to be empty.
TEST(UiStrings, EnglishTextsAreExact) {
  for (const EnglishText& expected : english_texts)
    EXPECT_STREQ(ui_string(ui_language::en, expected.key), expected.text) << "key " << expected.key;
}

TEST(UiStrings, ShellTextsAreExactInEveryLanguage) {
  for (const ShellText& expected : shell_texts)
    for (int language = 0; language < ui_language_count; ++language)
      EXPECT_STREQ(ui_string(language, expected.key), expected.texts[language])
          << "key " << expected.key << " language " << language;
}

// A reader who has landed in a foreign language must still recognise their own in the list, so
// each name stays in its own script. The names occupy consecutive keys in language order, 67 to 72
// in the English table, which is why adding i to the first key works.
TEST(UiStrings, LanguageNamesAreTheSameInEveryLanguage) {
  const char* names[] = {"中文", "English", "日本語", "한국어", "Deutsch", "Français"};
  for (int language = 0; language < ui_language_count; ++language)
    for (int i = 0; i < ui_language_count; ++i)
      EXPECT_STREQ(ui_string(language, ui_key::language_name_first + i), names[i]);
}

TEST(UiStrings, EveryShownKeyHasTextInEveryLanguageAndReservedKeysAreEmpty) {
  for (int language = 0; language < ui_language_count; ++language) {
    for (int key = 0; key < ui_key_count; ++key) {
      const std::string text = ui_string(language, key);
      // Keys 28 and 29 have no text in any language, yet they do not count as reserved. The second
      // loop below expects ui_key_reserved to be false for them, so they need naming here.
      const bool empty_key = ui_key_reserved(key) || key == 28 || key == 29;
      EXPECT_EQ(text.empty(), empty_key) << "key " << key << " language " << language;
    }
  }
  // Together with 28 and 29 these are exactly the keys missing from english_texts. Giving one of
  // them a text means removing it here and adding a row there.
  const std::vector<int> reserved = {125, 127, 128, 129, 130, 131, 132, 133, 141, 143, 144};
  for (int key = 0; key < ui_key_count; ++key) {
    const bool listed = std::find(reserved.begin(), reserved.end(), key) != reserved.end();
    // Comparing two booleans catches both mistakes: a listed key that is not reported as reserved,
    // and a reported key that is not listed.
    EXPECT_EQ(ui_key_reserved(key), listed) << key;
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // The range starts at C2 because C0 and C1 could only begin overlong forms of ASCII
      // characters. That is why the minimum check further down has no case for two-byte sequences.
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      // Lead bytes from F5 up would always exceed U+10FFFF. F4 can still do so, depending on what
      // follows, so the finished code is checked as well.
      extra = 3, code = c & 0x07;
    } else {
      // Reached by a continuation byte with no lead before it, such as a lone 80, and by C0, C1
      // and F5 to FF.
      return false;
    }
    // The last byte of the sequence sits at i + extra and must lie inside the string. For the
    // cut-off "\xe2\x86", i is 0, extra is 2 and the size is 2, so it is refused before s[i + k]
    // can read past the end.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char follow = static_cast<unsigned char>(s[i + k]);
      // Continuation bytes have 10 as their top two bits. In "\xc3\x28" the second byte gives 0x28
      // & 0xC0 = 0, so the sequence is refused.
      if ((follow & 0xC0) != 0x80) return false;
      // Each following byte adds six bits. For E2 86 92 the code goes from 0x2 to 0x86 and then to
      // 0x2192, the right arrow.
      code = (code << 6) | (follow & 0x3F);
    }
    // A value that would have fitted into fewer bytes is overlong: E0 80 AF decodes to 0x2F, below
    // the three-byte minimum of 0x800. At the other end, F4 90 80 80 decodes to 0x110000, one past
    // the highest code point.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) return false;
    // Surrogates are reserved for UTF-16 and have no valid UTF-8 form. ED A0 80 decodes to 0xD800,
    // the first of them.
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    i += extra + 1;
  }
  return true;
}

TEST(UiStrings, ValidatorRejectsBrokenSequences) {
  // Tests the validator itself, since the next test is worth no more than its ability to refuse
  // bad bytes. The literal for "Français" is split in two because a hex escape takes in every hex
  // digit after it, and the "a" of "ais" would otherwise become part of \xa7.
  const std::pair<const char*, bool> cases[] = {
      {"plain", true},         {"Fran\xc3\xa7" "ais", true}, {"\xe2\x86\x92", true},
      {"\xf0\x9f\x90\x9f", true}, {"\xc3", false},             {"\xe2\x86", false},
      {"\xc0\xaf", false},     {"\xe0\x80\xaf", false},       {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false}, {"\x80", false},           {"\xc3\x28", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_utf8(text), valid) << text;
}

// An empty string passes the validator, so keys without text need no exception here.
TEST(UiStrings, EveryTextIsValidUtf8) {
  for (int language = 0; language < ui_language_count; ++language)
    for (int key = 0; key < ui_key_count; ++key)
      EXPECT_TRUE(valid_utf8(ui_string(language, key))) << "key " << key << " language " << language;
}

TEST(UiStrings, OutOfRangeLookupsGiveEmptyText) {
  EXPECT_STREQ(ui_string(-1, 3), "");
  // Languages run from 0 to 5, so 6 is the first number past the end. In the same way 146 is the
  // last key and 147, used below, the first beyond it.
  EXPECT_STREQ(ui_string(6, 3), "");
  EXPECT_STREQ(ui_string(1, -1), "");
  EXPECT_STREQ(ui_string(1, 147), "");
  EXPECT_STREQ(ui_text(2, ui_key::close), "閉じる");
}

// ------------------------------------------------------------ languages

TEST(LanguageFromCode, FollowsTheCodeRule) {
  // Two letters in either case must be followed by the end of the text, a hyphen or an underscore.
  // "eng" therefore fails on its third letter and "en." on the dot, while whatever comes after the
  // separator is ignored: "zh-Hant-TW" gives 0 and "de_DE.UTF-8" gives 4. A well-formed code for a
  // language without texts, such as "nl", gives no value rather than English.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"en", 1},          {"EN", 1},          {"en-US", 1},       {"de_AT", 4},
      {"zh-Hant-TW", 0},  {"ja", 2},          {"ko-KR", 3},       {"Fr", 5},
      {"FR", 5},          {"de_DE.UTF-8", 4}, {"eng", std::nullopt}, {"e", std::nullopt},
      {"", std::nullopt}, {"pt-BR", std::nullopt}, {"nl", std::nullopt}, {"C", std::nullopt},
      {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt}, {"french", std::nullopt},
      {"-en", std::nullopt}, {"e-", std::nullopt}, {"_e", std::nullopt}, {"en.", std::nullopt},
      {"\xc3\xa9n", std::nullopt}, {"e\xc3\xa9", std::nullopt},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(language_from_code(code), expected) << code;
}

TEST(SystemLanguage, FirstAcceptedNameWinsElseEnglish) {
  // A name that is not accepted is skipped and does not end the search, so {"nl-NL", "de-DE"}
  // gives German. English is the answer only when no name is accepted, which includes an empty
  // list.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"nl-NL", "de-DE"}, ui_language::de},
      {{"pt-BR"}, ui_language::en},
      {{}, ui_language::en},
      {{"C", "POSIX", "fr_FR.UTF-8", "ja"}, ui_language::fr},
      {{"ko", "zh"}, ui_language::ko},
  };
  for (const auto& [names, expected] : cases) EXPECT_EQ(system_language_from(names), expected);
}

TEST(DisplayLanguage, SettingsOneToSixElseSystem) {
  struct Case {
    int setting, system, expected;
  };
  // Settings 1 to 6 stand for languages 0 to 5, so setting 3 gives language 2 whatever the system
  // says. Settings outside that range, here 0, 7 and -2, defer to the system language, and a
  // system value that is itself out of range, such as 9, ends at English.
  const Case cases[] = {{0, 4, 4}, {3, 0, 2}, {1, 5, 0}, {6, 1, 5}, {7, 3, 3}, {-2, 0, 0}, {0, 9, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(display_language(c.setting, c.system), c.expected) << c.setting << " " << c.system;
}

// Sets the locale variables for one test and restores them afterwards.
class LocaleEnvironment : public ::testing::Test {
 protected:
  // saved_ and the values array in set() are matched to these names by position, so a change of
  // order here has to be made in set() too.
  static constexpr const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

  void SetUp() override {
    for (const char* name : variables) {
      const char* value = std::getenv(name);
      // An unset variable and one set to empty text are different states. The optional keeps them
      // apart so that TearDown can restore either exactly.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(variables[i], saved_[i]->c_str(), 1);
      else
        unsetenv(variables[i]);
    }
  }
  // A null pointer unsets the variable, while "" sets it to empty text. Each call writes all four,
  // so nothing carries over from one table row to the next.
  static void set(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
    const char* values[] = {language, lc_all, lc_messages, lang};
    for (size_t i = 0; i < 4; ++i) {
      if (values[i])
        setenv(variables[i], values[i], 1);
      else
        unsetenv(variables[i]);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, NamesComeInPreferenceOrder) {
  struct Case {
    const char *language, *lc_all, *lc_messages, *lang;
    std::vector<std::string> names;
    int system;
  };
  // LANGUAGE is split at its colons and its empty pieces are dropped: "::pt_BR::zh_CN:" yields
  // pt_BR and zh_CN. LC_ALL, LC_MESSAGES and LANG then follow as whole names, with empty ones left
  // out. "C" stays in the list but is not accepted as a language, so the third row moves on to
  // Korean.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, {}, ui_language::en},
      {"nl:ja:de", nullptr, nullptr, "fr_FR.UTF-8", {"nl", "ja", "de", "fr_FR.UTF-8"}, ui_language::ja},
      {nullptr, "C", "ko_KR.UTF-8", "de_DE", {"C", "ko_KR.UTF-8", "de_DE"}, ui_language::ko},
      {nullptr, "fr_CA", "ko_KR", "de_DE", {"fr_CA", "ko_KR", "de_DE"}, ui_language::fr},
      {"", "", "", "de_DE.UTF-8", {"de_DE.UTF-8"}, ui_language::de},
      {"::pt_BR::zh_CN:", nullptr, nullptr, "C", {"pt_BR", "zh_CN", "C"}, ui_language::zh},
      {"pt_BR", "POSIX", nullptr, "C.UTF-8", {"pt_BR", "POSIX", "C.UTF-8"}, ui_language::en},
  };
  for (const Case& c : cases) {
    set(c.language, c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(preferred_ui_languages(), c.names) << (c.language ? c.language : "(unset)");
    EXPECT_EQ(system_language(), c.system) << (c.language ? c.language : "(unset)");
  }
}

// ------------------------------------------------------------ title

TEST(HabitatName, ReefLayoutsShareOneNameAndHabitatsHaveTheirOwn) {
  // Scenes 0 and 5, the ends of the reef range, both use key 3. From scene 6 on the key is the
  // scene number minus two in these cases, so scene 11 uses key 9.
  const std::pair<int, int> cases[] = {{0, 3}, {5, 3}, {6, 4}, {7, 5}, {10, 8}, {11, 9}};
  for (const auto& [scene, key] : cases) EXPECT_EQ(habitat_name_key(scene), key) << scene;
  EXPECT_STREQ(habitat_name(ui_language::de, 11), "Mondquallen");
}

TEST(WindowTitle, ComposesEveryPartInTheDisplayLanguage) {
  // The states below are copies of this one with a few fields changed, so a new value here alters
  // the expected title of each state that does not override it.
  TitleState standard;
  standard.scene_index = 2;
  standard.animal_count = 10;
  standard.fps_limit = 30;
  standard.graded = true;

  TitleState paused = standard;
  paused.paused = true;
  // Set together with the pause to show which one wins: the title says "Paused" and gives no rate,
  // not even the lowered one.
  paused.software_rasteriser = true;

  TitleState software = standard;
  software.fps_limit = 60;
  // The title shows the rate in effect, not the limit asked for. A limit of 60 with the software
  // rasteriser reads "15 fps".
  software.software_rasteriser = true;

  TitleState fast = standard;
  fast.fps_limit = 60;

  TitleState night_cycling = standard;
  night_cycling.scene_index = 6;
  night_cycling.animal_count = 4;
  night_cycling.night = true;
  night_cycling.rotate = true;
  night_cycling.graded = false;

  TitleState japanese = standard;
  japanese.scene_index = 11;
  japanese.animal_count = 28;

  // The parts come in a fixed order: habitat, animal count, rate or pause, light, cycling, colour.
  // Only the cycling part can drop out, and it appears just in the state that sets rotate. Numbers
  // keep their digits in each language while the word after the count is translated.
  const std::tuple<int, TitleState, const char*> cases[] = {
      {ui_language::en, standard, "Tidemere · Tropical reef · 10 animals   |   30 fps · Daylight · Graded"},
      {ui_language::en, paused, "Tidemere · Tropical reef · 10 animals   |   Paused · Daylight · Graded"},
      {ui_language::en, software, "Tidemere · Tropical reef · 10 animals   |   15 fps · Daylight · Graded"},
      {ui_language::en, fast, "Tidemere · Tropical reef · 10 animals   |   60 fps · Daylight · Graded"},
      {ui_language::en, night_cycling,
       "Tidemere · Amber leaf bay · 4 animals   |   30 fps · Night light · Cycling · Natural colour"},
      {ui_language::ja, japanese, "Tidemere · 月明かりのクラゲ · 28 匹   |   30 fps · 昼光 · 色補正"},
      {ui_language::fr, paused, "Tidemere · Récif tropical · 10 animaux   |   En pause · Lumière du jour · Couleurs corrigées"},
  };
  for (const auto& [language, state, expected] : cases) EXPECT_EQ(window_title(language, state), expected);
}

TEST(WindowTitle, SoftwareRasteriserHoldsTheRateAtFifteen) {
  // Fifteen is a ceiling and not a fixed rate: a limit of 10 stays at 10 with the software
  // rasteriser, and without it the limit passes through unchanged.
  const std::tuple<int, bool, int> cases[] = {{60, true, 15}, {30, true, 15}, {15, true, 15},
                                              {10, true, 10}, {60, false, 60}, {30, false, 30}};
  for (const auto& [limit, software, expected] : cases)
    EXPECT_EQ(effective_frame_rate(limit, software), expected) << limit << " " << software;
}

}  // namespace
}  // namespace tidemere
