/*
 * Checks the text form of the motion trace, from the header through the number format of a single
 * row to the rows written for a whole aquarium. Hand-filled rows go through format_trace_row and
 * are compared in full; an aquarium with two fish goes through write_trace_rows, and pieces of its
 * two lines are compared.
 */
#include "app/motion_trace.h"

#include <gtest/gtest.h>

#include <sstream>

#include "life/aquarium.h"

namespace tidemere {
namespace {

TEST(MotionTrace, HeaderNamesNineteenColumns) {
  const std::string header(motion_trace_header);
  // 18 commas part 19 columns.
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 18);
  EXPECT_EQ(header.substr(0, 16), "seconds,activity");
  EXPECT_EQ(header.substr(header.size() - 9), "mesh_kind");
}

struct RowCase {
  TraceRow row;
  const char* expected;
};

class TraceRowFormat : public testing::TestWithParam<RowCase> {};

TEST_P(TraceRowFormat, UsesSixSignificantDigits) { EXPECT_EQ(format_trace_row(GetParam().row), GetParam().expected); }

// Fields not set here keep the defaults of TraceRow, which appear as the zeros in the expected
// lines.
TraceRow row_with(double seconds, float x, float speed, int scene, int id, int kind) {
  TraceRow row;
  row.seconds = seconds;
  row.activity = "startle";
  row.x = x;
  row.speed = speed;
  row.scene = scene;
  row.fish_id = id;
  row.mesh_kind = kind;
  return row;
}

// Large and small numbers switch to an exponent: 123456789 is cut to 1.23457e+08, while 1/3 stays
// 0.333333.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceRowFormat,
    testing::Values(RowCase{row_with(0, 0, 0, 1, 0, 0), "0,startle,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0\n"},
                    RowCase{row_with(1.0 / 3.0, -0.6123456f, 1e-7f, 4, 9, 31),
                            "0.333333,startle,-0.612346,0,0,0,0,0,1e-07,0,0,0,0,0,0,0,4,9,31\n"},
                    RowCase{row_with(123456789.0, 2.5f, 1234567.0f, 12, 27, 1),
                            "1.23457e+08,startle,2.5,0,0,0,0,0,1.23457e+06,0,0,0,0,0,0,0,12,27,1\n"}));

TEST(MotionTrace, OneRowPerReefFishInSchoolOrder) {
  Aquarium aquarium{};
  // The trace counts scenes from one, so this 2 is written as 3 in both rows.
  aquarium.director.scene = 2;
  aquarium.clock = 1.5;
  Fish first;
  first.x = 0.25f;
  first.yaw = -1.5f;
  first.mesh_kind = 30;
  first.activity = Activity::hover;
  Fish second;
  second.activity = Activity::feeding;
  second.mesh_kind = 1;
  aquarium.school.fish = {first, second};
  std::ostringstream out;
  write_trace_rows(out, aquarium);
  const std::string text = out.str();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // The search starts at index 4, past the comma after "1.5", and so finds the one that ends the
  // activity.
  EXPECT_EQ(text.substr(0, text.find(',', 4) + 1), "1.5,hover,");
  const std::string second_line = text.substr(text.find('\n') + 1);
  EXPECT_EQ(second_line.substr(0, 12), "1.5,feeding,");
  // Scene 3, fish 1 and mesh kind 1: the fish number is the position in the school, counted from
  // zero.
  EXPECT_EQ(second_line.substr(second_line.size() - 7), ",3,1,1\n");
  EXPECT_NE(text.find(",0.25,"), std::string::npos);
  EXPECT_NE(text.find(",-1.5,"), std::string::npos);
  EXPECT_EQ(text.substr(text.find('\n') - 7, 7), ",3,0,30");
}

}  // namespace
}  // namespace tidemere
