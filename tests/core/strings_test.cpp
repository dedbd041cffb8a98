// Counted strings: the pool discipline and every operation, with their edge cases.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using core::Str;
using core::Temp;

namespace {

// Every test here starts from a freshly set up pool and must end with as many slots in use as it
// began with. A Temp that is a local of the test body gives its slot back before TearDown runs; a
// slot taken by hand has to be returned by the test itself.
class Strings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    // Read after strings_init, so the permanent strings are part of the baseline and do not count
    // as leaks.
    used_ = core::pool_used();
  }
  void TearDown() override { EXPECT_EQ(core::pool_used(), used_) << "a slot leaked"; }
  int used_ = 0;
};

// Copies the text out, so the value checked no longer depends on the pool or on the shared result
// string. A Temp converts too, as in S(upper).
std::string S(const Str& s) { return s.str(); }

TEST_F(Strings, PermanentStringsLeave147Slots) {
  // 43 + 257 + 513 = 813 slots are held for good; with the 147 free ones the pool has 960.
  EXPECT_EQ(used_, 43 + 257 + 513);
  EXPECT_EQ(core::pool_free(), 147);
  // Permanent strings sit at the top of the pool; temporaries go downward below them.
  Temp t;
  EXPECT_LT(static_cast<void*>(t.get()), static_cast<void*>(&core::item(512)));
  EXPECT_LT(static_cast<void*>(&core::item(512)), static_cast<void*>(&core::element_line(0)));
  EXPECT_LT(static_cast<void*>(&core::element_line(0)), static_cast<void*>(&core::global_string(0)));
}

TEST_F(Strings, TemporariesAreEmptyAndNested) {
  Temp a("hello");
  EXPECT_EQ(S(*a), "hello");
  {
    Temp b;
    EXPECT_EQ(b->len, 0);
    EXPECT_EQ(b->text[0], 0);
    EXPECT_EQ(core::pool_used(), used_ + 2);
  }
  EXPECT_EQ(core::pool_used(), used_ + 1);
  // Taken while a is still held, so it has to go back before a is destroyed at the end of the
  // test.
  Str* raw = core::take_temporary();
  core::return_temporary(raw);
}

TEST_F(Strings, TakeTemporariesTakesNPlusOne) {
  // One entry more than the count asked for: a request for 3 fills arr[0] to arr[3].
  Str* arr[4];
  core::take_temporaries(arr, 3);
  EXPECT_EQ(core::pool_used(), used_ + 4);
  // Last to first, because the pool accepts back only the slot taken most recently.
  for (int i = 3; i >= 0; --i) core::return_temporary(arr[i]);
}

TEST(StringsDeath, OutOfOrderReturnStopsTheProgram) {
  ASSERT_TRUE(core::strings_init());
  // The statement runs in a child process, so the slots it takes do not change this process's
  // pool. Here a goes back while b, taken later, is still out.
  EXPECT_DEATH(
      {
        Str* a = core::take_temporary();
        Str* b = core::take_temporary();
        (void)b;
        core::return_temporary(a);
      },
      "internal fault: string slot given back out of order");
  // A permanent string is not a temporary and is refused with the same fault.
  EXPECT_DEATH(core::return_temporary(&core::item(3)), "given back out of order");
}

TEST(StringsDeath, ExhaustionStopsTheProgram) {
  ASSERT_TRUE(core::strings_init());
  // 200 is more than the 147 slots that are free after set-up, so the loop cannot finish.
  EXPECT_DEATH(
      {
        for (int i = 0; i < 200; ++i) core::take_temporary();
      },
      "string pool exhausted");
}

TEST_F(Strings, AssignAppendAndCutOff) {
  Temp t;
  core::assign(*t, "abc");
  EXPECT_EQ(S(*t), "abc");
  core::assign(*t, *t);  // self-assignment does nothing
  EXPECT_EQ(S(*t), "abc");
  core::append(*t, "def");
  EXPECT_EQ(S(*t), "abcdef");
  core::append(*t, *t);  // appending a string to itself
  EXPECT_EQ(S(*t), "abcdefabcdef");
  // The view points into t's own text, so source and destination overlap; the copy has to move the
  // bytes as if they were read first.
  core::assign(*t, t->view().substr(3));  // overlapping copy
  EXPECT_EQ(S(*t), "defabcdef");

  const std::string big(1500, 'x');
  core::assign(*t, big);
  // 1500 characters are cut to 1020, and the closing zero goes at index 1020, behind the last
  // character.
  EXPECT_EQ(t->len, 1020);
  EXPECT_EQ(t->text[1020], 0);
  core::append(*t, "more");
  EXPECT_EQ(t->len, 1020);
  core::assign(*t, std::string(1019, 'y'));
  // Only one place is left after 1019 characters, so a single z fits, at index 1019.
  core::append(*t, "zzz");
  EXPECT_EQ(t->len, 1020);
  EXPECT_EQ(t->text[1019], 'z');
  EXPECT_EQ(t->text[1020], 0);
}

TEST_F(Strings, FullSlotNeverTouchesItsNeighbour) {
  // Taken first, so it lies above lower in memory; text running over the end of lower would go
  // towards it.
  Temp upper("neighbour");
  Temp lower;
  core::assign(*lower, std::string(1020, 'q'));
  EXPECT_EQ(S(*upper), "neighbour");
  EXPECT_EQ(upper->len, 9);
  // Results built past 1020 characters are cut as well.
  EXPECT_EQ(core::replace_all(std::string(1000, 'a'), "a", "bb").len, 1020);
  // Field 3 of a text with one field needs two separators first: 1010 + 2 + 50 = 1062, cut to
  // 1020.
  EXPECT_EQ(core::field_set(std::string(1010, 'a'), 3, std::string(50, 'c'), '|').len, 1020);
  EXPECT_EQ(core::field_set("", 2000, "x", '|').len, 1020);
  EXPECT_EQ(core::field_set("a", INT_MAX, "x", '|').len, 1020);  // stops adding once full
  EXPECT_EQ(S(upper), "neighbour");
}

TEST_F(Strings, EqualsAndCompareNocase) {
  // The two functions differ on case: "abc" and "ABC" compare as 0 but are not equal. "[" sorts
  // before "a", which holds only if letters are folded to lower case, and "\xff" sorts after "a",
  // so bytes count as unsigned.
  struct Case {
    const char* a;
    const char* b;
    int cmp;
    bool eq;
  } cases[] = {
      {"abc", "ABD", -1, false}, {"ab", "abc", -1, false}, {"B", "a", 1, false},
      {"", "", 0, true},         {"", "a", -1, false},     {"a", "", 1, false},
      {"abc", "ABC", 0, false},  {"abc", "abc", 0, true},  {"\xff", "a", 1, false},
      {"[", "a", -1, false},     {"(dir) x", "a", -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::compare_nocase(c.a, c.b), c.cmp) << c.a << " / " << c.b;
    EXPECT_EQ(core::equals(c.a, c.b), c.eq) << c.a << " / " << c.b;
  }
  // The length decides, not a zero byte: the texts differ only behind the zero.
  EXPECT_FALSE(core::equals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

TEST_F(Strings, FieldGet) {
  // Fields count from 1. A number below 1 or past the last field, or a zero separator, gives an
  // empty text, the same as a field that is there but empty.
  struct Case {
    const char* s;
    int n;
    char sep;
    const char* want;
  } cases[] = {
      {"a||c", 2, '|', ""}, {"a|b", 3, '|', ""},   {"a|b", 0, '|', ""},   {"a|b", -1, '|', ""},
      {"a|b", 1, '|', "a"}, {"a|b", 2, '|', "b"},  {"a|b|", 3, '|', ""},  {"", 1, '|', ""},
      {"abc", 1, '|', "abc"}, {"a|b", 1, '\0', ""}, {"1/2/3", 2, '/', "2"}, {"|x", 2, '|', "x"},
      {"|x", 1, '|', ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(core::field_get(c.s, c.n, c.sep)), c.want) << c.s << " #" << c.n;
}

TEST_F(Strings, FieldSet) {
  // Setting a field past the end adds the missing separators: field 4 of "a|b" gives "a|b||x". A
  // field number of 0 or a zero separator gives an empty result, not the unchanged text.
  struct Case {
    const char* s;
    int n;
    const char* v;
    char sep;
    const char* want;
  } cases[] = {
      {"a|b", 4, "x", '|', "a|b||x"}, {"", 1, "x", '|', "x"},       {"a|b|c", 2, "", '|', "a||c"},
      {"", 3, "x", '|', "||x"},       {"a|b", 0, "x", '|', ""},     {"a|b", 1, "x", '\0', ""},
      {"a|b|c", 1, "zz", '|', "zz|b|c"}, {"a|b|c", 3, "zz", '|', "a|b|zz"},
      {"a|b", 3, "x", '|', "a|b|x"},  {"a|b|", 3, "x", '|', "a|b|x"}, {"a", 2, "", '|', "a|"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(core::field_set(c.s, c.n, c.v, c.sep)), c.want) << c.s << " #" << c.n;
}

TEST_F(Strings, FieldCount) {
  // Empty text has no fields, while a lone separator has two empty ones.
  EXPECT_EQ(core::field_count("", '|'), 0);
  EXPECT_EQ(core::field_count("abc", '|'), 1);
  EXPECT_EQ(core::field_count("a||c", '|'), 3);
  EXPECT_EQ(core::field_count("|", '|'), 2);
  EXPECT_EQ(core::field_count("a|b", '\0'), 0);
}

TEST_F(Strings, ResultStringAsArgument) {
  // A field of a field, straight from the result string.
  const Str& r = core::field_get(core::field_get("a|b/c/d|e", 2, '|'), 3, '/');
  EXPECT_EQ(S(r), "d");
  // The result string holds "d" and is both arguments as well as the destination, so the inputs
  // must survive while the output is written.
  EXPECT_EQ(S(core::field_set(core::result(), 2, core::result(), '/')), "d/d");
  core::from_int(12345);
  // The 2 in "12345" is replaced by the whole text: "1" + "12345" + "345".
  EXPECT_EQ(S(core::replace_all(core::result(), "2", core::result())), "112345345");
  core::assign(core::result(), "abc");
  EXPECT_EQ(S(core::to_upper(core::result())), "ABC");
}

TEST_F(Strings, Substrings) {
  struct Case {
    // All four operations share this signature, so one table covers them. Negative counts act as 0
    // and too large ones as the full length; INT_MIN is included because negating it overflows.
    const Str& (*op)(std::string_view, int);
    const char* s;
    int n;
    const char* want;
  } cases[] = {
      {core::right, "abc", 5, "abc"},    {core::drop_left, "abc", 3, ""},
      {core::left, "abc", 0, ""},        {core::left, "abc", 2, "ab"},
      {core::left, "abc", 9, "abc"},     {core::left, "abc", -1, ""},
      {core::right, "abc", 1, "c"},      {core::right, "abc", 0, ""},
      {core::right, "", 2, ""},          {core::drop_right, "abc", 1, "ab"},
      {core::drop_right, "abc", 3, ""},  {core::drop_right, "abc", 7, ""},
      {core::drop_right, "abc", 0, "abc"}, {core::drop_right, "abc", -2, "abc"},
      {core::drop_left, "abc", 1, "bc"}, {core::drop_left, "abc", 0, "abc"},
      {core::drop_left, "abc", -4, "abc"}, {core::drop_left, "abc", INT_MAX, ""},
      {core::right, "abc", INT_MIN, ""}, {core::right, "abc", INT_MAX, "abc"},
      {core::drop_right, "abc", INT_MIN, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(c.op(c.s, c.n)), c.want) << c.s << " " << c.n;
  // Positions count from 1, yet a start of 0 still begins at the first character. A range past the
  // end is cut, and a start past the end gives nothing.
  EXPECT_EQ(S(core::substring("abcdef", 0, 2)), "ab");
  EXPECT_EQ(S(core::substring("abcdef", 5, 9)), "ef");
  EXPECT_EQ(S(core::substring("abcdef", 7, 1)), "");
}

TEST_F(Strings, TrimAndCase) {
  EXPECT_EQ(S(core::trim(" \t a b\t ")), "a b");
  EXPECT_EQ(S(core::trim("   ")), "");
  // Changing case also turns a tab into a space.
  EXPECT_EQ(S(core::to_upper("a\tb")), "A B");
  EXPECT_EQ(S(core::to_lower("AbC\t\xC4[")), "abc \xC4[");
  // These characters sit right beside the letter ranges in ASCII, so a range check that is off by
  // one would change them.
  EXPECT_EQ(S(core::to_upper("z{`@")), "Z{`@");
}

// The view forms follow the same rules as the pool forms, past 1020 characters too.
TEST_F(Strings, ViewFormsKeepTextOfAnyLength) {
  EXPECT_EQ(core::trim_view(" \t a b\t "), "a b");
  EXPECT_EQ(core::trim_view("   "), "");
  EXPECT_EQ(core::field_view("a|b|c", 2, '|'), "b");
  EXPECT_EQ(core::field_view("a|b", 0, '|'), "");
  EXPECT_EQ(core::field_view("a|b", 3, '|'), "");
  EXPECT_EQ(core::to_int_view("  -12x"), -12);
  // 4294967297 is 2^32 + 1, so the value wraps to 1 in 32 bits.
  EXPECT_EQ(core::to_int_view("4294967297"), 1);

  const std::string blanks(1100, ' ');
  // The joined string is a temporary, so a view into it is good only within this one expression.
  EXPECT_EQ(core::trim_view(blanks + "x"), "x");
  EXPECT_EQ(core::to_int_view(blanks + "42"), 42);
  EXPECT_EQ(core::to_int(blanks + "42"), 0);  // the pool form sees only the first 1020 blanks
  const std::string wide(1500, 'w');
  EXPECT_EQ(core::field_view(wide + "|b", 1, '|').size(), 1500u);
  EXPECT_EQ(core::field_view(wide + "|b", 2, '|'), "b");
}

TEST_F(Strings, ReplaceAllAndFindFrom) {
  // The search goes left to right without overlap: the first two letters become "b" and the last
  // "a" stays.
  EXPECT_EQ(S(core::replace_all("aaa", "aa", "b")), "ba");
  EXPECT_EQ(S(core::replace_all("", "a", "b")), "");
  EXPECT_EQ(S(core::replace_all("abc", "", "x")), "abc");
  EXPECT_EQ(S(core::replace_all("a.b.c", ".", "")), "abc");
  EXPECT_EQ(S(core::replace_all("ab", "a", "aa")), "aab");  // replacements are not rescanned
  // Positions count from 1 and 0 means not found. A start of 0, a start past the end and an empty
  // search text all give 0.
  EXPECT_EQ(core::find_from("abcabc", "bc", 3), 5);
  EXPECT_EQ(core::find_from("abcabc", "bc", 1), 2);
  EXPECT_EQ(core::find_from("abc", "", 1), 0);
  EXPECT_EQ(core::find_from("abc", "c", 4), 0);
  EXPECT_EQ(core::find_from("abc", "c", 3), 3);
  EXPECT_EQ(core::find_from("abc", "c", 0), 0);
  EXPECT_EQ(core::find_from("abc", "abcd", 1), 0);
  EXPECT_EQ(core::find_from("abc", "C", 1), 0);
}

TEST_F(Strings, Numbers) {
  // Leading spaces are skipped but a tab is not, and a plus sign is not accepted. A minus must
  // stand directly before the digits, and reading stops at the first other character, so
  // "1/1/2/1020" gives 1.
  struct Case {
    const char* s;
    int want;
  } ints[] = {
      {"", 0},       {"   ", 0},        {"--5", 0},  {"  42abc", 42}, {"-7", -7},
      {"1/1/2/1020", 1}, {"- 5", 0},    {"+5", 0},   {"\t5", 0},      {"abc", 0},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"4294967297", 1}, {"-", 0},
  };
  for (const Case& c : ints) EXPECT_EQ(core::to_int(c.s), c.want) << c.s;
  EXPECT_EQ(S(core::from_int(0)), "0");
  EXPECT_EQ(S(core::from_int(-15)), "-15");
  EXPECT_EQ(S(core::from_int(INT_MIN)), "-2147483648");
  EXPECT_EQ(S(core::from_int(INT_MAX)), "2147483647");
  EXPECT_EQ(S(core::to_hex8(255)), "000000FF");
  EXPECT_EQ(S(core::to_hex8(-1)), "FFFFFFFF");
  EXPECT_EQ(S(core::to_hex8(0x1234abcd)), "1234ABCD");
  const Str& z = core::from_char(0);
  // A zero character is still a character: the length is 1, although as a C string the text looks
  // empty.
  EXPECT_EQ(z.len, 1);
  EXPECT_EQ(z.text[0], 0);
  EXPECT_EQ(S(core::from_char(65)), "A");
  EXPECT_EQ(core::char_code(""), 0);
  // The byte is read as unsigned, so 0xE9 gives 233 and not a negative number.
  EXPECT_EQ(core::char_code("\xE9x"), 0xE9);
  EXPECT_EQ(S(core::zero_pad(42, 5)), "00042");
  // A number wider than asked keeps its last digits. The next case shows the width stopping at 15.
  EXPECT_EQ(S(core::zero_pad(123456, 3)), "456");
  EXPECT_EQ(S(core::zero_pad(7, 20)), "000000000000007");
  EXPECT_EQ(S(core::zero_pad(7, 0)), "");
}

TEST_F(Strings, Thousandths) {
  // "-0.25" must keep its sign although its whole part is 0, and a second point ends the number,
  // so "1.2.3" is 1200.
  struct Case {
    const char* s;
    int want;
  } cases[] = {
      {"1", 1000},      {"1.5", 1500}, {"-0.25", -250}, {"2.7182", 2718}, {"abc", 0},
      {"", 0},          {".5", 500},   {"0.001", 1},    {" 3.2", 3200},   {"1.2.3", 1200},
      {"-1.5", -1500},  {"12.", 12000},
  };
  for (const Case& c : cases) EXPECT_EQ(core::parse_thousandths(c.s), c.want) << c.s;
  EXPECT_EQ(S(core::format_thousandths(1500)), "1.500");
  EXPECT_EQ(S(core::format_thousandths(-250)), "-0.250");
  EXPECT_EQ(S(core::format_thousandths(0)), "0.000");
  EXPECT_EQ(S(core::format_thousandths(7)), "0.007");
  // The positive counterpart of INT_MIN does not fit in an int, so the sign cannot be split off by
  // plain negation.
  EXPECT_EQ(S(core::format_thousandths(INT_MIN)), "-2147483.648");
}

TEST_F(Strings, StdConversions) {
  std::string s = "x|y";
  EXPECT_EQ(std::string(core::field_get(s, 2, '|').view()), "y");
  EXPECT_EQ(core::field_get(s, 1, '|').str(), "x");
  EXPECT_STREQ(core::from_int(5).c_str(), "5");
}

}  // namespace
