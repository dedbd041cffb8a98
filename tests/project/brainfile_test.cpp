// Brain files: declarations, header signatures, parameter lists and descriptions, private
// copies, and the state and globals files.
#include "project/brainfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "core/config.h"
#include "project/project_file.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace project;

// Binary mode keeps CR LF as it is, so the tests can compare line ends byte for byte. A file that
// cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on disk before the next call reads it.
void spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh base folder with brains/ for every test, inside the test's scratch folder so that
// names leaving the base stay in the scratch folder too; element lines cleared.
class BrainFiles : public ::testing::Test {
 protected:
  // The strings have to be ready before the element lines are assigned. The name counter and the
  // element list outlive a test, so they are put back here; the expected names such as
  // 00000001.bra depend on that.
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    base_ = testing_support::scratch_folder("zuvel-brainfile-").string() + "/base/";
    fs::create_directories(base_ + "brains");
    core::config().base = base_;
    core::config().data = "";  // the base folder's data/
    core::config().standalone = false;
    project::set_private_name_counter(0);
    for (int i = 0; i < project::kLineSlots; ++i) core::assign(project::element_line(i), "");
    project::elements() = project::ElementList{};
  }

  // Element i with the brain at path and header signature sig.
  void element(int i, const std::string& path, const std::string& sig = "0") {
    // Fields are separated by "|" and counted from 1: the path is field 4, and the loop fills 5 to
    // 34 with "0". The signature goes six fields after those, so adding or dropping one here would
    // shift it.
    std::string line = "Car" + std::to_string(i) + "|a|s|" + path;
    for (int f = 5; f <= 34; ++f) line += "|0";
    line += "|0|0|x|0/1|4096/2/50/0|" + sig + "|0|1000|1000|1000|3|4|0|0|0|0";
    core::assign(project::element_line(i), line);
    // Raised but never lowered, so elements can be set up in any order.
    if (project::elements().last < i) project::elements().last = i;
  }
  // Field n of element i; paths as the file layer opens them.
  std::string field(int i, int n) { return std::string(project::line_path(i, n)); }

  // Ends in a slash, so names are appended to it directly.
  std::string base_;
};

// Holds one case of each sort: an int with a description below it, a var, a "user" line with an
// unknown kind, and an element reference. The last line is a statement, where the header ends.
const char kCarBrain[] =
    "; Car brain\r\n"
    "UserInt Speed = 5 ; top speed\r\n"
    "; fastest the car goes\r\n"
    ";   in km per hour  \r\n"
    "var x = 1.5mt\r\n"
    "user int bad = 3\r\n"
    "userele target = 3\r\n"
    "position_x_add(element, speed)\r\n";

// Separates two questions: whether a line belongs to the header, and whether it declares
// something. "user int speed" is a header line without a known kind, so it has symbol kind -1 and
// list kind 0, yet still yields a name. A value ends at a second "=", so "v = 1 = 2" gives "1".
TEST(BrainLines, Declarations) {
  ASSERT_TRUE(core::strings_init());
  struct Case {
    const char* raw;
    bool header, declares;
    int symbol_kind, list_kind;
    const char* name;
    const char* value;
  } cases[] = {
      {"UserInt Speed = 5 ; top speed", true, true, 2, 2, "speed", "5"},
      {"user int speed", true, false, -1, 0, "int speed", ""},
      {"var x = 1.5mt", true, true, 0, 7, "x", "1.5mt"},
      {"userele target = 3", true, true, 1, 1, "target", "3"},
      {"usermet d=2", true, true, 3, 3, "d", "2"},
      {"userdeg a", true, true, 4, 4, "a", ""},
      {"uservel v = 1 = 2", true, true, 5, 5, "v", "1"},
      {"\tUSERSPI  s =  ", true, true, 6, 6, "s", ""},
      {"\tVAR\tz=4\t", true, true, 0, 7, "z", "4"},
      {"userintspeed = 5", true, false, -1, 0, "intspeed", "5"},
      {"userbad q = 1", true, false, -1, 0, "bad q", "1"},
      {"variable = 3", false, false, -1, 0, "", ""},
      {"  ; var commented = 1", false, false, -1, 0, "", ""},
      {"x = 1 ; var y", false, false, -1, 0, "", ""},
  };
  for (const Case& c : cases) {
    // Declarations are recognised on the cleaned line, not on the raw text: source_line
    // lower-cases it, drops the comment and outer blanks, and turns tabs into blanks.
    core::Temp line(project::source_line(c.raw));
    EXPECT_EQ(project::is_header_line(line), c.header) << c.raw;
    const project::Declaration d = project::declaration_of(line);
    EXPECT_EQ(d.declares, c.declares) << c.raw;
    EXPECT_EQ(d.symbol_kind, c.symbol_kind) << c.raw;
    EXPECT_EQ(d.list_kind, c.list_kind) << c.raw;
    // Name and value are compared for header lines alone; for other lines the table leaves them
    // empty.
    if (c.header) {
      EXPECT_EQ(d.name, c.name) << c.raw;
      EXPECT_EQ(d.value, c.value) << c.raw;
    }
  }
  EXPECT_EQ(project::source_line("  A\tB ; C").view(), "a b");
}

TEST(BrainLines, LineHash) {
  // "var a": 'a' + (' ' << 1) + ('r' << 2) + ('a' << 3) + ('v' << 4)
  EXPECT_EQ(project::line_hash("var a"), 97u + 64u + 456u + 776u + 1888u);
  EXPECT_EQ(project::line_hash(""), 0u);
  // Positions 32 and beyond rotate round again.
  const std::string long_line = "user" + std::string(40, 'k');
  // Works the hash out independently: characters are taken from the end, rotated left by their
  // position and added modulo 2^32. The line has 44 characters, so the first 12 of them use
  // rotations 0 to 11 a second time.
  uint32_t h = 0;
  for (size_t k = 0; k < long_line.size(); ++k) {
    const uint32_t c = uint8_t(long_line[long_line.size() - 1 - k]);
    const unsigned r = k % 32;
    // Position 0 is handled apart because shifting a 32-bit value right by 32 is undefined.
    h += r ? (c << r) | (c >> (32 - r)) : c;
  }
  EXPECT_EQ(project::line_hash(long_line), h);
}

TEST_F(BrainFiles, SignatureRules) {
  const std::string a = base_ + "a.brn";
  spit(a, "var speed = 1\r\nuserint top = 5\r\nposition_x_add(element, speed)\r\n");
  const project::Header h = project::header_signature(a);
  // The var line is part of the signature but not counted as a parameter; the userint line is.
  EXPECT_EQ(h.parameters, 1);
  // The second line's hash is rotated left by one before it is XORed in. Without a rotation by
  // position, swapping two declarations would leave the signature unchanged.
  EXPECT_EQ(h.signature, project::line_hash("var speed = 1") ^ ((project::line_hash("userint top = 5") << 1) |
                                                       (project::line_hash("userint top = 5") >> 31)));
  struct Case {
    const char* text;
    bool same;
  } cases[] = {
      // statements and comments added or changed: the header stays the same
      {"var speed = 1\r\nuserint top = 5\r\nspin_y_add(element, 2)\r\nexit(1)\r\n", true},
      {"VAR Speed = 1 ; comment\r\n\r\n  userint top = 5   \r\n", true},
      {"var speed = 1\r\nuserint top = 5", true},  // last line without line end
      {"var speed = 1\nuserint top = 5\nexit(1)\n", true},  // lone LF line ends
      // a declaration renamed, swapped, re-valued, added or removed: it changes
      {"var velocity = 1\r\nuserint top = 5\r\n", false},
      {"userint top = 5\r\nvar speed = 1\r\n", false},
      {"var speed = 2\r\nuserint top = 5\r\n", false},
      {"var speed = 1\r\nuserint top = 5\r\nvar more\r\n", false},
      {"userint top = 5\r\n", false},
  };
  for (const Case& c : cases) {
    spit(base_ + "b.brn", c.text);
    // b.brn is rewritten for every case, so the signature must come from the file's present
    // content.
    EXPECT_EQ(project::header_signature(base_ + "b.brn").signature == h.signature, c.same) << c.text;
  }
  spit(base_ + "c.brn", "exit(1)\r\n");
  // A brain without declarations and a missing file both give 0, so a signature of 0 cannot tell
  // them apart.
  EXPECT_EQ(project::header_signature(base_ + "c.brn").signature, 0u);
  EXPECT_EQ(project::header_signature(base_ + "missing.brn").signature, 0u);
  EXPECT_EQ(project::header_signature(base_ + "missing.brn").parameters, 0);
}

TEST_F(BrainFiles, ReadDeclarationsAndDescriptions) {
  spit(base_ + "brains/car.bra", kCarBrain);
  element(0, base_ + "brains/car.bra");
  // Four entries come from five header-like lines and comments, because comments are passed over
  // while "user int bad" still takes an entry, with kind 0.
  EXPECT_EQ(project::read_declarations(0), 4);
  // The list is a count followed by kind/value/offset for each entry. Speed = 5 becomes 2/5/1020;
  // offsets are in bytes and go down by 4, from 1020, the last word of a 1024-byte state, to 1008
  // for the fourth entry.
  EXPECT_EQ(field(0, project::field::parameters), "4/2/5/1020/7/1.5mt/1016/0/3/1012/1/3/1008");
  EXPECT_EQ(field(0, project::field::type), "0");  // the rest of the line is intact
  // One fewer than the list's four entries, as var x has a place in the list but is no parameter.
  EXPECT_EQ(project::header_signature(base_ + "brains/car.bra").parameters, 3);

  // The description comes from the comment lines below the declaration, joined with one blank and
  // trimmed. "top speed", on the declaration's own line, is not part of it.
  EXPECT_EQ(project::parameter_description(0, 0).view(), "fastest the car goes in km per hour");
  EXPECT_EQ(project::parameter_description(0, 1).view(), "");
  EXPECT_EQ(project::parameter_description(0, 2).view(), "");
  EXPECT_EQ(project::parameter_description(0, 3).view(), "");
  // An index below the list gives an empty text, like an entry without a description.
  EXPECT_EQ(project::parameter_description(0, -1).view(), "");

  // A value holding the list's or the line's separators cannot break them.
  spit(base_ + "brains/odd.bra", "userint a = 5/2|3\r\n");
  element(1, base_ + "brains/odd.bra");
  EXPECT_EQ(project::read_declarations(1), 1);
  // Both separators inside the value have become blanks: 5/2|3 is stored as "5 2 3", and the entry
  // keeps its three parts.
  EXPECT_EQ(field(1, project::field::parameters), "1/2/5 2 3/1020");
  EXPECT_EQ(field(1, project::field::type), "0");

  // The same brain with lone LF line ends gives the same list and descriptions.
  std::string lf = kCarBrain;
  for (size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  spit(base_ + "brains/lf.bra", lf);
  element(3, base_ + "brains/lf.bra");
  EXPECT_EQ(project::read_declarations(3), 4);
  EXPECT_EQ(field(3, project::field::parameters), field(0, project::field::parameters));
  EXPECT_EQ(project::parameter_description(3, 0).view(), "fastest the car goes in km per hour");

  // A missing brain gives an empty list.
  element(2, "-");
  EXPECT_EQ(project::read_declarations(2), 0);
  EXPECT_EQ(field(2, project::field::parameters), "0");
}

TEST_F(BrainFiles, ReadDeclarationsStopsAt129AndAtTheLineLimit) {
  std::string text;
  // More declarations than a list may hold, so reading has to stop early whichever limit is met
  // first.
  for (int i = 0; i < 200; ++i) text += "var v" + std::to_string(i) + "\r\n";
  spit(base_ + "brains/many.bra", text);
  element(0, base_ + "brains/many.bra");
  // The exact count is left open here, since it can depend on how much room the long element line
  // leaves. What must hold is that the count returned, the count stored and the line's length
  // agree with the limits.
  const int n = project::read_declarations(0);
  EXPECT_GT(n, 50);
  EXPECT_LE(n, project::kMaxListEntries);
  EXPECT_LE(project::element_line(0).len, core::kMaxLength);
  EXPECT_EQ(project::parameter_count(project::line_field(0, project::field::parameters)), n);
  EXPECT_EQ(field(0, project::field::parameter_group_mode), "0");  // line not cut

  std::string small;
  // These come first to show that lines skipped as no declaration do not use up places in the
  // list.
  for (int i = 0; i < 200; ++i) small += "var\r\n";  // "var" alone is no declaration
  for (int i = 0; i < 200; ++i) small += "var a\r\n";
  spit(base_ + "brains/small.bra", small);
  element(1, base_ + "brains/small.bra");
  // Cuts the line down to four fields, which leaves enough room for the number of entries to be
  // the limit that applies, and the count can be checked exactly.
  core::assign(project::element_line(1), "n|a|s|" + base_ + "brains/small.bra");
  EXPECT_EQ(project::read_declarations(1), project::kMaxListEntries);
}

TEST_F(BrainFiles, ParameterWords) {
  struct Case {
    int kind;
    const char* value;
    int32_t want;
  } cases[] = {
      {project::kKindInt, "5", 5},          {project::kKindInt, "-7x", -7},       {project::kKindMetres, "1.5", 768000},
      {project::kKindDegrees, "90", 46080}, {project::kKindVelocity, "1", 17067}, {project::kKindSpin, "1", 102},
      {project::kKindUnknown, "12", 12},    {project::kKindMetres, "", 0},
  };
  // Metres are scaled by 512000 and degrees by 512: 1.5 gives 768000 and 90 gives 46080. A number
  // ends at the first character that does not fit, so "-7x" is -7, and an empty value counts as a
  // resolved 0.
  for (const Case& c : cases) {
    bool resolved = false;
    EXPECT_EQ(project::parameter_word(c.kind, c.value, &resolved), c.want) << c.kind << " " << c.value;
    EXPECT_TRUE(resolved);
  }
  // An element number is turned into the arena's value for that element, not stored as 3. Number
  // 300 is past the 256 elements, and its value leads to no state.
  EXPECT_EQ(uint32_t(project::parameter_word(project::kKindElement, "3")), arena::element_value(3));
  EXPECT_EQ(arena::element_state(uint32_t(project::parameter_word(project::kKindElement, "300"))), nullptr);
  // Starts as true, the opposite of the loop above, so the false must come from the call. A var's
  // text is left for the operand reader given to apply_parameters.
  bool resolved = true;
  project::parameter_word(project::kKindVar, "1.5mt", &resolved);
  EXPECT_FALSE(resolved);
}

TEST_F(BrainFiles, ApplyParametersStaysInsideTheState) {
  element(0, "-");
  // Five entries: an int at 1020, element 3 at 12, an operand at 1016, and two ints whose offsets,
  // 2000 and -800, lie outside the 1024-byte state.
  project::line_field_set(0, project::field::parameters,
                          "5/2/11/1020/1/3/12/7/1.5mt/1016/2/9/2000/2/9/-800");
  uint32_t state[256] = {};
  uint32_t guard[64];
  std::memset(guard, 0xAB, sizeof guard);
  // The reader answers -1 for any other text, so 768000 in the state shows it was handed exactly
  // "1.5mt".
  project::apply_parameters(0, state, [](std::string_view t) { return t == "1.5mt" ? 768000 : -1; });
  EXPECT_EQ(state[255], 11u);
  // Offset 12 is expected at byte 780, which is 768 + 12, whereas 1020 and 1016 are used as they
  // stand: parameters land in the last quarter of the state.
  EXPECT_EQ(state[780 / 4], arena::element_value(3));
  EXPECT_EQ(state[1016 / 4], 768000u);
  for (uint32_t g : guard) EXPECT_EQ(g, 0xABABABABu);
  project::apply_parameters(0, state, nullptr);  // no operand reader: kind 7 gives 0
  EXPECT_EQ(state[1016 / 4], 0u);
}

TEST_F(BrainFiles, ElementReferenceFollowsAMove) {
  spit(base_ + "brains/follow.bra", "userele target = 3\r\n");
  // Eight elements, so that both ends of the move from 3 to 6 lie within the list.
  for (int i = 0; i < 8; ++i) element(i, "-");
  core::assign(project::element_line(0), std::string(project::element_line(0).view()));
  project::line_field_set(0, project::field::brain, base_ + "brains/follow.bra");
  project::read_declarations(0);
  EXPECT_EQ(field(0, project::field::parameters), "1/1/3/1020");
  // The target 6 is counted before element 3 is taken out. Elements 4 and 5 then move down by one,
  // which leaves place 5. The entry of kind 1 in element 0's list has to follow, or it would point
  // at another element.
  ASSERT_EQ(project::element_move(3, 6), 1);  // element 3 lands at 5
  EXPECT_EQ(field(0, project::field::parameters), "1/1/5/1020");
}

TEST_F(BrainFiles, PrivateCopyNamesAfterARestart) {
  // The counter is raised before it is used, so a start at 0 gives 1.
  EXPECT_EQ(std::string(project::new_private_brain_name().view()), base_ + "brains/00000001.bra");
  // Copies left by an earlier start of the engine are never overwritten.
  project::set_private_name_counter(0);
  spit(base_ + "brains/00000001.bra", "old one\r\n");
  spit(base_ + "brains/00000002.bra", "old two\r\n");
  spit(base_ + "brains/00000004.bra", "old four\r\n");
  spit(base_ + "lib.brn", "var a\r\n");
  // 1 and 2 are taken, so the counter moves on to 3; the next copy finds 4 taken and gets 5.
  EXPECT_EQ(std::string(project::make_private_copy(base_ + "lib.brn").view()), base_ + "brains/00000003.bra");
  EXPECT_EQ(std::string(project::make_private_copy(base_ + "lib.brn").view()), base_ + "brains/00000005.bra");
  EXPECT_EQ(slurp(base_ + "brains/00000001.bra"), "old one\r\n");
  EXPECT_EQ(slurp(base_ + "brains/00000004.bra"), "old four\r\n");
  EXPECT_EQ(slurp(base_ + "brains/00000005.bra"), "var a\r\n");
  // The counter holds the last number given out, including the ones skipped on the way.
  EXPECT_EQ(project::private_name_counter(), 5u);
  // The counter is written as eight upper-case hexadecimal digits.
  project::set_private_name_counter(0xABCDE);
  // 0xABCDE + 1 is 0xABCDF, padded with zeros to eight digits. The stand-alone name below
  // continues with 0xABCE0 from the same counter.
  EXPECT_EQ(std::string(project::new_private_brain_name().view()), base_ + "brains/000ABCDF.bra");
  // Stand-alone runs keep copies in the base folder itself.
  core::config().standalone = true;
  EXPECT_EQ(std::string(project::new_private_brain_name().view()), base_ + "000ABCE0.bra");
  // Has to be off again, because the copy below is meant to go into brains/ and so make the
  // folder.
  core::config().standalone = false;
  // A missing brains folder is made.
  fs::remove_all(base_ + "brains");
  const std::string copy(project::make_private_copy(base_ + "lib.brn").view());
  EXPECT_EQ(slurp(copy), "var a\r\n");
}

TEST_F(BrainFiles, MakePrivateCopies) {
  spit(base_ + "lib.BRN", "var a\r\n");
  element(0, base_ + "lib.BRN");
  element(1, "-");
  element(2, base_ + "brains/kept.bra");
  // Both ends of the range are included. Element 0 gets a copy, "-" means no brain, and element 2
  // already points at a .bra in brains/. That file does not exist on disk, so the path alone
  // decides.
  project::make_private_copies(0, 2);
  EXPECT_EQ(field(0, project::field::brain), base_ + "brains/00000001.bra");
  EXPECT_EQ(slurp(base_ + "brains/00000001.bra"), "var a\r\n");
  EXPECT_EQ(field(1, project::field::brain), "-");
  EXPECT_EQ(field(2, project::field::brain), base_ + "brains/kept.bra");
}

TEST_F(BrainFiles, AssignBrainAndCheckHeader) {
  spit(base_ + "car.brn", kCarBrain);
  element(0, "-", "0");
  // Values other than 0, so that their return to "0" after the new brain is visible.
  project::line_field_set(0, project::field::parameter_entry, "2");
  project::line_field_set(0, project::field::parameter_number, "1");
  // The line's signature was "0" and the brain's differs, so its declarations are read into the
  // list and the result is 1.
  EXPECT_EQ(project::assign_brain(0, base_ + "car.brn"), 1);  // new header: the editor opens
  const std::string copy = field(0, project::field::brain);
  EXPECT_EQ(copy, base_ + "brains/00000001.bra");
  EXPECT_EQ(slurp(copy), kCarBrain);
  const uint32_t sig = project::header_signature(copy).signature;
  // The field is read as a signed number and cast back, so a signature with its top bit set still
  // compares equal.
  EXPECT_EQ(uint32_t(core::to_int(project::line_field(0, project::field::header_signature))), sig);
  EXPECT_EQ(field(0, project::field::parameter_entry), "0");
  EXPECT_EQ(field(0, project::field::parameter_number), "0");
  EXPECT_EQ(field(0, project::field::parameters), "4/2/5/1020/7/1.5mt/1016/0/3/1012/1/3/1008");

  // The user sets a value; the same brain picked again keeps it.
  project::line_field_set(0, project::field::parameters, "4/2/9/1020/7/1.5mt/1016/0/3/1012/1/3/1008");
  // A fresh copy is made even though the library file is the same, hence 00000002. Its signature
  // matches the one in the line, so the list with the user's 9 is not rebuilt.
  EXPECT_EQ(project::assign_brain(0, base_ + "car.brn"), 0);
  EXPECT_EQ(field(0, project::field::brain), base_ + "brains/00000002.bra");
  EXPECT_EQ(field(0, project::field::parameters), "4/2/9/1020/7/1.5mt/1016/0/3/1012/1/3/1008");

  // Editing statements keeps the values and shows nothing.
  spit(copy, std::string(kCarBrain) + "exit(2)\r\n");
  // Points the element back at the first copy, the one just edited.
  project::line_field_set(0, project::field::brain, copy);
  project::line_field_set(0, project::field::parameter_entry, "3");
  EXPECT_EQ(project::check_header(0), 0);
  EXPECT_EQ(field(0, project::field::parameters), "4/2/9/1020/7/1.5mt/1016/0/3/1012/1/3/1008");
  EXPECT_EQ(field(0, project::field::parameter_entry), "3");

  // Renaming a declaration changes the signature: message, parameters reset.
  project::line_field_set(0, project::field::parameters, "4/2/9/1020/7/1.5mt/1016/0/3/1012/1/3/1008");
  project::line_field_set(0, project::field::parameter_entry, "3");
  std::string renamed = kCarBrain;
  // The search is case-sensitive and finds the declaration's name; the other places in the text
  // write "speed" in lower case.
  renamed.replace(renamed.find("Speed"), 5, "Pace");
  spit(copy, renamed);
  // The list is rebuilt from the file, so the user's 9 falls back to the declared 5 and the new
  // signature is stored. A second check would then find nothing changed.
  EXPECT_EQ(project::check_header(0), 1);
  EXPECT_EQ(field(0, project::field::parameters), "4/2/5/1020/7/1.5mt/1016/0/3/1012/1/3/1008");
  EXPECT_EQ(uint32_t(core::to_int(project::line_field(0, project::field::header_signature))),
            project::header_signature(copy).signature);
  EXPECT_EQ(field(0, project::field::parameter_entry), "0");
  EXPECT_EQ(std::string(project::header_changed_message(0).view()),
            "A brain's header modification has occurred, so the|Car0|element configuration (if "
            "any) was reset.|To cofigure again the element, enter the Info panel for it");

  // A header change in a brain without parameters resets without a message.
  spit(copy, "var a\r\n");
  // The result is about the message, not about the reset: var a gives no parameters, so 0 is
  // returned, yet the list has been rebuilt with its one entry and an empty value.
  EXPECT_EQ(project::check_header(0), 0);
  EXPECT_EQ(field(0, project::field::parameters), "1/7//1020");
}

TEST_F(BrainFiles, WritesStayInsideTheBaseFolder) {
  fs::create_directories(base_ + "sub");
  fs::create_directories(base_ + "../outside");
  const std::string outside = fs::canonical(base_ + "../outside").string();
  // Two links that lie inside the base by name but lead out of it, one to a folder and one to a
  // file. They show that a path is judged by where it leads.
  symlink(outside.c_str(), (base_ + "away").c_str());
  symlink("/etc/hostname", (base_ + "link.txt").c_str());
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {"scores.txt", true},
      {"sub/scores.txt", true},
      {"SUB/new/x.txt", true},
      {base_ + "scores.txt", true},
      {"./scores.txt", true},
      {"sub\\x.txt", true},
      {"sub/../x.txt", true},
      {"../x.txt", false},
      {"sub/../../x.txt", false},
      {"/etc/passwd", false},
      {"/tmp/x.txt", false},
      {"away/x.txt", false},
      {"AWAY/x.txt", false},
      {"link.txt", false},
      {"", false},
      {".", false},
  };
  // Parts of a path are matched without regard to case, so AWAY is recognised as the link away.
  // Folders need not exist yet, as in SUB/new, and "." is refused because it names the base
  // itself.
  for (const Case& c : cases) EXPECT_EQ(project::inside_base(c.path), c.inside) << c.path;
}

TEST_F(BrainFiles, GlobalsFiles) {
  int32_t* g = project::globals();
  for (int i = 0; i < project::kGlobalCount; ++i) g[i] = i * 3 - 10;
  // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has no
  // literal of its own.
  g[4] = -2147483647 - 1;
  // Both ends are included, which makes three lines: g[3] = 9 - 10 = -1, the smallest int, and
  // g[5] = 15 - 10 = 5.
  ASSERT_EQ(project::globals_save("scores.txt", 3, 5), 1);
  EXPECT_EQ(slurp(base_ + "scores.txt"), "-1\r\n-2147483648\r\n5\r\n");
  EXPECT_EQ(project::globals_save("../scores.txt", 3, 5), 0);
  EXPECT_FALSE(fs::exists(base_ + "../scores.txt"));
  for (int i = 0; i < project::kGlobalCount; ++i) g[i] = 0;
  // The file holds values without indexes, so what was saved from 3 to 5 can be loaded from 10 on.
  ASSERT_EQ(project::globals_load(base_ + "scores.txt", 10, 14), 1);
  EXPECT_EQ(g[10], -1);
  EXPECT_EQ(g[11], -2147483647 - 1);
  EXPECT_EQ(g[12], 5);
  EXPECT_EQ(g[13], 0);  // the file ends: later globals are left alone
  // The 0 above could also have been written by the load; with 77 in place, a value that survives
  // proves the global was not touched.
  g[13] = 77;
  project::globals_load(base_ + "scores.txt", 10, 14);
  EXPECT_EQ(g[13], 77);
  EXPECT_EQ(project::globals_load("missing.txt", 0, 3), 0);
  // Indexes are taken AND 2047.
  ASSERT_EQ(project::globals_save("wrap.txt", 2048 + 1, 2), 1);
  // 2049 AND 2047 is 1, so globals 1 to 2 are saved, two lines in all.
  EXPECT_EQ(slurp(base_ + "wrap.txt"), "0\r\n0\r\n");
  spit(base_ + "lf.txt", "4\n-5\n6");  // lone LF line ends
  ASSERT_EQ(project::globals_load(base_ + "lf.txt", 0, 3), 1);
  EXPECT_EQ(g[0], 4);
  EXPECT_EQ(g[1], -5);
  // The last number has no line end after it and still counts.
  EXPECT_EQ(g[2], 6);
}

// A brain's globals and state files stay inside the base folder whatever links and path text
// it finds or builds, never go into data/, and never replace a file of another kind.
TEST_F(BrainFiles, BrainWritesCannotEscapeOrOverwrite) {
  // A neighbour of the base whose path starts with the same text, base-elsewhere beside base, so
  // comparing the beginnings without the slash would take it for inside.
  const std::string outside = base_.substr(0, base_.size() - 1) + "-elsewhere/";
  fs::create_directories(outside + "a");
  fs::create_directories(base_ + "data");
  // Looks just like a globals file, with one number to a line, so its content would not keep it
  // from being replaced; its place in data/ has to.
  spit(base_ + "data/zuvel.ini", "0\r\n512\r\n0\r\n");
  spit(base_ + "project.prj", ";my project\r\n");
  // The target does not exist. Opening the link for writing would create it outside the base.
  fs::create_symlink(outside + "out", base_ + "dangling.txt");
  fs::create_symlink(outside + "a", base_ + "lnk");
  fs::create_symlink(base_ + "data", base_ + "datalink");
  struct Case {
    std::string path;
    bool written;
  } cases[] = {
      {"dangling.txt", false},       // a link, even one that leads nowhere yet
      {"lnk/../x.txt", false},       // ".." after a link to a folder outside
      {"lnk/x.txt", false},
      {outside + "abs.txt", false},  // absolute, outside
      {"//" + outside.substr(1) + "slashes.txt", false},
      {"data/zuvel.ini", false},     // the engine's settings
      {"data/new.txt", false},       // nothing new in data/ either
      {"datalink/new.txt", false},
      {"project.prj", false},        // another kind of file
      {"new.txt", true},             // a new file
      {"new.txt", true},             // and again: it is a globals file now
      {"sub//twice.txt", true},
  };
  // Made before the loop for the case with the doubled slash, which counts as one separator.
  fs::create_directories(base_ + "sub");
  for (const Case& c : cases) EXPECT_EQ(project::globals_save(c.path, 0, 3), c.written ? 1 : 0) << c.path;
  EXPECT_FALSE(fs::exists(outside + "out"));
  // lnk leads to outside/a, so the file system takes lnk/../x.txt to this place, although the text
  // alone reads like x.txt in the base.
  EXPECT_FALSE(fs::exists(outside + "x.txt"));
  EXPECT_FALSE(fs::exists(outside + "a/x.txt"));
  EXPECT_FALSE(fs::exists(outside + "abs.txt"));
  EXPECT_FALSE(fs::exists(outside + "slashes.txt"));
  // The link itself must also survive, neither followed nor replaced by a file.
  EXPECT_TRUE(fs::is_symlink(base_ + "dangling.txt"));
  EXPECT_EQ(slurp(base_ + "data/zuvel.ini"), "0\r\n512\r\n0\r\n");
  EXPECT_FALSE(fs::exists(base_ + "data/new.txt"));
  EXPECT_EQ(slurp(base_ + "project.prj"), ";my project\r\n");
  EXPECT_TRUE(fs::exists(base_ + "sub/twice.txt"));
  // A state file replaces only a state file.
  spit(base_ + "curr6.dat", "not a state file");
  EXPECT_EQ(project::state_file_write(6, 1, 0), 0);
  EXPECT_EQ(slurp(base_ + "curr6.dat"), "not a state file");
  ASSERT_EQ(project::state_file_write(7, 1, 0), 1);
  // The second write succeeds because the file found there is a state file from the line before.
  EXPECT_EQ(project::state_file_write(7, 2, 0), 1);
  // This folder lies beside the base, so it is removed separately.
  fs::remove_all(outside);
}

TEST_F(BrainFiles, StateFiles) {
  // Each word tells where it belongs: word 3 of element 9 is 9 * 1000 + 3 = 9003, so a block
  // restored to the wrong element or shifted by a word would show.
  for (int i = 0; i < 256; ++i)
    for (int w = 0; w < 256; ++w) arena::state_of(i)[w] = uint32_t(i * 1000 + w);
  int32_t* g = project::globals();
  for (int i = 0; i < project::kGlobalCount; ++i) g[i] = -i;
  ASSERT_EQ(project::state_file_write(2, 7, 5), 1);
  EXPECT_EQ(std::string(project::state_file_path(2).view()), base_ + "curr2.dat");
  EXPECT_EQ(fs::file_size(base_ + "curr2.dat"), size_t(project::kStateFileBytes));
  int32_t level = 0, hearer = 0;
  ASSERT_EQ(project::state_file_header(2, &level, &hearer), 1);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(hearer, 5);

  for (int i = 0; i < 256; ++i) std::memset(arena::state_of(i), 0, 1024);
  // Set after the states are cleared and before the restore. The file holds other values for this
  // word, so finding 0xB009 in element 9 afterwards means the restore left it out.
  for (int i = 0; i < 256; ++i) arena::state_of(i)[project::word::brain_entry] = 0xB000u + i;
  for (int i = 0; i < project::kGlobalCount; ++i) g[i] = 0;
  ASSERT_EQ(project::state_file_restore(2), 1);
  EXPECT_EQ(arena::state_of(9)[3], 9003u);
  EXPECT_EQ(arena::state_of(255)[255], 255255u);
  EXPECT_EQ(arena::state_of(9)[project::word::brain_entry], 0xB009u);  // newly compiled entry kept
  EXPECT_EQ(g[2047], -2047);

  EXPECT_EQ(project::state_file_header(3, &level, &hearer), 0);
  EXPECT_EQ(project::state_file_restore(3), 0);
  // The length has to be checked before anything is copied, or part of the arena would be filled
  // with "x" before the call fails.
  spit(base_ + "curr4.dat", std::string(1000, 'x'));  // short: nothing is overwritten
  EXPECT_EQ(project::state_file_restore(4), 0);
  EXPECT_EQ(arena::state_of(9)[3], 9003u);
  // The number goes into the name as it is, sign included.
  EXPECT_EQ(std::string(project::state_file_path(-1).view()), base_ + "curr-1.dat");
}

}  // namespace
