// `zuvel check`: a table of broken projects, each naming its fault with its place, and the
// shipped projects naming none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Result;

// Binary mode keeps CR LF pairs and the bytes of a collision map as they are on disk. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are handed over before the program under test starts.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The lines of a CR LF text, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  // Blank lines are kept, so index i is always file line i + 1. A line end at the very end of the
  // text adds no empty entry.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Inverse of lines_of for a CR LF text: each line, the last included, gets its CR LF back.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Field n (1-based) of a '|' line replaced by value.
std::string with_field(const std::string& line, int n, const std::string& value) {
  // Each pass moves start just past the next '|', so with_field("a|b|c", 2, "x") cuts from 2 to 3
  // and gives "a|x|c". The line must have at least n fields: a failed find returns npos, and
  // adding 1 wraps start to the front of the line.
  size_t start = 0;
  for (int k = 1; k < n; ++k) start = line.find('|', start) + 1;
  const size_t end = line.find('|', start);
  return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

// The first n fields of a '|' line.
std::string first_fields(const std::string& line, int n) {
  // The search goes on one past the last '|' found, except in the first pass, which starts at 0:
  // two fields of "a|b|c" end at 3 and give "a|b". A line with fewer fields comes back whole,
  // since end is then npos.
  size_t end = 0;
  for (int k = 0; k < n && end != std::string::npos; ++k) end = line.find('|', end + (k > 0));
  return line.substr(0, end);
}

// Gives the suite's tests one shared copy of the base folder. What a test adds to it stays for the
// others, so broken projects are written beside base, where the search for shipped projects does
// not look.
class Check : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test programs running at the same time in separate folders; a folder
    // left under a reused id is removed first.
    dir_ = new fs::path(fs::temp_directory_path() / ("zuvel-check-" + std::to_string(getpid())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_);
    fs::copy(ZUVEL_TEST_BASE, *dir_ / "base", fs::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  // The base folder and a bare project name are relative to the scratch folder; an absolute
  // project path works too.
  Result check(const std::string& project) {
    return testing_support::run_in(*dir_, "--headless --base base check " + project);
  }
  // A pointer, because the path is only made in the static set-up and must outlast each test's own
  // fixture object.
  static fs::path* dir_;
};
fs::path* Check::dir_ = nullptr;

TEST_F(Check, ShippedProjectsAreClean) {
  int projects = 0;
  for (const auto& e : fs::recursive_directory_iterator(*dir_ / "base")) {
    if (e.path().extension() != ".prj") continue;
    ++projects;
    const Result r = check(e.path().string());
    EXPECT_EQ(r.status, 0) << e.path() << "\n" << r.output;
    EXPECT_EQ(r.output, "") << e.path();
  }
  // Without this the test would pass when the copy held no project at all and the loop checked
  // nothing.
  EXPECT_GE(projects, 3);
}

TEST_F(Check, EachFaultIsNamedWithItsPlace) {
  const fs::path from = *dir_ / "base/projects/myprj/default.prj";
  const std::vector<std::string> good = lines_of(read_file(from));
  // The edits below index into this layout: elements 0 to 4 sit at indices 2 to 6, the project
  // line at 7 and the sections at 8 to 12.
  ASSERT_GE(good.size(), 13u);  // description, count, five elements, project line, five sections
  // One byte per ordered pair, element a with b at a * 256 + b. The collision pair case sets bytes
  // 265 and 542, naming elements 9 and 30 in a project whose last element is 4.
  const std::string col = read_file(from.parent_path() / "default.col");
  write_file(*dir_ / "base/brains/typo.brn", testing_support::crlf("var n\n\nn = n + 1\nposition_x_ad(element, n)\n"));
  fs::copy_file(*dir_ / "base/3dshapes/default_.a3d", *dir_ / "elsewhere.a3d");
  // The link's own name is inside base but its target is not, so the file exists and only
  // following the link shows that it lies outside.
  fs::create_symlink(*dir_ / "elsewhere.a3d", *dir_ / "base/3dshapes/out.a3d");

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each edits the
    // project's lines, the collision map or both.
    void (*edit)(std::vector<std::string>& lines, std::string& col);
    const char* expected;  // a line of the output, after "bad.prj" or the file it names
  };
  const Case cases[] = {
      {"count", [](auto& l, auto&) { l[1] = "4"; },
       "bad.prj:2: the project says 4 elements but has 5 element lines"},
      {"count not a number", [](auto& l, auto&) { l[1] = "five"; },
       "bad.prj:2: the element count 'five' is not a number"},
      {"fields", [](auto& l, auto&) { l[6] = first_fields(l[6], 40); },
       "bad.prj:7: element 4 'Crate' has 40 fields, 48 expected"},
      {"metres with a unit", [](auto& l, auto&) { l[2] = with_field(l[2], 6, "8m"); },
       "bad.prj:3: element 0 'Camera': field 6 '8m' is not a number (write it as 8 or 8.5)"},
      {"decimal comma", [](auto& l, auto&) { l[6] = with_field(l[6], 6, "8,5"); },
       "bad.prj:7: element 4 'Crate': field 6 '8,5' is not a number (write it as 8 or 8.5)"},
      {"aspect", [](auto& l, auto&) { l[5] = with_field(l[5], 2, "./3dshapes/nothere.a3d"); },
       "bad.prj:6: element 3 'Floor': the aspect file ./3dshapes/nothere.a3d does not exist (play shows its type's default ./3dshapes/default_.a3d instead)"},
      {"sprite aspect", [](auto& l, auto&) { l[6] = with_field(with_field(l[6], 36, "5"), 2, "./sprites/nothere.pcx"); },
       "bad.prj:7: element 4 'Crate': the aspect file ./sprites/nothere.pcx does not exist (play shows its type's default ./sprites/default_.pcx instead)"},
      {"boundary aspect", [](auto& l, auto&) { l[6] = with_field(with_field(l[6], 36, "12"), 2, "./grndmaps/no.m3d"); },
       "bad.prj:7: element 4 'Crate': the aspect file ./grndmaps/no.m3d does not exist (play shows its type's default ./data/grndmaps/default_.m3d instead)"},
      {"aspect behind a link out of the base folder", [](auto& l, auto&) { l[5] = with_field(l[5], 2, "./3dshapes/out.a3d"); },
       "bad.prj:6: element 3 'Floor': the aspect file ./3dshapes/out.a3d lies outside the base folder (play shows its type's default ./3dshapes/default_.a3d instead)"},
      {"sound", [](auto& l, auto&) { l[6] = with_field(l[6], 3, "./sounds/boing.wav"); },
       "bad.prj:7: element 4 'Crate': the sound file ./sounds/boing.wav does not exist (play gives it no sound)"},
      {"brain file", [](auto& l, auto&) { l[6] = with_field(l[6], 4, "./brains/nothere.brn"); },
       "bad.prj:7: element 4 'Crate': the brain file ./brains/nothere.brn does not exist (the element's brain does nothing)"},
      {"brain in its own file", [](auto& l, auto&) { l[6] = with_field(with_field(l[6], 4, "./brains/typo.brn"), 35, "1/7//1020"); },
       "typo.brn:4: element 4 'Crate' brain: Unknown function/instruction 'position_x_ad'!"},
      {"brain in the project", [](auto& l, auto&) {
         l[6] = with_field(with_field(l[6], 4, "-"), 35, "1/7//1020");
         l.insert(l.begin() + 13, {"var n", "if n = 0"});
       },
       "bad.prj:15: element 4 'Crate' brain: If...endif nesting error! (this if is never closed)"},
      {"parameters", [](auto& l, auto&) { l[6] = with_field(l[6], 35, "1/2/5/1020"); },
       "bad.prj:7: element 4 'Crate': its brain parameters (field 35) list 1 entries but the brain declares 3 (play uses the values in field 35)"},
      {"no camera on", [](auto& l, auto&) { l[2] = with_field(l[2], 33, "0"); },
       "bad.prj: no camera starts on: the run shows no picture"},
      {"collision file", [](auto&, auto& c) { c.clear(); },
       "bad.col: the collision file is missing: no pair of elements collides and the view settings are the defaults"},
      {"collision pair", [](auto&, auto& c) { c[size_t(1 * 256 + 9)] = 3; c[size_t(2 * 256 + 30)] = 1; },
       "bad.col: 2 collision pairs name elements the project does not have (the first: 1 and 9)"},
  };
  for (const Case& c : cases) {
    // Fresh copies for every case, so that one fault never carries over into the next.
    std::vector<std::string> lines = good;
    std::string map = col;
    c.edit(lines, map);
    write_file(*dir_ / "bad.prj", joined(lines));
    // The previous case's map must go, or the case that clears it would still find a collision
    // file.
    fs::remove(*dir_ / "bad.col");
    if (!map.empty()) write_file(*dir_ / "bad.col", map);
    const Result r = check("bad.prj");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
    // The slash and the line end pin the file name's start and the message's end, while the folder
    // before it stays open. Other messages may appear beside the expected one.
    EXPECT_NE(r.output.find(std::string("/") + c.expected + "\n"), std::string::npos)
        << c.what << "\n" << r.output;
  }
  // The brain's line is shown below its message.
  std::vector<std::string> lines = good;
  lines[6] = with_field(with_field(lines[6], 4, "./brains/typo.brn"), 35, "1/7//1020");
  write_file(*dir_ / "bad.prj", joined(lines));
  // The last case left a map with bad pairs on disk, so the untouched one is put back.
  write_file(*dir_ / "bad.col", col);
  const Result r = check("bad.prj");
  EXPECT_NE(r.output.find("'position_x_ad'!\n    position_x_ad(element, n)\n"), std::string::npos) << r.output;
  EXPECT_EQ(check("nothere.prj").status, 1);
  // A light loads no aspect file; a default that is missing too is named so.
  lines = good;
  lines[6] = with_field(with_field(lines[6], 36, "10"), 2, "./nothing.x");
  write_file(*dir_ / "bad.prj", joined(lines));
  EXPECT_EQ(check("bad.prj").output.find("aspect file"), std::string::npos);
  lines = good;
  lines[5] = with_field(lines[5], 2, "./3dshapes/nothere.a3d");
  write_file(*dir_ / "bad.prj", joined(lines));
  const fs::path shape = *dir_ / "base/3dshapes/default_.a3d";
  fs::rename(shape, shape.string() + ".away");
  const Result gone = check("bad.prj");
  // Put back before the result is judged, because the base folder is shared with the other tests.
  fs::rename(shape.string() + ".away", shape);
  EXPECT_NE(gone.output.find("does not exist (play would show its type's default ./3dshapes/default_.a3d, "
                             "which is missing too)\n"), std::string::npos) << gone.output;
  // Play names the same problems before it starts, and plays on with its defaults.
  lines = good;
  lines[6] = with_field(lines[6], 3, "./sounds/boing.wav");
  write_file(*dir_ / "bad.prj", joined(lines));
  const Result play = testing_support::run_in(*dir_, "--headless --base base play bad.prj --fast --ticks 2");
  // The missing sound that makes check return 1 does not make play fail.
  EXPECT_EQ(play.status, 0) << play.output;
  EXPECT_NE(play.output.find("/bad.prj:7: element 4 'Crate': the sound file ./sounds/boing.wav does not exist"),
            std::string::npos) << play.output;
}

}  // namespace
