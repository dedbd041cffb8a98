// Project and collision files: load, save and load again, the path rule across base folders,
// brain sections, large and damaged files, and the settings files.
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/brainfile.h"
#include "core/arena.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/settings.h"
#include "core/config.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace project;

// The two parts are joined without a separator, so ZUVEL_SOURCE_DIR must end in a slash.
const std::string kFixtures = std::string(ZUVEL_SOURCE_DIR) + "tests/project/fixtures/";

// Reads in binary, so CR LF pairs reach the comparisons as they are on disk. A file that cannot be
// opened gives an empty string, so comparing the result with "" does not prove that the file
// exists.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Makes the parent folders first, because use_base creates brains and data but not projects. The
// stream is a temporary that closes at the end of the statement, so the bytes are written out
// before a following load opens the file.
void spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The project code keeps its elements, collision map, settings and configuration in global state
// that outlives a test. The fixture therefore gives each test a scratch folder and resets the
// globals that the expectations depend on.
class ProjectFiles : public ::testing::Test {
 protected:
  // With the name counter at 0 the first private brain is 00000001.bra, a name the tests check.
  // Quality is set again for each test because loading a collision file with a nonzero quality
  // word replaces it.
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    root_ = testing_support::scratch_folder("zuvel-project-").string() + "/";
    use_base(root_ + "a/");
    core::config().standalone = false;
    core::config().quality = 0x30F;
    project::set_private_name_counter(0);
    std::memset(collision_map(), 0, kMapSide * kMapSide);
    current_project().view = ViewSettings{};
  }

  // Makes base the folder that "./" stands for from here on. It leaves the loaded project and the
  // name counter alone, so a test can call it again halfway to play the part of a second
  // installation. base must end in a slash, since names are appended directly.
  void use_base(const std::string& base) {
    base_ = base;
    fs::create_directories(base_ + "brains");
    fs::create_directories(base_ + "data");
    core::config().base = base_;
    core::config().data = base_ + "data/";
  }
  // Works on a copy under the current base folder, so that the checked-in fixture is not the file
  // being loaded and saved next to.
  std::string fixture(const std::string& name) {
    const std::string to = base_ + "projects/" + name;
    spit(to, slurp(kFixtures + name));
    return to;
  }
  static std::string line(int i) { return std::string(element_line(i).view()); }
  // Field n of element i; paths as the file layer opens them.
  static std::string field(int i, int n) { return std::string(line_path(i, n)); }
  // Element lines with field 4 (the private copy's name) replaced by the copy's content.
  static std::vector<std::string> lines_and_brains() {
    // Each load gives the private copies new names, so raw element lines differ between two loads
    // of the same project. Putting "-" in field 4 and appending the brain's text makes the results
    // comparable by content.
    std::vector<std::string> out;
    for (int i = 0; i <= elements().last; ++i) {
      core::Temp l(element_line(i));
      const std::string brain = slurp(field(i, field::brain));
      out.push_back(std::string(core::field_set(l, field::brain, "-", '|').view()) + "\n" + brain);
    }
    return out;
  }

  // root_ is the scratch folder holding the base folders a/ and b/; base_ is the one in use. Both
  // end in a slash.
  std::string root_, base_;
};

TEST_F(ProjectFiles, LoadSaveLoad) {
  const std::string in = fixture("two_cars.prj");
  // A collision file with pairs inside the list and view settings.
  std::string col(kCollisionFileBytes, '\0');
  // The map is addressed as row * 256 + column, so these are the pairs (0,1) and (1,2). Both lie
  // within elements 0..2, which lets them survive the save and the file compare equal byte for
  // byte.
  col[0 * 256 + 1] = 3;
  col[1 * 256 + 2] = 7;
  // Nine 32-bit words that sit inside the map's bytes. Words 0 and 1 are the fog distances,
  // multiplied by 512 on loading (100 becomes 51200); word 7 is the quality, which must not be 0
  // to be taken over; word 8 is the closeness.
  const int32_t words[9] = {100, 900, 0x204060, 5000, 300, 400, 2, 0x1234, 60};
  std::memcpy(&col[kViewSettingsByte], words, sizeof words);
  spit(base_ + "projects/two_cars.col", col);

  project_load(in);
  ASSERT_EQ(elements().last, 2);
  EXPECT_EQ(std::string(current_project().description.view()), "Two cars on a track");
  EXPECT_EQ(field(1, field::aspect), base_ + "3dshapes/car.a3d");
  EXPECT_EQ(field(0, field::aspect), base_ + "cameras/default_.03d");
  EXPECT_EQ(field(1, field::parameters), "2/2/5/1020/1/2/1016");
  EXPECT_EQ(std::string(current_project().background_image.view()), base_ + "bckgrnds/sky.bmp");
  EXPECT_EQ(current_project().repetitions, 4);
  EXPECT_EQ(std::string(current_project().network_list.view()), "5,7(2)");
  EXPECT_EQ(elements().selection_first, 0);
  EXPECT_EQ(elements().selection_last, 2);
  // Every element has a private brain holding its section.
  EXPECT_EQ(field(0, field::brain), base_ + "brains/00000001.bra");
  EXPECT_EQ(slurp(field(0, field::brain)), "");
  EXPECT_EQ(slurp(field(1, field::brain)).substr(0, 14), "; Red car: dri");
  EXPECT_EQ(slurp(field(2, field::brain)), "var n\r\nn = n + 1\r\n");
  // The collision file.
  EXPECT_EQ(collision_map()[1], 3);
  EXPECT_EQ(collision_map()[256 + 2], 7);
  EXPECT_EQ(current_project().view.fog_start, 100 * 512);
  EXPECT_EQ(current_project().view.fog_end, 900 * 512);
  EXPECT_EQ(current_project().view.closeness, 60);
  EXPECT_EQ(core::config().quality, 0x1234u);

  // Taken before the save and reload, because the next load replaces the element list and gives it
  // brains 4 to 6 in place of 1 to 3.
  const std::vector<std::string> first = lines_and_brains();
  ASSERT_EQ(project_save(base_ + "projects/out.prj"), 1);
  EXPECT_EQ(slurp(base_ + "projects/out.prj"), slurp(kFixtures + "two_cars.prj"));
  EXPECT_EQ(slurp(base_ + "projects/out.col"), col);

  project_load(base_ + "projects/out.prj");
  EXPECT_EQ(lines_and_brains(), first);
  EXPECT_EQ(field(0, field::brain), base_ + "brains/00000004.bra");  // new copies, none reused
}

// A project written by a Linux editor (lone LF line ends) reads as its lines: the same
// description, elements, project line and brain sections as the CR LF original; a resave ends
// its own lines with CR LF and keeps the sections' lines as they are.
TEST_F(ProjectFiles, LinuxLineEnds) {
  // Drops the CR of each CR LF pair and searches again until none is left; "a\r\nb" becomes
  // "a\nb". A CR without an LF after it stays.
  auto lf = [](std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
  };
  project_load(fixture("two_cars.prj"));
  const std::string description(current_project().description.view());
  std::vector<std::string> want = lines_and_brains();
  // Only the brain texts hold CR LF here; the break that lines_and_brains puts after the element
  // line is already a lone LF.
  for (std::string& l : want) l = lf(l);

  spit(base_ + "projects/lf.prj", lf(slurp(kFixtures + "two_cars.prj")));
  project_load(base_ + "projects/lf.prj");
  EXPECT_EQ(std::string(current_project().description.view()), description);
  ASSERT_EQ(elements().last, 2);
  EXPECT_EQ(std::string(current_project().background_image.view()), base_ + "bckgrnds/sky.bmp");
  EXPECT_EQ(current_project().repetitions, 4);
  EXPECT_EQ(lines_and_brains(), want);
  EXPECT_EQ(slurp(field(2, field::brain)), "var n\nn = n + 1\n");

  ASSERT_EQ(project_save(base_ + "projects/out.prj"), 1);
  const std::string saved = slurp(base_ + "projects/out.prj");
  // Everything before the first section is written by the save itself and must match the CR LF
  // fixture exactly. The sections keep their LF ends, so the whole files can be compared only
  // after both are reduced to LF.
  EXPECT_EQ(saved.substr(0, saved.find("@0")), slurp(kFixtures + "two_cars.prj").substr(0, saved.find("@0")));
  EXPECT_EQ(lf(saved), lf(slurp(kFixtures + "two_cars.prj")));
  // The resaved file now mixes both kinds of line end, and must still read the same.
  project_load(base_ + "projects/out.prj");
  EXPECT_EQ(lines_and_brains(), want);
}

TEST_F(ProjectFiles, MovedBaseFolder) {
  project_load(fixture("two_cars.prj"));
  const std::string a = base_;
  ASSERT_EQ(project_save(a + "projects/moved.prj"), 1);
  const std::string saved = slurp(a + "projects/moved.prj");
  EXPECT_EQ(saved.find(a), std::string::npos);  // no trace of folder A in the file

  // Stands for copying the two saved files to another installation: their "./" paths must now open
  // under b/.
  use_base(root_ + "b/");
  spit(base_ + "projects/moved.prj", saved);
  spit(base_ + "projects/moved.col", slurp(a + "projects/moved.col"));
  project_load(base_ + "projects/moved.prj");
  ASSERT_EQ(elements().last, 2);
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(line(i).find(a), std::string::npos) << line(i);
    EXPECT_EQ(field(i, field::aspect).substr(0, base_.size()), base_);
    // The 7 is the length of "brains/": the private copies too must be made under the new base
    // folder.
    EXPECT_EQ(field(i, field::brain).substr(0, base_.size() + 7), base_ + "brains/");
  }
  EXPECT_EQ(field(1, field::sound), base_ + "sounds/engine.wav");
  EXPECT_EQ(std::string(current_project().background_image.view()), base_ + "bckgrnds/sky.bmp");
}

TEST_F(ProjectFiles, HandWrittenFileResavesCanonically) {
  project_load(fixture("messy.prj"));
  ASSERT_EQ(elements().last, 1);
  EXPECT_EQ(std::string(current_project().description.view()), "second description");
  EXPECT_EQ(current_project().repetitions, 1);  // "0" reads as 1
  EXPECT_EQ(field(0, field::aspect), base_ + "3dshapes/car.a3d");
  EXPECT_EQ(slurp(field(1, field::brain)), "var a\r\nvar b");
  ASSERT_EQ(project_save(base_ + "projects/messy_out.prj"), 1);
  // The last brain line without a line end is kept (and ended).
  EXPECT_EQ(slurp(base_ + "projects/messy_out.prj"), slurp(kFixtures + "messy_resaved.prj"));
}

TEST_F(ProjectFiles, MissingFileGivesTheDefaultCamera) {
  // Leftovers from an earlier project, set on purpose: a load that finds no file must still clear
  // the map and put the current element back to 0.
  collision_map()[5] = 9;
  elements().current = 4;
  project_load(base_ + "projects/nothing.prj");
  EXPECT_EQ(elements().last, 0);
  EXPECT_EQ(elements().current, 0);
  EXPECT_EQ(line(0), std::string(default_camera_line(base_).view()));
  EXPECT_EQ(collision_map()[5], 0);
  EXPECT_FALSE(fs::exists(base_ + "projects/nothing.prj"));
  // Without a collision file the scene is seen up to 200 m (a clipping of 0 would show nothing).
  EXPECT_EQ(current_project().view.clipping, 200);
  EXPECT_EQ(current_project().view.closeness, 100);
  // No project path at all (runmode.ini without line 1): nothing is written anywhere.
  project_load("");
  EXPECT_EQ(elements().last, 0);
  // project_save returns 1 when the project was written and 0 when it was not.
  EXPECT_EQ(project_save(""), 0);
  // Replacing the extension of an empty path could yield the bare name "col", which would land in
  // the working folder.
  EXPECT_FALSE(fs::exists("col"));
}

TEST_F(ProjectFiles, DescriptionAndSectionRules) {
  const std::string el = "|a|s|-" + std::string(31, '|') + "|1";  // fields 5..35 empty, 36 = 1
  // The length of brains is also the number of elements expected, so an element without a section
  // needs an explicit "" entry.
  struct Case {
    const char* name;
    std::string text;
    std::string description;
    std::vector<std::string> brains;
  } cases[] = {
      {"no description line", "2\r\nA" + el + "\r\nB" + el + "\r\n||\r\n@0\r\nx\r\n@1\r\ny\r\n", "",
       {"x\r\n", "y\r\n"}},
      {"marker missing", ";d\r\n2\r\nA" + el + "\r\nB" + el + "\r\n||\r\n@1\r\ny\r\n", "d", {"", ""}},
      {"marker not at a line start", ";d@0\r\n1\r\nA" + el + "\r\n||\r\n@0\r\nz\r\n", "d@0", {"z\r\n"}},
      {"fewer sections than elements", "1\r\nA" + el + "\r\nB" + el + "\r\n|1|\r\n@0\r\nx", "",
       {"x", ""}},
      {"no project line", ";d\r\n1\r\nA" + el, "d", {""}},
      {"only descriptions", ";d\r\n;e", "e", {}},
      {"lone LF ends", ";d\n2\nA" + el + "\nB" + el + "\n||\n@0\nx\n@1\ny", "d", {"x\n", "y"}},
      {"mixed ends", ";d\r\n1\nA" + el + "\r\n||\n@0\r\nx\r\n", "d", {"x\r\n"}},
      {"marker followed by text", ";d\n1\nA" + el + "\n||\n@0x\n@0\nz\n", "d", {"z\n"}},
      {"empty file", "", "", {}},
  };
  // What the cases pin down: of several description lines the last one counts; the element count
  // in the file does not limit the lines read (1 stated, 2 loaded); without "@0" the text under
  // "@1" is not used either; and "@0x" is not a marker.
  for (const Case& c : cases) {
    spit(base_ + "p.prj", c.text);
    // The project of the previous case is still loaded at this point, so the cases expecting an
    // empty description or no elements also check that a load clears what was there.
    project_load(base_ + "p.prj");
    EXPECT_EQ(std::string(current_project().description.view()), c.description) << c.name;
    // Must stop the test on a mismatch, since the loop below indexes brains by the loaded element
    // count.
    ASSERT_EQ(element_count(), int(c.brains.size())) << c.name;
    for (int i = 0; i < element_count(); ++i) EXPECT_EQ(slurp(field(i, field::brain)), c.brains[i]) << c.name;
  }
}

TEST_F(ProjectFiles, NamedBrainFilesAreCopied) {
  const std::string el = std::string(31, '|') + "|1";
  spit(base_ + "brains/lib.brn", "var lib\r\n");
  spit(base_ + "brains/own.bra", "var own\r\n");
  // A and B name their brain files and C has "-". C is element 2 yet takes the section "@0": the
  // sections go to the elements without a named file, not to the element with the marker's number.
  spit(base_ + "p.prj", ";d\r\n3\r\nA|a|s|./brains/lib.brn" + el + "\r\nB|a|s|./brains/own.bra" + el +
                            "\r\nC|a|s|-" + el + "\r\n||\r\n@0\r\nsection\r\n");
  project_load(base_ + "p.prj");
  ASSERT_EQ(element_count(), 3);
  EXPECT_EQ(slurp(field(0, field::brain)), "var lib\r\n");
  EXPECT_EQ(slurp(field(1, field::brain)), "var own\r\n");
  EXPECT_EQ(slurp(field(2, field::brain)), "section\r\n");
  EXPECT_EQ(slurp(base_ + "brains/own.bra"), "var own\r\n");  // the source is not touched
  // The copy counts as private even when its source was a library file, as lib.brn is for element
  // 0.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(project::is_library_brain(field(i, field::brain)) == false);
}

TEST_F(ProjectFiles, SaveZeroesTheMapPastTheLastElement) {
  project_load(fixture("two_cars.prj"));
  uint8_t* m = collision_map();
  for (int i = 0; i < kMapSide * kMapSide; ++i) m[i] = 1;
  // The file holds fog distances in whole units of 512, so the extra 100 is lost: 5220 is saved as
  // 10 and comes back as 5120. The negative value checks that the sign survives.
  current_project().view.fog_start = 10 * 512 + 100;
  current_project().view.fog_end = -3 * 512;
  core::config().quality = 0x20F;
  ASSERT_EQ(project_save(base_ + "p.prj"), 1);
  const std::string col = slurp(base_ + "p.col");
  ASSERT_EQ(col.size(), size_t(kCollisionFileBytes));
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const int at = r * 256 + c;
      // The 36 bytes of the nine view words lie over map cells, so those cells do not hold pairs
      // in the file.
      if (at >= kViewSettingsByte && at < kViewSettingsByte + 36) continue;
      // With elements 0..2 a cell is cleared only when both its row and its column are 3 or more.
      // Cell (3,3) becomes 0, while (2,200) and (200,2) keep their 1.
      EXPECT_EQ(col[at], (r >= 3 && c >= 3) ? 0 : 1) << r << "," << c;
    }
  int32_t w[9];
  std::memcpy(w, col.data() + kViewSettingsByte, sizeof w);
  EXPECT_EQ(w[0], 10);
  EXPECT_EQ(w[1], -3);
  EXPECT_EQ(w[7], 0x20F);
  // A quality word of 0 in the file leaves the current one.
  std::string zero = col;
  // Byte 28 is word 7, the quality.
  std::memset(&zero[kViewSettingsByte + 28], 0, 4);
  spit(base_ + "q.col", zero);
  spit(base_ + "q.prj", slurp(base_ + "p.prj"));
  // Differs from the 0x20F saved above, so a value that was kept can be told from one that was
  // read.
  core::config().quality = 0x30F;
  project_load(base_ + "q.prj");
  EXPECT_EQ(core::config().quality, 0x30Fu);
  EXPECT_EQ(current_project().view.fog_start, 10 * 512);
}

TEST_F(ProjectFiles, ShortCollisionFileLeavesNoStalePairs) {
  // Cell 40000 is row 156, column 64, far past the 100 bytes the file provides. Loading must clear
  // the map before or beyond what it reads, or this pair would stay active.
  collision_map()[40000] = 5;
  spit(base_ + "p.prj", slurp(kFixtures + "two_cars.prj"));
  spit(base_ + "p.col", std::string(100, '\2'));
  project_load(base_ + "p.prj");
  EXPECT_EQ(collision_map()[99], 2);
  EXPECT_EQ(collision_map()[100], 0);
  EXPECT_EQ(collision_map()[40000], 0);
}

TEST_F(ProjectFiles, LargeProjectsLoadWhole) {
  // Brain sections of 1.5 MB in all: past the 737,280-byte buffer.
  const std::string el = "|a|s|-" + std::string(31, '|') + "|1";
  std::string big;
  // Numbered lines make a lost, repeated or shifted piece at a buffer boundary show up in the
  // comparison.
  for (int i = 0; big.size() < 800000; ++i) big += "var v" + std::to_string(i) + " ; padding padding\r\n";
  const std::string text = ";big\r\n3\r\nA" + el + "\r\nB" + el + "\r\nC" + el + "\r\n|1|\r\n@0\r\n" +
                           big + "@1\r\n" + big + "@2\r\nlast\r\n";
  ASSERT_GT(text.size(), size_t(2 * kProjectBufferBytes));
  spit(base_ + "big.prj", text);
  project_load(base_ + "big.prj");
  ASSERT_EQ(element_count(), 3);
  EXPECT_TRUE(slurp(field(0, field::brain)) == big);  // (no diff of megabytes on failure)
  EXPECT_TRUE(slurp(field(1, field::brain)) == big);
  EXPECT_EQ(slurp(field(2, field::brain)), "last\r\n");
  ASSERT_EQ(project_save(base_ + "big_out.prj"), 1);
  // The text was built in the form the save writes, so a whole round trip gives back the same
  // bytes.
  EXPECT_TRUE(slurp(base_ + "big_out.prj") == text);
}

TEST_F(ProjectFiles, AtMost256Elements) {
  // Static so that the lambda can count without a capture; it is set to 0 again below because it
  // would keep its value if the test ran twice in one process.
  static int reports = 0;
  reports = 0;
  set_reporter([](std::string_view) { ++reports; });
  const std::string el = "|a|s|-" + std::string(31, '|') + "|1";
  std::string text = ";many\r\n300\r\n";
  // The 44 lines past the limit must be skipped, not taken for the project line: the repetitions
  // of 2 and the section of element 255 are found only if reading goes on behind them.
  for (int i = 0; i < 300; ++i) text += "E" + std::to_string(i) + el + "\r\n";
  text += "./sky.bmp|2|\r\n";
  for (int i = 0; i < 300; ++i) text += "@" + std::to_string(i) + "\r\nvar b" + std::to_string(i) + "\r\n";
  spit(base_ + "many.prj", text);
  project_load(base_ + "many.prj");
  // Removed before the checks, so that no later test reports into this counter.
  set_reporter(nullptr);
  EXPECT_EQ(element_count(), 256);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(field(255, field::name), "E255");
  EXPECT_EQ(line(256), "");
  EXPECT_EQ(current_project().repetitions, 2);
  EXPECT_EQ(slurp(field(255, field::brain)), "var b255\r\n");
}

TEST_F(ProjectFiles, DamagedFilesLoadWhatTheyCan) {
  const std::string good = slurp(kFixtures + "two_cars.prj");
  const std::string longline = "L" + std::string(3000, 'x') + "|a|s|-" + std::string(31, '|') + "|1";
  // The fourth case passes its length of 14 because it begins with a zero byte, which would
  // otherwise end the string at once.
  const std::string cases[] = {
      good.substr(0, 300),                       // cut inside the second element line
      good.substr(0, good.find("@1") + 5),       // cut inside a brain
      ";x\r\n3\r\n" + longline + "\r\n||\r\n@0\r\nv\r\n",
      std::string("\0\xff@0\r\n|||\r\n@\r\n", 14),
      ";\r\n-5\r\n",
  };
  for (const std::string& text : cases) {
    spit(base_ + "bad.prj", text);
    project_load(base_ + "bad.prj");
    // An empty list has last = -1, which is a valid result for a damaged file.
    EXPECT_GE(elements().last, -1);
    EXPECT_LE(elements().last, 255);
    for (int i = 0; i <= elements().last; ++i) EXPECT_LE(element_line(i).len, core::kMaxLength);
    EXPECT_EQ(project_save(base_ + "bad_out.prj"), 1);
  }
  spit(base_ + "bad.prj", good.substr(0, 300));
  project_load(base_ + "bad.prj");
  // The camera; the car line, cut before its type field, reads as the project line.
  EXPECT_EQ(element_count(), 1);
  // The first field of a project line is the background image, so the car's name ends up there. It
  // does not start with "./" and so gets no base folder.
  EXPECT_EQ(std::string(current_project().background_image.view()), "Red car (player)");
}

TEST_F(ProjectFiles, LoadingIntoAProjectKeepsReferencesRight) {
  project_load(fixture("two_cars.prj"));  // car (1) refers to element 2
  // The load below inserts in front of the selected element. The list camera, car, Score becomes
  // camera, X, Y, car, Score, and the selection then covers the two new elements.
  elements().selection_first = elements().selection_last = 1;
  // The loaded file's element 1 refers to its element 0.
  const std::string el = "|a|s|-" + std::string(30, '|') + "|1/1/0/1020|1";
  spit(base_ + "add.prj", ";add\r\n2\r\nX" + el + "\r\nY" + el.substr(0, el.size() - 12) + "1/1/0/1020|1\r\n||\r\n");
  // Unlike project_load, this adds to the loaded project and keeps its description.
  elements_load(base_ + "add.prj", false);
  ASSERT_EQ(element_count(), 5);
  EXPECT_EQ(field(1, field::name), "X");
  EXPECT_EQ(field(3, field::name), "Red car (player)");
  EXPECT_EQ(elements().selection_first, 1);
  EXPECT_EQ(elements().selection_last, 2);
  // References are renumbered on both sides. Y's reference to element 0 of its file becomes 0 + 1
  // = 1, the place where X went; the old references to element 2 move up by the two inserted
  // elements to 4.
  EXPECT_EQ(project::parameter_entry(line_field(2, field::parameters), 0).value, "1");  // X
  EXPECT_EQ(project::parameter_entry(line_field(3, field::parameters), 1).value, "4");  // Score
  EXPECT_EQ(project::parameter_entry(line_field(0, field::parameters), 0).value, "4");  // camera
  EXPECT_EQ(std::string(current_project().description.view()), "Two cars on a track");
}

TEST_F(ProjectFiles, PathRule) {
  // Each field between bars is converted on its own: backslashes turn into slashes and a leading
  // "./" into the base folder.
  EXPECT_EQ(std::string(path_from_file(".\\a\\b.pcx|./c").view()), base_ + "a/b.pcx|" + base_ + "c");
  EXPECT_EQ(std::string(path_to_file(base_ + "a|" + base_ + "b").view()), "./a|./b");
  EXPECT_EQ(std::string(collision_path("x/level001.prj").view()), "x/level001.col");
}

TEST_F(ProjectFiles, Settings) {
  // Missing files: lines 1..3 get 0, 512, 0; the paths their defaults.
  tool_settings().carried[1] = 7;
  tool_settings().sprite_clipping = 1;
  settings_load();
  EXPECT_EQ(tool_settings().carried[1], 512);
  EXPECT_EQ(tool_settings().sprite_clipping, 1);
  EXPECT_EQ(std::string(browser_path(paths::shapes).view()), base_ + "3dshapes/default_.a3d");
  EXPECT_EQ(std::string(browser_path(paths::brain_editor).view()), "");
  EXPECT_EQ(std::string(browser_path(paths::title).view()), "Zuvel 3.0");
  EXPECT_EQ(std::string(browser_path(paths::image_6).view()), base_ + "images/jeep003_.pcx");
  EXPECT_EQ(std::string(track_path().view()), base_ + "tracks/default_.i3d");

  std::string ini;
  for (int n = 1; n <= 20; ++n) ini += (n == 18 ? "x\\last.ele" : n == 19 ? "My game" : std::to_string(n * 10)) + "\r\n";
  spit(base_ + "data/zuvel.ini", ini);
  std::string paths;
  for (int n = 1; n <= 23; ++n) paths += (n == 17 ? "My\\Title" : "c:\\p" + std::to_string(n)) + "\r\n";
  spit(base_ + "data/curpaths.ini", paths);
  settings_load();
  EXPECT_EQ(tool_settings().carried[0], 10);
  EXPECT_EQ(tool_settings().editor_view[3], 70);
  EXPECT_EQ(tool_settings().reset_globals, 140);
  EXPECT_EQ(tool_settings().middle_of_limits, 200);
  EXPECT_EQ(std::string(tool_settings().last_element_file.view()), "x\\last.ele");
  EXPECT_EQ(std::string(current_project().description.view()), "My game");
  EXPECT_EQ(std::string(browser_path(1).view()), "c:/p1");
  EXPECT_EQ(std::string(browser_path(paths::title).view()), "My\\Title");
  settings_save();
  EXPECT_EQ(slurp(base_ + "data/zuvel.ini"), ini);
  std::string converted = paths;
  // Builds the expected file by turning the backslash after each "c:" into a slash; the loop ends
  // because a changed entry no longer matches. The title has no "c:" and stays.
  for (size_t p = 0; (p = converted.find("c:\\")) != std::string::npos;) converted[p + 2] = '/';
  EXPECT_EQ(slurp(base_ + "data/curpaths.ini"), converted);

  // The same files with lone LF line ends read alike.
  for (const std::string name : {"data/zuvel.ini", "data/curpaths.ini"}) {
    std::string text = slurp(base_ + name);
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    spit(base_ + name, text);
  }
  // Cleared first, because a line that is not read keeps its old value and the checks below would
  // then pass without any reading.
  tool_settings().editor_view[3] = tool_settings().middle_of_limits = 0;
  core::assign(tool_settings().last_element_file, "");
  settings_load();
  EXPECT_EQ(tool_settings().editor_view[3], 70);
  EXPECT_EQ(tool_settings().middle_of_limits, 200);
  EXPECT_EQ(std::string(tool_settings().last_element_file.view()), "x\\last.ele");
  EXPECT_EQ(std::string(browser_path(23).view()), "c:/p23");

  // A short file keeps the values of the lines it lacks.
  spit(base_ + "data/zuvel.ini", "1\r\n2");
  tool_settings().middle_of_limits = 5;
  spit(base_ + "data/curpaths.ini", "only\r\n");
  settings_load();
  // The last line counts even without a line end.
  EXPECT_EQ(tool_settings().carried[1], 2);
  EXPECT_EQ(tool_settings().middle_of_limits, 5);
  EXPECT_EQ(std::string(browser_path(1).view()), "only");
  // Paths behave differently from the numbers: a line missing from curpaths.ini goes back to its
  // default, not to the "c:/p2" loaded before.
  EXPECT_EQ(std::string(browser_path(2).view()), base_ + "bckgrnds/default_.g3d");
}

}  // namespace
