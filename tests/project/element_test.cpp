// Element lines: field conversions, type names, insert/delete/move with brain references,
// collision-map pairs and the selection kept right.
#include "project/element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/strings.h"

namespace {

using namespace project;

// Resets the state that the list functions share: the line slots, the element record and the
// collision map. The helpers build lines whose names and references can still be traced after
// renumbering.
class ElementList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    element_lines_clear();
    // A fresh record is an empty list with last at -1, so the first insert goes to index 0.
    elements() = project::ElementList{};
    std::memset(collision_map(), 0, kMapSide * kMapSide);
  }
  // A line named n whose parameter list refers to element ref (kind 1) and holds an int 7.
  static std::string line(int n, int ref) {
    // Fields are separated by bars and numbered from 1. Field 4 is the brain, where a dash means
    // none; zeros fill 5 to 34 so that the parameter list lands in its own field.
    std::string s = "E" + std::to_string(n) + "|a|s|-";
    for (int f = 5; f <= 34; ++f) s += "|0";
    // The list opens with its entry count, then gives kind, value and offset for each entry. With
    // ref 3, entry 0 is kind 1, value 3, offset 1020, and entry 1 is kind 2, value 7, offset 1016.
    s += "|2/1/" + std::to_string(ref) + "/1020/2/7/1016|1";
    return s;
  }
  // count elements, element i referring to (i + 3) % count (set directly, not renumbered).
  void fill(int count) {
    // Writing the slots directly leaves the references as given, whereas element_insert would
    // renumber them while the list grows. The caller's last index therefore has to be set by hand
    // afterwards.
    for (int i = 0; i < count; ++i) core::assign(element_line(i), line(i, (i + 3) % count));
    elements().last = count - 1;
  }
  static std::string name(int i) { return std::string(line_field(i, field::name)); }
  static int ref(int i) { return core::to_int(parameter_entry(line_field(i, field::parameters), 0).value); }
};

TEST(ElementConversions, TableOfFields) {
  ASSERT_TRUE(core::strings_init());
  // Without plain, positions are scaled by 1000 and then 512, so 1.5 gives 768000, and angles by
  // 512, so 90 gives 46080. With plain, the integer part is kept unscaled. A negative radius loses
  // its sign, a zero scale becomes 1000 in both modes, and a product too large for 32 bits keeps
  // its low 32 bits.
  struct Case {
    int field;
    const char* text;
    bool plain;
    int32_t want;
  } cases[] = {
      {field::position_x, "1.5", false, 768000},
      {field::position_y, "-0.001", false, -512},
      {field::position_spread_z, "2", false, 1024000},
      {field::rotation_x, "90", false, 46080},
      {field::rotation_spread_x, "-90", false, -46080},
      {field::velocity_x, "1", false, 17067},
      {field::velocity_z, "-1", false, -17067},  // truncation toward zero
      {field::spin_x, "1", false, 102},
      {field::spin_y, "-1", false, -102},
      {field::credits, "12.999", false, 12},
      {field::credits_spread, "-3.5", false, -3},
      {field::id, "4", false, 4},
      {field::radius, "-2.5", false, 2500},
      {field::scale_x, "", false, 1000},
      {field::scale_y, "0", false, 1000},
      {field::scale_z, "1.25", false, 1250},
      {field::position_x, "320", true, 320},
      {field::position_y, "1.5", true, 1},
      {field::rotation_x, "90", true, 90},
      {field::scale_x, "0", true, 1000},
      {field::position_x, "abc", false, 0},
      {field::position_x, "", false, 0},
      {field::options, "1", false, 0},  // not a converted field
      {field::position_x, "99999999", false, int32_t(uint32_t(99999999000ull * 512))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(field_value(c.field, c.text, c.plain), c.want) << c.field << " '" << c.text << "'";
  EXPECT_TRUE(reads_plain_integers(kSprite));
  EXPECT_TRUE(reads_plain_integers(kCounter));
  EXPECT_FALSE(reads_plain_integers(kBackground));
  EXPECT_EQ(spread_field(field::position_x), field::position_spread_x);
  EXPECT_EQ(spread_field(field::spin_z), field::spin_spread_z);
  EXPECT_EQ(spread_field(field::credits), field::credits_spread);
  // Zero means there is no matching spread: a spread field has none of its own, and neither does
  // the id.
  EXPECT_EQ(spread_field(field::position_spread_x), 0);
  EXPECT_EQ(spread_field(field::id), 0);
}

TEST(ElementTypes, NamesAndTags) {
  EXPECT_EQ(element_type_name(kCamera), "CAMERA-type element");
  EXPECT_EQ(element_type_name(kTypeUnnamed), "");
  EXPECT_EQ(element_type_name(kSprite), "SPRITE-type element");
  EXPECT_EQ(element_type_name(kBoundary), "BOUNDARY-type element");
  EXPECT_EQ(element_type_name(13), "");
  EXPECT_EQ(element_type_name(-1), "");
  // The bytes are reversed because type_tag puts the first character in the highest byte, which a
  // little-endian machine stores last.
  const char a3d[4] = {'d', '3', 'a', '.'};
  uint32_t tag;
  std::memcpy(&tag, a3d, 4);
  EXPECT_EQ(tag, type_tag(".a3d"));
  EXPECT_EQ(aspect_kind(tag), 1);
  EXPECT_EQ(aspect_kind(type_tag(".m3d")), 10);
  EXPECT_EQ(aspect_kind(type_tag(".d3d")), -1);
  EXPECT_EQ(type_extension(kShadow), ".a3d");
}

TEST_F(ElementList, DefaultCameraLine) {
  core::assign(element_line(0), default_camera_line("/base/"));
  elements().last = 0;
  EXPECT_EQ(line_field(0, field::aspect), "/base/cameras/default_.03d");
  EXPECT_EQ(line_field(0, field::sound), "./sounds/null_.wav");
  EXPECT_EQ(line_field(0, field::type), "0");
  EXPECT_EQ(line_field(0, field::parameters), "1/1/2/1020");
  EXPECT_EQ(line_field(0, field::header_signature), "14815378");
  EXPECT_EQ(line_field(0, field::frames), "0/1");
  EXPECT_EQ(element_base_name(0).view(), "Camera");
}

TEST_F(ElementList, BaseName) {
  fill(1);
  // Leading blanks go, and the text is cut at the first bracketed part, not the last, together
  // with the blank before it.
  ASSERT_TRUE(line_field_set(0, field::name, "  Car 2 (red) (x)"));
  EXPECT_EQ(element_base_name(0).view(), "Car 2");
}

TEST_F(ElementList, InsertDeleteRenumberAndSelection) {
  fill(4);  // refs: 0->3, 1->0, 2->1, 3->2
  elements().selection_first = 1;
  elements().selection_last = 3;
  // References at or above the insertion index go up by one, in the new line too. Its reference
  // must therefore be given in the numbering from before the insert: 2 becomes 3.
  ASSERT_EQ(element_insert(line(9, 2), 1), 1);  // new line refers to old element 2
  EXPECT_EQ(elements().last, 4);
  EXPECT_EQ(name(1), "E9");
  EXPECT_EQ(name(2), "E1");
  EXPECT_EQ(ref(0), 4);  // old 3 is now 4
  EXPECT_EQ(ref(1), 3);  // the inserted line's reference follows old element 2
  // This is old element 1, whose reference to 0 lies below the insertion index and stays.
  EXPECT_EQ(ref(2), 0);
  EXPECT_EQ(ref(3), 1 + 1);
  EXPECT_EQ(elements().selection_first, 1);  // not greater than the index: stays
  EXPECT_EQ(elements().selection_last, 4);
  // The int parameter (kind 2) with value 7 is never renumbered.
  EXPECT_EQ(parameter_entry(line_field(0, field::parameters), 1).value, "7");

  // Deleting the inserted line reverses the shift: references above 1 drop by one, so names and
  // references return to what fill wrote.
  ASSERT_EQ(element_delete(1), 1);
  EXPECT_EQ(elements().last, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(name(i), "E" + std::to_string(i));
  EXPECT_EQ(ref(0), 3);
  EXPECT_EQ(ref(1), 0);
  EXPECT_EQ(ref(2), 1);
  EXPECT_EQ(ref(3), 2);
  EXPECT_EQ(elements().selection_last, 3);
  // The list now has indices 0 to 3, so 4 names no element to delete. An insert may append at 4,
  // but 6 would leave a gap; both calls return 0.
  EXPECT_EQ(element_delete(4), 0);
  EXPECT_EQ(element_insert(line(1, 1), 6), 0);
}

TEST_F(ElementList, CollisionMapRowsAndColumns) {
  fill(4);
  // The map is a flat square of 256 by 256 bytes. A pair is stored once, with the lower index as
  // row and the higher as column.
  uint8_t* m = collision_map();
  m[0 * 256 + 1] = 1;
  m[1 * 256 + 2] = 2;
  m[2 * 256 + 3] = 3;
  // Both row and column indices from 1 upwards shift by one, so pair 1,2 moves to 2,3 while pair
  // 0,1 moves to 0,2. The new element's row and column must come out empty.
  ASSERT_EQ(element_insert(line(9, 0), 1), 1);
  EXPECT_EQ(m[0 * 256 + 2], 1);
  EXPECT_EQ(m[2 * 256 + 3], 2);
  EXPECT_EQ(m[3 * 256 + 4], 3);
  for (int j = 0; j < 256; ++j) EXPECT_EQ(m[1 * 256 + j] | m[j * 256 + 1], 0);
  ASSERT_EQ(element_delete(2), 1);  // old element 1
  // Old pair 0,1 went with the deleted element. This cell now describes elements 0 and old 2,
  // which had no channels.
  EXPECT_EQ(m[0 * 256 + 2], 0);
  EXPECT_EQ(m[2 * 256 + 3], 3);
  EXPECT_EQ(m[1 * 256 + 2], 0);
}

// Moving 2 to 5 in a list of 8 lands at 4; moving 5 to 2 lands at 2. References to the moved
// element (and all others) follow, the list keeps 8 elements, map pairs keep their channels.
TEST_F(ElementList, MoveExamples) {
  // The target is a gap in the numbering before the move, so moving up lands one lower: from 2 to
  // 5 gives 4. Moving to the element's own index or the next one changes nothing, and 8 means the
  // end.
  struct Case {
    int from, to, lands;
    const char* order;
  } cases[] = {{2, 5, 4, "01342567"}, {5, 2, 2, "01523467"}, {0, 8, 7, "12345670"},
               {7, 0, 0, "70123456"}, {3, 3, 3, "01234567"}, {3, 4, 3, "01234567"}};
  for (const Case& c : cases) {
    // The cases share one test body, so the fixture is reset by hand to keep one case's order and
    // map out of the next.
    SetUp();
    fill(8);  // element i refers to (i + 3) % 8
    uint8_t* m = collision_map();
    for (int i = 0; i < 8; ++i)
      for (int j = i + 1; j < 8; ++j) m[i * 256 + j] = uint8_t(i * 10 + j);
    // Distinct values such as 23 for pair 2,3 make a swapped or lost pair visible.
    elements().selection_first = 2;
    elements().selection_last = 6;
    ASSERT_EQ(element_move(c.from, c.to), 1);
    EXPECT_EQ(elements().last, 7);
    std::string order;
    int at[8];
    for (int i = 0; i < 8; ++i) {
      const int was = core::to_int(line_field(i, field::name).substr(1));
      order += char('0' + was);
      // Inverse of the order: at[k] is where original element k now lies. Moving 2 to 5 gives
      // at[2] = 4 and at[3] = 2.
      at[was] = i;
    }
    EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
    EXPECT_EQ(at[c.from], c.lands);
    for (int i = 0; i < 8; ++i) {
      const int was = core::to_int(line_field(i, field::name).substr(1));
      EXPECT_EQ(ref(i), at[(was + 3) % 8]) << "element " << i << " after " << c.from << "->" << c.to;
    }
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b) {
        // A move can reverse two elements, so the pair must be looked up lower index first. After
        // moving 2 to 5, the value 23 is found at row 2, column 4.
        const int i = at[a] < at[b] ? at[a] : at[b], j = at[a] < at[b] ? at[b] : at[a];
        EXPECT_EQ(m[i * 256 + j], a * 10 + b) << "pair " << a << "," << b;
      }
    EXPECT_EQ(line_field(8, field::name), "");  // the scratch slot is left empty
  }
}

TEST_F(ElementList, A257thElementIsRefused) {
  // Static storage lets the reporter lambda use the text without capturing it.
  static std::string reported;
  set_reporter([](std::string_view t) { reported = std::string(t); });
  for (int i = 0; i < 256; ++i) ASSERT_EQ(element_insert(line(i, 0), i), 1);
  EXPECT_EQ(element_insert(line(256, 0), 3), 0);
  EXPECT_EQ(reported, kListFullMessage);
  EXPECT_EQ(elements().last, 255);
  // Slot 256 is the spare one; a refused insert must leave nothing in it.
  EXPECT_EQ(line_field(256, field::name), "");
  // Moving still works with 256 elements: it needs only the spare slot.
  ASSERT_EQ(element_move(0, 256), 1);
  EXPECT_EQ(name(255), "E0");
  EXPECT_EQ(name(0), "E1");
  set_reporter(nullptr);
}

TEST_F(ElementList, OverlongLinesAreNotCut) {
  fill(2);
  std::string big(900, 'x');
  // The line is 90 characters with a two-character name, so this makes it 988 and still fits.
  // Another 200 do not, and the refused call must leave the line untouched.
  ASSERT_TRUE(line_field_set(0, field::name, big));
  const std::string before(element_line(0).view());
  EXPECT_FALSE(line_field_set(0, field::name, big + std::string(200, 'y')));
  EXPECT_EQ(element_line(0).view(), before);
  EXPECT_FALSE(line_field_set(0, 200, "z"));
  EXPECT_FALSE(line_field_set(kLineSlots, 1, "z"));
}

TEST_F(ElementList, ABrainNameWithoutRoomInItsLineIsKeptBesideItAndMovesWithIt) {
  fill(3);
  // Fills the line to exactly 1020 characters: the new name replaces two characters, hence the +
  // 2. A 21-character brain name in place of the dash would need 1040.
  ASSERT_TRUE(line_field_set(1, field::name, std::string(1020 - element_line(1).len + 2, 'n')));
  ASSERT_TRUE(line_field_set(1, field::brain, "./brains/00000001.bra"));
  // The call still succeeds, but the field keeps its dash. Readers must use brain_reference, which
  // returns the name kept beside the line or else the field itself.
  EXPECT_EQ(line_field(1, field::brain), "-");
  EXPECT_EQ(brain_reference(1), "./brains/00000001.bra");
  EXPECT_LE(element_line(1).len, core::kMaxLength);
  // Insert before it, move it, delete before it: the name stays with its line.
  ASSERT_EQ(element_insert(line(9, 0), 0), 1);
  EXPECT_EQ(brain_reference(2), "./brains/00000001.bra");
  EXPECT_EQ(brain_reference(1), "-");
  ASSERT_EQ(element_move(2, 0), 1);
  EXPECT_EQ(brain_reference(0), "./brains/00000001.bra");
  ASSERT_EQ(element_delete(1), 1);
  EXPECT_EQ(brain_reference(0), "./brains/00000001.bra");
  // In the other slots the two must agree, which shows that no kept name stayed behind in a slot
  // the line passed through.
  for (int i = 1; i < kLineSlots; ++i) EXPECT_EQ(brain_reference(i), line_field(i, field::brain)) << i;
  // A name that fits goes back into the line.
  ASSERT_TRUE(line_field_set(0, field::name, "short"));
  // Shortening the name first makes the room. The new brain name must also replace the kept one,
  // or brain_reference would still return the old name.
  ASSERT_TRUE(line_field_set(0, field::brain, "./brains/00000002.bra"));
  EXPECT_EQ(line_field(0, field::brain), "./brains/00000002.bra");
  EXPECT_EQ(brain_reference(0), "./brains/00000002.bra");
}

TEST(ParameterList, Entries) {
  ASSERT_TRUE(core::strings_init());
  EXPECT_EQ(parameter_count("1/1/2/1020"), 1);
  // The result is the smaller of the declared count and the complete triples present, with
  // negative counts read as 0, so callers can loop over it without running past the text.
  EXPECT_EQ(parameter_count("3/1/2/1020"), 1);  // only one triple present
  EXPECT_EQ(parameter_count("-4/1/2/1020"), 0);
  EXPECT_EQ(parameter_count(""), 0);
  ParameterEntry e = parameter_entry("2/1/2/1020/7/1.5mt/1016", 1);
  EXPECT_EQ(e.kind, 7);
  EXPECT_EQ(e.value, "1.5mt");
  EXPECT_EQ(e.offset, 1016);
  EXPECT_EQ(parameter_byte(1016), 1016);
  EXPECT_EQ(parameter_byte(12), 780);
}

}  // namespace
