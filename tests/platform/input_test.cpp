/*
 * Follows input from host keys, script lines and raw joystick readings to the values a brain's
 * functions return. The first tests check the key table and the script parser, with typed
 * characters caught by a sink. The later ones write straight into the platform's shared input
 * state, poll where joysticks are involved, and read the result through the input functions or the
 * function table. Those that open the platform blank the shared state again before closing it.
 */
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/scancodes.h"
#include "platform/input_script.h"
#include "platform/platform.h"

namespace {

TEST(ScanCodes, TableCoversAFullKeyboardWithSetOneCodes) {
  EXPECT_GE(platform::mapped_key_count(), 105);
  struct Case {
    SDL_Scancode key;
    int code;
    bool extended;
  };
  // Pairs that share a code differ in the extended flag: keypad 7 and Home are both 71, Return and
  // keypad Enter both 28. Comparing the code alone would miss a mix-up.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1, false},  {SDL_SCANCODE_RETURN, 28, false},
      {SDL_SCANCODE_KP_ENTER, 28, true}, {SDL_SCANCODE_SPACE, 57, false},
      {SDL_SCANCODE_KP_7, 71, false},   {SDL_SCANCODE_HOME, 71, true},
      {SDL_SCANCODE_UP, 72, true},      {SDL_SCANCODE_F12, 88, false},
      {SDL_SCANCODE_A, 30, false},      {SDL_SCANCODE_NONUSBACKSLASH, 86, false},
      {SDL_SCANCODE_RCTRL, 29, true},   {SDL_SCANCODE_KP_DIVIDE, 53, true},
  };
  for (const Case& c : cases) {
    const platform::ScanCode sc = platform::scan_code_of(c.key);
    EXPECT_EQ(sc.code, c.code) << c.key;
    EXPECT_EQ(sc.extended, c.extended) << c.key;
  }
  // One below the first key and one past the last: both ends of the table's range answer with code
  // 0.
  EXPECT_EQ(platform::scan_code_of(-1).code, 0);
  EXPECT_EQ(platform::scan_code_of(SDL_NUM_SCANCODES).code, 0);
}

// The sink is a plain function with no context argument, so what it records has to go into a
// global.
std::vector<std::pair<int, int>> g_typed;
void record(uint8_t ch, uint8_t scan) { g_typed.push_back({ch, scan}); }

TEST(InputScript, FeedsInputAtItsPumpCounts) {
  platform::InputScript script;
  std::string error;
  ASSERT_TRUE(script.parse("# test\n"
                           "2 key 28 down\n"
                           "3 key 28 up\n"
                           "3 mouse 700 -5\n"
                           "4 char 7 71   # keypad 7\n"
                           "5 button right down\n"
                           "6 joy 2 axis y -32768\n"
                           "6 joy 2 hat 1 9000\n"
                           "6 joy 2 button 31 down\n"
                           "7 text ab\n",
                           error))
      << error;
  platform::set_typed_key_sink(record);
  g_typed.clear();
  platform::InputState st;
  script.feed(1, st);
  EXPECT_FALSE(st.key_down[28]);
  script.feed(2, st);
  EXPECT_TRUE(st.key_down[28]);
  script.feed(3, st);
  EXPECT_FALSE(st.key_down[28]);
  EXPECT_EQ(st.mouse_x, 700);  // clamping is the pump's job
  // Jumps from 3 to 6: lines whose count was passed over are still carried out, which is how the
  // button line of count 5 takes effect here.
  script.feed(6, st);
  EXPECT_EQ(st.mouse_buttons, 2u);
  // Joysticks are numbered from 1 in the script and from 0 in the state, while hats and buttons
  // keep their number: button 31 becomes 1 << 31 = 0x80000000.
  EXPECT_TRUE(st.joystick[1].available);
  EXPECT_EQ(st.joystick[1].axis[1], -32768);
  EXPECT_EQ(st.joystick[1].hat[1], 9000u);
  EXPECT_EQ(st.joystick[1].buttons, 0x80000000u);
  EXPECT_FALSE(script.done());
  script.feed(8, st);
  EXPECT_TRUE(script.done());
  // The key line for code 28 also typed character 13 when it went down, and nothing when it came
  // up. Characters from a text line carry scan code 0.
  const std::vector<std::pair<int, int>> expect = {{13, 28}, {'7', 71}, {'a', 0}, {'b', 0}};
  EXPECT_EQ(g_typed, expect);
  // Takes the sink out again, so that later tests do not add to g_typed.
  platform::set_typed_key_sink(nullptr);
}

TEST(InputScript, RejectsBadLinesWithTheirNumber) {
  // Number ranges are tried just past their end, such as button 32 where 31 is accepted above. The
  // entry with two lines fails because its counts run backwards, from 9 to 5.
  const char* bad[] = {
      "x key 1 down",  "5 key 300 down", "5 key 1 sideways", "5 jump",  "5 joy 3 connect",
      "5 joy 1 axis w 0", "5 joy 1 hat 0 36000", "5 joy 1 button 32 down", "9 mouse 1 1\n5 mouse 1 1",
      "5 char ab",
  };
  for (const char* text : bad) {
    platform::InputScript script;
    std::string error;
    EXPECT_FALSE(script.parse(text, error)) << text;
    EXPECT_NE(error.find("Input script line"), std::string::npos) << text;
  }
  // Line numbers count CR LF and lone LF line ends alike; a lone CR is no line end.
  platform::InputScript script;
  std::string error;
  EXPECT_FALSE(script.parse("# a\r\n1 key 1 down\n2 key 1 up\r\n3 jump\r\n", error));
  EXPECT_EQ(error, "Input script line 4: unknown command: 3 jump");
  EXPECT_FALSE(script.parse("1 key 1 down\r2 key 1 up\n", error));
  EXPECT_EQ(error.substr(0, 20), "Input script line 1:");
}

}  // namespace

#include "input/input.h"

namespace {

TEST(Joystick, AxisMappingBothWays) {
  struct Case {
    int32_t v, a, b, expect;
  };
  // The limit a belongs to +1000 and b to -1000 when a is the smaller: 500 between 0 and 1000
  // gives (1000 - 500) * 1000 / 2000 = 250. With the limits 100 and 0 the results run from 0 down
  // to -100.
  const Case cases[] = {
      {0, 0, 100, 50},   {1000, 0, 100, 0},   {-1000, 0, 100, 100},
      {0, 100, 0, -50},  {1000, 100, 0, 0},   {-1000, 100, 0, -100},
      {0, -5, 5, 0},     {500, 0, 1000, 250},
  };
  for (const Case& c : cases)
    EXPECT_EQ(input::map_axis(c.v, c.a, c.b), c.expect) << c.v << " " << c.a << " " << c.b;
}

TEST(Joystick, DeadZoneAndHats) {
  EXPECT_EQ(input::axis_from_raw(0), 0);
  EXPECT_EQ(input::axis_from_raw(4000), 0);  // inside 15 %
  EXPECT_EQ(input::axis_from_raw(32767), 1000);
  EXPECT_EQ(input::axis_from_raw(-32768), -1000);
  EXPECT_GT(input::axis_from_raw(16384), 300);
  // A centred hat may be reported as 16 or 32 set bits; both mean no direction. Otherwise
  // hundredths of a degree become 512 units per degree: 9000 is 90 degrees, 90 * 512 = 46080.
  EXPECT_EQ(input::hat_direction(0xFFFF), -1);
  EXPECT_EQ(input::hat_direction(0xFFFFFFFF), -1);
  EXPECT_EQ(input::hat_direction(9000), 46080);
  EXPECT_EQ(input::hat_direction(0), 0);
}

TEST(Keys, VirtualKeysMapToScanCodes) {
  EXPECT_EQ(platform::vk_scan_code(13), 28);
  EXPECT_EQ(platform::vk_scan_code(27), 1);
  EXPECT_EQ(platform::vk_scan_code('A'), 30);
  EXPECT_EQ(platform::vk_scan_code(103), 71);  // keypad 7
  EXPECT_EQ(platform::vk_scan_code(38), 72);   // up arrow
  EXPECT_EQ(platform::vk_scan_code(300), 0);
}

TEST(Keys, ModifiersAloneAreNoInput) {
  platform::Options o;
  o.headless = true;
  ASSERT_TRUE(platform::open(o));
  input::reset();
  // Scripted shift, control and alt held: the key scan skips them.
  auto& st = const_cast<platform::InputState&>(platform::input());
  st.key_down[0x2A] = st.key_down[0x1D] = st.key_down[0x38] = true;
  EXPECT_EQ(input::modifiers(), 13);
  EXPECT_FALSE(input::any_input());
  st.key_down[0x1E] = true;
  EXPECT_TRUE(input::any_input());
  EXPECT_EQ(input::state().pressed_key, 0x1E);
  // Lets go of the scripted keys, which would otherwise stay held in the shared state.
  st = platform::InputState{};
  platform::close();
}

}  // namespace

#include "brain/functions.h"

namespace {

// Calls a function the way its table offers it: the name is looked up for an index, and the
// handler gets a and b in the first two registers with the other four at 0.
int32_t call(const char* name, int32_t a = 0, int32_t b = 0) {
  const int i = brain::find_function(name);
  EXPECT_GE(i, 0) << name;
  brain::CallRegs r{a, b, 0, 0, 0, 0};
  return brain::function(i).handler(r);
}

TEST(InputFunctions, ButtonsAxesHatsAndMouseThroughTheTable) {
  platform::Options o;
  o.headless = true;
  ASSERT_TRUE(platform::open(o));
  auto& st = const_cast<platform::InputState&>(platform::input());
  st = platform::InputState{};
  st.joystick[0].available = true;
  st.joystick[0].buttons = 1u << 0;
  st.joystick[0].axis[0] = 32767;  // full right
  st.joystick[0].hat[0] = 9000;    // east
  st.mouse_x = 900;                // a wider desktop
  input::poll_joysticks();
  input::pump();
  EXPECT_NE(call("joy_b", 16), 0);   // button 0
  EXPECT_EQ(call("joy_b", 1), 0);    // button 28
  st.joystick[0].buttons = 1u << 28;
  input::poll_joysticks();
  EXPECT_NE(call("joy1_b", 1), 0);
  // Full right maps to 0 with the limits in either order, as in the axis cases above.
  EXPECT_EQ(call("joy1_x", 0, 100), 0);
  EXPECT_EQ(call("joy1_x", 100, 0), 0);
  EXPECT_EQ(call("joy1_y", 0, 100), 50);  // centred
  EXPECT_EQ(call("joy1_dir1"), 46080);
  // An untouched hat on a joystick that is present reads -1, unlike the 0 of a missing joystick
  // below.
  EXPECT_EQ(call("joy1_dir2"), -1);
  EXPECT_EQ(call("joy2_dir1"), 0);        // no second joystick: hats read 0
  EXPECT_EQ(call("joy2_x", 0, 100), 50);
  // The 900 set above is brought down to the last column of a 640-pixel screen.
  EXPECT_EQ(call("mouse_x"), 639);
  st.key_down[0x39] = true;
  // A held key reads -1 and a free one 0; a code far outside the key range also reads 0.
  EXPECT_EQ(call("keyboard", 0x39), -1);
  EXPECT_EQ(call("keyboard", 0x1E), 0);
  EXPECT_EQ(call("keyboard", 9999), 0);
  st = platform::InputState{};
  platform::close();
}

}  // namespace
