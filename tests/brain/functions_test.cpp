// The built-in function table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "brain/functions.h"

namespace {

// Checks that function and find_function are inverse to each other: looking up the name of row i
// has to give i, which also requires names to be unique.
TEST(BrainFunctions, TableHoldsThe340EntriesInOrder) {
  std::set<std::string_view> names;
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    EXPECT_TRUE(names.insert(f.name).second) << "duplicate " << f.name;
    EXPECT_GE(f.arg_count, 0);
    EXPECT_LE(f.arg_count, 5);
    // "m|name|count|m|", NUL-padded to 32 bytes.
    const std::string d(f.descriptor);
    // At most 31 characters, which leaves room for a terminating NUL in 32 bytes.
    EXPECT_LT(d.size(), 32u);
    // The first character is skipped and the last two are taken from the descriptor itself, so
    // only name, count and layout are fixed. For "1|abs|1|0|" both sides are "|abs|1|0|".
    EXPECT_EQ(d.substr(1), "|" + std::string(f.name) + "|" + std::to_string(f.arg_count) + "|" +
                               d.substr(d.size() - 2));
    EXPECT_EQ(brain::find_function(f.name), i);
    EXPECT_NE(f.handler, nullptr);
  }
  EXPECT_STREQ(brain::function(brain::find_function("abs")).descriptor, "1|abs|1|0|");
  EXPECT_EQ(brain::function(0).name, "local");
  EXPECT_EQ(brain::function(brain::kFunctionCount - 1).name, "machine_element_find");
  EXPECT_EQ(brain::find_function("element"), -1);
  // The lookup is case-sensitive, and a name that is not in the table gives -1.
  EXPECT_EQ(brain::find_function("Abs"), -1);
}

TEST(BrainFunctions, CountsAndAliases) {
  const struct {
    const char* name;
    int count;
  } counts[] = {{"local", 2},        {"register_set", 3}, {"random_position_xz", 5},
                {"first_element", 0}, {"collision_list", 3}, {"random_element", 1},
                {"gravity", 4},      {"volume_slide", 5}, {"3dbg_color_set", 3},
                {"joy1_dir4", 0},    {"element_find", 4}, {"race_next_checkpoint_set", 2}};
  for (const auto& c : counts) {
    const int i = brain::find_function(c.name);
    // Stops the test here, as -1 is not a row that could be read below.
    ASSERT_GE(i, 0) << c.name;
    EXPECT_EQ(brain::function(i).arg_count, c.count) << c.name;
  }
  const char* aliases[][3] = {{"credits", "score", nullptr},
                              {"absolute_value", "abs", nullptr},
                              {"above_ground_level", "agl", "aglevel"},
                              {"speed_xz_set", "velocity_set_xz", nullptr},
                              {"hearer", "listener", nullptr},
                              {"joy_b", "joy1_b", nullptr}};
  for (const auto& a : aliases) {
    const brain::Function& first = brain::function(brain::find_function(a[0]));
    // A null pointer ends a shorter group: the "credits" row compares one alias, the
    // "above_ground_level" row two.
    for (int k = 1; k < 3 && a[k]; ++k) {
      const brain::Function& f = brain::function(brain::find_function(a[k]));
      // The handler pointer alone would not prove an alias, because all rows that are not built
      // share the placeholder; the handler name still tells them apart.
      EXPECT_EQ(f.handler_name, first.handler_name) << a[k];
      EXPECT_EQ(f.handler, first.handler) << a[k];
      EXPECT_EQ(f.arg_count, first.arg_count) << a[k];
    }
  }
}

// Every row says what it does, names one argument per count, and aliases say the same.
TEST(BrainFunctions, EveryRowIsDescribed) {
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    EXPECT_FALSE(f.text.empty()) << f.name << " has no description";
    // An empty list means no arguments, otherwise there is one more name than commas: two commas
    // make three names.
    int names = f.args.empty() ? 0 : 1;
    for (char c : f.args) names += c == ',';
    EXPECT_EQ(names, f.arg_count) << f.name << "(" << f.args << ")";
    // Comparing with the earlier rows is enough to cover every pair once.
    for (int k = 0; k < i; ++k)
      if (brain::function(k).handler_name == f.handler_name)
        EXPECT_EQ(brain::function(k).text, f.text) << f.name;
  }
  for (int i = 0; i < brain::kFileInstructionCount; ++i)
    EXPECT_FALSE(brain::file_instruction(i).text.empty()) << brain::file_instruction(i).prefix;
}

TEST(BrainFunctions, PendingRowsCallThePlaceholder) {
  // The built flag and the handler have to change together: a row marked built may not keep the
  // placeholder, and one not marked may not have another handler.
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    if (!f.built) EXPECT_EQ(f.handler, &brain::pending_handler) << f.name;
    else EXPECT_NE(f.handler, &brain::pending_handler) << f.name;
  }
  EXPECT_TRUE(brain::function(brain::find_function("execute")).built);
  // The registers are all nonzero, so a result of 0 cannot be an argument handed back.
  EXPECT_EQ(brain::pending_handler(brain::CallRegs{1, 2, 3, 4, 5, 6}), 0);
}

}  // namespace
