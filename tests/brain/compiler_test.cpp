// The compiler: emitted bytes of the statement forms, every error message with its prefix rule,
// limits, code sharing and editor mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/functions.h"
#include "brain_fixture.h"

using namespace brain_test;

namespace {

// Little-endian 0x3FC, or 1020: variables are laid out downwards from the end of the 1024-byte
// state, which puts the second one at 0x3F8.
const std::string X = "FC 03 00 00";  // offset of the first declared variable
const std::string Y = "F8 03 00 00";

// Builds the expected call instruction. The subtraction is unsigned and wraps, which yields the
// right two's complement displacement for a stub below the code as well. For a call at offset 7,
// the distance is measured from entry + 12.
std::string call_to(const Compiled& c, size_t at, const char* function) {
  // E8 r32 at code offset `at`, r32 relative to the end of the call.
  const uint32_t end = c.entry + uint32_t(at) + 5;
  return "E8 " + le32(brain::stub_address(brain::find_function(function)) - end);
}

// Negated operands are folded into the operation. `x - -y` becomes -(-x - y): 5 and 2 go through
// -5 and -7 to 7. `x <= -y` becomes -x >= y, hence the negated EBX and the jge (7D). Comparisons
// put 1 in EAX and clear it unless the jump is taken. In the if/else case the je skips 0x11 = 17
// bytes: the 12-byte assignment and the 5-byte jump over the else part.
TEST(BrainCompiler, EmitsTheReferenceTemplates) {
  core::strings_init();  // the arena, for the temporaries' addresses
  // The table is local to the test and not a global constant because temp() can only give
  // addresses once strings_init has run.
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"var x\nx = 5", "B8 05 00 00 00 3E 89 87 " + X + " C3"},
      {"var x\nvar y\nx = y + 1",
       "3E 8B 87 " + Y + " 05 01 00 00 00 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X + " C3"},
      {"var a\nvar b\nif a < b\nendif",
       "3E 8B 87 " + X + " 8B D8 B8 01 00 00 00 3E 3B 9F " + Y + " 7C 02 33 C0 3E 89 04 25 " +
           temp(0) + " 83 F8 00 0F 84 00 00 00 00 C3"},
      {"; only a comment\n\n   ;\t another", "C3"},
      {"var x\nx = -x", "3E 8B 87 " + X + " F7 D8 3E 89 87 " + X + " C3"},
      {"var x\nx = -7", "B8 F9 FF FF FF 3E 89 87 " + X + " C3"},
      {"var x\nx = 1.5mt", "B8 00 B8 0B 00 3E 89 87 " + X + " C3"},
      {"var x\nx = 7 / 0",
       "B8 07 00 00 00 B9 00 00 00 00 B8 FF FF FF 7F 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X +
           " C3"},
      {"var x\nx = x / -1",
       "3E 8B 87 " + X + " B9 FF FF FF FF F7 D8 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X + " C3"},
      {"var x\nx = x / 3",
       "3E 8B 87 " + X + " B9 03 00 00 00 99 F7 F9 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X +
           " C3"},
      {"var x\nvar y\nx = x / -y",
       "3E 8B 87 " + X + " 3E 8B 8F " + Y +
           " F7 D9 85 C9 74 0E 83 F9 FF 74 05 99 F7 F9 EB 09 F7 D8 EB 05 B8 FF FF FF 7F "
           "3E 89 04 25 " + temp(0) + " 3E 89 87 " + X + " C3"},
      {"var x\nvar y\nx = x - -y",
       "3E 8B 87 " + X + " F7 D8 3E 2B 87 " + Y + " F7 D8 3E 89 04 25 " + temp(0) + " 3E 89 87 " +
           X + " C3"},
      {"var x\nvar y\nx = x * -y",
       "3E 8B 87 " + X + " 3E 0F AF 87 " + Y + " F7 D8 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X +
           " C3"},
      {"var x\nvar y\nx = x or -y",
       "3E 8B 87 " + X + " 3E 8B 9F " + Y + " F7 DB 0B C3 3E 89 04 25 " + temp(0) + " 3E 89 87 " +
           X + " C3"},
      {"var x\nvar y\nx = x xor y",
       "3E 8B 87 " + X + " 3E 33 87 " + Y + " 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X + " C3"},
      {"var x\nvar y\nx = x <= -y",
       "3E 8B 87 " + X + " 8B D8 B8 01 00 00 00 F7 DB 3E 3B 9F " + Y + " 7D 02 33 C0 3E 89 04 25 " +
           temp(0) + " 3E 89 87 " + X + " C3"},
      {"var x\nx = [5]",
       "B8 05 00 00 00 3E 89 04 25 " + temp(0) + " 3E 89 87 " + X + " C3"},
      // The sum is kept in EAX for the next operation instead of reloading temporary 0.
      {"var x\nx = x + 1 + 2",
       "3E 8B 87 " + X + " 05 01 00 00 00 3E 89 04 25 " + temp(0) + " 05 02 00 00 00 3E 89 04 25 " +
           temp(1) + " 3E 89 87 " + X + " C3"},
      {"var x\nx = 2 + [3 * x]",
       "B8 03 00 00 00 3E 0F AF 87 " + X + " 3E 89 04 25 " + temp(0) + " B8 02 00 00 00 3E 03 04 25 " +
           temp(0) + " 3E 89 04 25 " + temp(1) + " 3E 89 87 " + X + " C3"},
      {"var x\nif x\nx = 1\nelse\nx = 2\nendif",
       "3E 8B 87 " + X + " 83 F8 00 0F 84 11 00 00 00 B8 01 00 00 00 3E 89 87 " + X +
           " E9 0C 00 00 00 B8 02 00 00 00 3E 89 87 " + X + " C3"},
      // a = b = c assigns b and ignores the rest.
      {"var a\nvar b\nvar c\na = b = c", "3E 8B 87 " + Y + " 3E 89 87 " + X + " C3"},
  };
  for (const Case& c : cases) {
    const Compiled r = compile(c.text);
    EXPECT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_EQ(hex(r.code), c.bytes) << c.text;
  }
}

TEST(BrainCompiler, PlainTemplatesReloadTheTemporary) {
  core::strings_init();
  brain::set_reuse_accumulator(false);
  const Compiled r = compile("var x\nx = x + 1 + 2");
  // The switch is global, so it goes back on right after compiling, before anything is checked.
  // The code differs by one instruction, the reload of temporary 0 before the second addition; the
  // final store takes its value from EAX either way.
  brain::set_reuse_accumulator(true);
  EXPECT_EQ(hex(r.code), "3E 8B 87 " + X + " 05 01 00 00 00 3E 89 04 25 " + temp(0) +
                             " 3E 8B 04 25 " + temp(0) + " 05 02 00 00 00 3E 89 04 25 " + temp(1) +
                             " 3E 89 87 " + X + " C3");
}

TEST(BrainCompiler, CallsAndElementReferences) {
  // The load of x takes 7 bytes, so the call begins at offset 7. Its result passes through
  // temporary 0 before it reaches x.
  Compiled r = compile("var x\nx = abs(x)");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(hex(r.code), "3E 8B 87 " + X + " " + call_to(r, 7, "abs") + " 3E 89 04 25 " + temp(0) +
                             " 3E 89 87 " + X + " C3");
  // element#2 is two states further, element#-1 the one before; arguments fill EAX, EBX, ...
  r = compile("var x\nposition_x_set(element#2, element#-1)");
  ASSERT_TRUE(r.ok) << r.error;
  // Each element argument is a 2-byte move plus a 6-byte add, which puts the call at 16. The
  // offsets are 2 * 1024 = 0x800 and -1024 = 0xFFFFFC00. The returned value is stored even though
  // the statement doesn't use it.
  EXPECT_EQ(hex(r.code), "8B C7 81 C0 00 08 00 00 8B DF 81 C3 00 FC FF FF " +
                             call_to(r, 16, "position_x_set") + " 3E 89 04 25 " + temp(0) + " C3");
  r = compile("var x\nvar y\nrandom_position_xz(element, 1, x, -y, -2)");
  ASSERT_TRUE(r.ok) << r.error;
  // The five arguments take 8 + 5 + 7 + 9 + 5 = 34 bytes; the 9 is a 7-byte load and the 2-byte
  // negation of y.
  EXPECT_EQ(hex(r.code), "8B C7 81 C0 00 00 00 00 BB 01 00 00 00 3E 8B 8F " + X +
                             " 3E 8B 97 " + Y + " F7 DA BE FE FF FF FF " +
                             call_to(r, 34, "random_position_xz") + " 3E 89 04 25 " + temp(0) + " C3");
}

TEST(BrainCompiler, GotosJumpToTheirLabels) {
  // Forward: the goto's 16 bytes become E9 r32 and the 11 remaining label bytes.
  Compiled r = compile("var x\ngoto skip\nx = 1\nskip:\nx = 2");
  ASSERT_TRUE(r.ok) << r.error;
  // The displacement 0x17 is 23, counted from the end of the 5-byte jump: 11 filler bytes, which
  // are never executed, and the 12 bytes of `x = 1`.
  EXPECT_EQ(hex(r.code), "E9 17 00 00 00 20 20 20 20 20 20 20 20 20 20 20 B8 01 00 00 00 3E 89 87 " +
                             X + " B8 02 00 00 00 3E 89 87 " + X + " C3");
  // Backward, into an if block.
  r = compile("var x\nagain:\nx = 1\nif x\ngoto again\nendif");
  // The expected displacement is 0 - 33, which is stored as DF FF FF FF.
  ASSERT_TRUE(r.ok) << r.error;
  // x = 1 (12 bytes), load x (7), if (9), then the goto at 28 jumps back to 0.
  EXPECT_EQ(hex(std::vector<uint8_t>(r.code.begin() + 28, r.code.begin() + 33)),
            "E9 " + le32(uint32_t(0 - (28 + 5))));
  EXPECT_TRUE(r.warnings.empty());
}

TEST(BrainCompiler, GotoToAnUndefinedLabelJumpsToTheEndWithAWarning) {
  const Compiled r = compile("var x\nx = 1\ngoto nowhere\nx = 2");
  ASSERT_TRUE(r.ok) << r.error;
  // x = 1 (12 bytes); the goto at 12 jumps to the C3 at 12 + 16 + 12.
  EXPECT_EQ(hex(std::vector<uint8_t>(r.code.begin() + 12, r.code.begin() + 17)),
            "E9 " + le32(40 - 17));
  // The return sits at offset 40 and is the last byte. The jump ends at 17, so its displacement is
  // 23.
  EXPECT_EQ(r.code.size(), 41u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0],
            "'Test' brain WARNING!|goto nowhere (3)|Label 'nowhere' is never defined: the goto "
            "jumps to the end of the brain");
}

// An error tied to a statement carries the line as the compiler sees it, in lower case and without
// its comment, followed by its number. The if...endif nesting errors have no such prefix. Blanks
// go before symbols are split, which is why `1and b` is reported as '1andb' and `user int speed`
// as 'userintspeed'.
TEST(BrainCompiler, ErrorMessages) {
  struct Case {
    const char* text;
    const char* message;  // after "'Test' brain ERROR!|"
  } cases[] = {
      {"var x\nX = Spedd + 1 ; move", "x = spedd + 1 (2)|Unknown symbol 'spedd'!"},
      {"var x\nrun_x(\"a\")", "run_x(\"a\") (2)|Unknown instruction!"},
      {"play(\"./no/such/file.wav\")", "play(\"./no/such/file.wav\") (1)|File not found!"},
      {"goto abcdefghijklmnopq", "goto abcdefghijklmnopq (1)|Labels can't be longer than 16 characters"},
      {"abcdefghijklmnopq:", "abcdefghijklmnopq: (1)|Labels can't be longer than 16 characters"},
      {"here:\n\nhere:", "here: (3)|Label already defined"},
      {"var x\nx = abs(x", "x = abs(x (2)|Brackets nesting error!"},
      {"var x\nx = [abs(x])", "x = [abs(x]) (2)|Brackets nesting error!"},
      {"var x\nx = x]", "x = x] (2)|Brackets nesting error!"},
      {"else", "If...endif nesting error!"},
      {"var a\nif a\nif a\nendif", "If...endif nesting error!"},
      {"var a\nif a\nendif\nendif", "If...endif nesting error!"},
      {"var x\nx = foo(1)", "x = foo(1) (2)|Unknown function/instruction 'foo'!"},
      {"var x\nx = (x)", "x = (x) (2)|Square brackets '[' exected but round brackets '(' found instead!"},
      {"var x\nx = local(element)", "x = local(element) (2)|'local' requires 2 parameter(s)!"},
      {"var x\nx = first_element(1)", "x = first_element(1) (2)|'first_element' requires 0 parameter(s)!"},
      {"var x\nx = abs(qq)", "x = abs(qq) (2)|Unknown parameter 'qq'!"},
      {"var x\nx = local(element, element#0)", "x = local(element, element#0) (2)|Unknown parameter 'element#0'!"},
      {"var x\nx = 1 + element", "x = 1 + element (2)|Variable 'element' must be left operand"},
      {"var x\nx = x +", "x = x + (2)|Variable (or value, or function) expected: x+"},
      {"var x\nx = element#0", "x = element#0 (2)|Unknown symbol 'element#0'!"},
      {"var x\nx = element#256", "x = element#256 (2)|Unknown symbol 'element#256'!"},
      {"var x\nx = 1.5", "x = 1.5 (2)|Unknown symbol '1.5'!"},
      {"var x\nvar elementx\nx = elementx", "x = elementx (3)|Unknown symbol 'elementx'!"},
      {"var a\nvar b\nif a>1and b<2", "if a>1and b<2 (3)|Unknown symbol '1andb'!"},
      {"user int speed\nspeed = 1", "user int speed (1)|Unknown symbol 'userintspeed'!"},
      {"var x\nx = @1024", "x = @1024 (2)|Unknown symbol '@1024'!"},
      {"5 = 3", "5 = 3 (1)|Only a brain variable can be assigned!"},
      {"element = 3", "element = 3 (1)|Only a brain variable can be assigned!"},
  };
  for (const Case& c : cases) {
    const Compiled r = compile(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, std::string("'Test' brain ERROR!|") + c.message) << c.text;
    // A failed brain is a single return instruction.
    EXPECT_EQ(hex(r.code), "C3") << c.text;
  }
  // The flag outlives the compile that raised it; the last case has failed, so it must still be
  // set here.
  EXPECT_TRUE(brain::brain_error_flag());
}

TEST(BrainCompiler, UnprefixedFileErrors) {
  Compiled r = compile_project({"/no/such/dir/Missing.brn"});
  // Only the file name appears in the message, without its folder.
  EXPECT_EQ(r.error, "'Test' brain ERROR!|Brain not found (Missing.brn)!");
  std::string many;
  // 127 variables are the limit: v0 to v126 compile, and declaring v127 is one too many.
  for (int i = 0; i < 127; ++i) many += "var v" + std::to_string(i) + "\n";
  r = compile(many + "v0 = 1");
  EXPECT_TRUE(r.ok) << r.error;
  r = compile(many + "var v127\nv0 = 1");
  EXPECT_EQ(r.error, "'Test' brain ERROR!|Too many variables defined!");
  // A brain without one is no brain: it does nothing and reports nothing.
  r = compile_project({"-"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(hex(r.code), "C3");
}

// The bad brain emits a goto before its `else` fails. Its code is then cut back to one C3 byte and
// the next brain starts right behind it. Resolving the 16-byte goto afterwards would write over
// that neighbour, whose code for `x = 1` is just 13 bytes long.
TEST(BrainCompiler, AFailedBrainStaysASingleReturn) {
  // The gotos of the failed brain must not be resolved over the next element's code.
  const std::string bad = write_brain("goto l0\nelse", "failed_goto.brn");
  const std::string good = write_brain("var x\nx = 1", "after.brn");
  // The neighbour is tried both as an element without a brain and as one with code, because the
  // byte after the cut belongs to it in either case.
  for (const std::string& next : {std::string("-"), good}) {
    compile_project({bad, next});
    const brain::BrainInfo& a = brain::brain_info(0);
    const brain::BrainInfo& b = brain::brain_info(1);
    EXPECT_EQ(a.end, a.entry + 1);
    EXPECT_EQ(*static_cast<const uint8_t*>(arena::pointer(a.entry)), 0xC3);
    EXPECT_EQ(b.entry, a.end);
    EXPECT_EQ(*static_cast<const uint8_t*>(arena::pointer(b.end - 1)), 0xC3);
  }
}

TEST(BrainCompiler, LabelLimits) {
  // Exactly 16 characters are still accepted, both where the label is defined and where it is
  // used.
  Compiled r = compile("abcdefghijklmnop:\ngoto abcdefghijklmnop");
  EXPECT_TRUE(r.ok) << r.error;
  std::string labels;
  // 102 labels fill the table; the next one is refused with its own line number, 103.
  for (int i = 0; i < 102; ++i) labels += "l" + std::to_string(i) + ":\n";
  r = compile(labels);
  EXPECT_TRUE(r.ok) << r.error;
  r = compile(labels + "one_more:");
  EXPECT_EQ(r.error, "'Test' brain ERROR!|one_more: (103)|Too many labels (more than 102)!");
}

TEST(BrainCompiler, BrainMemoryFull) {
  std::string big = "var x\n";
  for (int i = 0; i < 48000; ++i) big += "x = 5\n";  // 12 bytes each: more than the code space
  const Compiled r = compile(big);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "'Test' brain ERROR!|x = 5 (43521)|Brain memory full!");
}

TEST(BrainCompiler, FileInstructions) {
  const std::string wav = write_brain("", "Sound.WAV");
  // "Sound.WAV" has 9 characters, so this keeps the folder together with its closing slash.
  const std::string folder = wav.substr(0, wav.size() - 9);
  brain::set_base_folder(folder);
  // The path is written with a backslash and in another case than the file has, and is still
  // found; the stored text keeps the lower-case spelling. Adjacent strings are joined, and a
  // leading ./ is replaced by the base folder, while the text of `run` has none and stays as
  // written.
  Compiled r = compile("play_task(\".\\sound.wav\")\nglobals_save(\"./a\" \"b.txt\")\nrun(\"notepad x.txt\")");
  // The base folder is global state, so it is cleared before any assertion can leave the test.
  brain::set_base_folder("");
  ASSERT_TRUE(r.ok) << r.error;
  // B8 text, BB task flag, E8 handler; the text is stored NUL-terminated.
  ASSERT_EQ(r.code[0], 0xB8);
  uint32_t text;
  std::memcpy(&text, &r.code[1], 4);
  EXPECT_STREQ(brain::file_instruction_text(int32_t(text)), (folder + "sound.wav").c_str());
  EXPECT_EQ(hex(std::vector<uint8_t>(r.code.begin() + 5, r.code.begin() + 10)), "BB 01 00 00 00");
  // The first statement takes 15 bytes: text, flag and call at 5 each. The second therefore starts
  // at 15 with its text address at 16, and is 10 bytes long for want of a flag. That puts the
  // third address at 26.
  std::memcpy(&text, &r.code[16], 4);
  EXPECT_STREQ(brain::file_instruction_text(int32_t(text)), (folder + "ab.txt").c_str());
  EXPECT_EQ(r.code[20], 0xE8);  // globals_save loads no task flag
  std::memcpy(&text, &r.code[26], 4);
  EXPECT_STREQ(brain::file_instruction_text(int32_t(text)), "notepad x.txt");
  // Only the exact start address of a stored text is accepted; one byte further gives null.
  EXPECT_EQ(brain::file_instruction_text(int32_t(text) + 1), nullptr);
}

TEST(BrainCompiler, IdenticalBrainFilesShareOneCopy) {
  const std::string a = write_brain("var x\nx = 1", "a.brn");
  const std::string a2 = write_brain("var x\nx = 1", "a2.brn");
  const std::string b = write_brain("var x\nx = 2", "b.brn");
  // Same word sum, other bytes: '1' -> '2' in one word, a comment byte one lower in the same
  // byte lane of another word.
  const std::string c = write_brain("var x\nx = 2 ;aacd", "c.brn");
  const std::string d = write_brain("var x\nx = 1 ;abcd", "d.brn");
  std::string cb, db;
  core::read_whole(c, cb);
  core::read_whole(d, db);
  ASSERT_EQ(brain::brain_checksum(cb), brain::brain_checksum(db));
  // The position in this list is the element's number, so 2 repeats the text of 0, 3 and 4 have
  // equal checksums, and 5 and 6 have no brain.
  compile_project({a, b, a2, c, d, "-", "-"});
  const auto& i = [](int e) -> const brain::BrainInfo& { return brain::brain_info(e); };
  // `share` is the number of the element whose code is used, which is the element itself when it
  // was compiled on its own.
  EXPECT_EQ(i(2).share, 0);
  EXPECT_EQ(i(2).entry, i(0).entry);
  // Word 21 of an element's state holds the address of its code, so a shared brain must show up
  // there too.
  EXPECT_EQ(arena::state_of(2)[21], i(0).entry);
  EXPECT_EQ(i(1).share, 1);
  EXPECT_NE(i(1).entry, i(0).entry);
  EXPECT_EQ(i(4).share, 4);  // equal checksum, different text: compiled on its own
  EXPECT_NE(i(4).entry, i(3).entry);
  EXPECT_EQ(i(6).share, 5);
  // A file of 1 to 3 bytes has checksum 0.
  EXPECT_EQ(brain::brain_checksum("x\r\n"), 0u);
  // The checksum adds up whole 32-bit words: 1 + 2 = 3, and the ninth byte is left out because it
  // doesn't fill a word.
  EXPECT_EQ(brain::brain_checksum(std::string("\x01\x00\x00\x00\x02\x00\x00\x00z", 9)), 3u);
}

TEST(BrainCompiler, EditorModeCompilesOnlyEditorCalls) {
  brain::set_editor_mode(true);
  Compiled r = compile(
      "var x\nx = 5\nvisual_color_set(element,255,0,0) editor\nvisual_colr_set(element,1,2,3) "
      "editor\nvisual_color_set(element,x,zz,7) editor\ngoto nowhere\nrun(\"x\")\nmark:");
  // Editor mode is global and would change what later tests compile, so it is switched off before
  // the results are checked.
  brain::set_editor_mode(false);
  ASSERT_TRUE(r.ok) << r.error;
  const int stub = brain::find_function("visual_color_set");
  // A call's four arguments take 8 + 5 + 5 + 5 = 23 bytes. The first call instruction is therefore
  // at 23 and ends at 28, and the second is at 28 + 23 = 51. The assignment, the goto, the run and
  // the label leave no bytes behind.
  auto call = [&](size_t at) {
    return "E8 " + le32(brain::stub_address(stub) - (r.entry + uint32_t(at) + 5));
  };
  // Variables and unknown symbols become 0; the misspelt call produces nothing.
  EXPECT_EQ(hex(r.code), "8B C7 81 C0 00 00 00 00 BB FF 00 00 00 B9 00 00 00 00 BA 00 00 00 00 " +
                             call(23) + " 8B C7 81 C0 00 00 00 00 BB 00 00 00 00 B9 00 00 00 00 " +
                             "BA 07 00 00 00 " + call(51) + " C3");
}

}  // namespace
