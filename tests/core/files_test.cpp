// File layer: the line-end rule of read_line and TextLines, print and the overlay cursor,
// whole-file operations, path helpers, list_folder, delete_files and case-insensitive path resolution.
#include "core/files.h"

#include "core/config.h"
#include "core/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::strings_init());
    dir_ = testing_support::scratch_folder("zuvel-files-").string() + "/";
    used_ = core::pool_used();
  }
  void TearDown() override {
    core::unselect_read();
    core::unselect_write();
    for (int i = 0; i < core::kFileSlots; ++i) core::close_slot(i);
    EXPECT_EQ(core::pool_used(), used_);
  }
  void put(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(dir_ + rel).parent_path());
    ASSERT_TRUE(core::write_whole(dir_ + rel, bytes.data(), bytes.size()));
  }
  // Writes a file exactly under the name given, without the layer's case resolution.
  void put_exact(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(dir_ + rel).parent_path());
    FILE* f = std::fopen((dir_ + rel).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string get(const std::string& rel) {
    std::string s;
    EXPECT_TRUE(core::read_whole(dir_ + rel, s)) << rel;
    return s;
  }
  // All lines of a file with their end flags.
  std::vector<std::pair<std::string, int>> lines(const std::string& rel) {
    std::vector<std::pair<std::string, int>> out;
    EXPECT_EQ(core::open_read(0, dir_ + rel), 1);
    core::select_read(0);
    do {
      const core::Str& l = core::read_line();
      out.push_back({l.str(), core::end_flag()});
    } while (core::end_flag() == 0 && out.size() < 100);
    core::unselect_read();
    core::close_slot(0);
    return out;
  }
  std::string dir_;
  int used_ = 0;
};

using Lines = std::vector<std::pair<std::string, int>>;

// CR LF and a lone LF both end a line; a lone CR is text. read_line on a file and TextLines on
// the same bytes give the same lines.
TEST_F(Files, LineEndRule) {
  const struct {
    std::string bytes;
    Lines want;
  } cases[] = {
      {"a\r\nb", {{"a", 0}, {"b", -1}}},
      {"a\nb\r\n", {{"a", 0}, {"b", 0}, {"", -1}}},
      {"a\nb\n", {{"a", 0}, {"b", 0}, {"", -1}}},
      {"", {{"", -1}}},
      {"x\r\r\ny\r", {{"x\r", 0}, {"y\r", -1}}},
      {"a\rb\n", {{"a\rb", 0}, {"", -1}}},
      {"\r\n\n\r\n", {{"", 0}, {"", 0}, {"", 0}, {"", -1}}},
  };
  for (const auto& c : cases) {
    put("t.txt", c.bytes);
    EXPECT_EQ(lines("t.txt"), c.want) << c.bytes;
    Lines split;
    core::TextLines text(c.bytes);
    for (std::string_view l; text.next(l);) split.push_back({std::string(l), text.at_end() ? -1 : 0});
    EXPECT_EQ(split, c.want) << c.bytes;
  }
}

TEST_F(Files, ReadLineCutsLongLinesAt1020) {
  const std::string longline(1500, 'x');
  const std::string bytes = longline + "\r\nnext\r\n" + std::string(1020, 'y') + "\r\n" +
                            std::string(1600, 'w') + "\nlf\n" + std::string(1021, 'z');
  put("long.txt", bytes);
  const Lines got = lines("long.txt");
  // TextLines::next_cut gives the lines read_line gives.
  Lines cut;
  core::TextLines text(bytes);
  for (std::string_view l; text.next_cut(l);) cut.push_back({std::string(l), text.at_end() ? -1 : 0});
  EXPECT_EQ(cut, got);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].first, std::string(1020, 'x'));
  EXPECT_EQ(got[1].first, "next");
  EXPECT_EQ(got[2].first, std::string(1020, 'y'));
  EXPECT_EQ(got[3].first, std::string(1020, 'w'));
  EXPECT_EQ(got[4].first, "lf");
  EXPECT_EQ(got[5].first, std::string(1020, 'z'));
  EXPECT_EQ(got[5].second, -1);
}

// With no file selected the flag is -1, so a loop that reads until the flag changes stops at once.
TEST_F(Files, NoReadFileGivesEnd) {
  core::unselect_read();
  EXPECT_EQ(core::read_line().len, 0);
  EXPECT_EQ(core::end_flag(), -1);
}

TEST_F(Files, WriteAndPrint) {
  ASSERT_EQ(core::open_write(1, dir_ + "out.txt"), 1);
  core::select_write(1);
  core::print("ab");
  core::print_line("c|d");
  const char raw[3] = {0, 1, 2};
  core::write_bytes(raw, 3);
  core::unselect_write();
  core::close_slot(1);
  // The length is given because the text holds a zero byte, at which a plain literal would end: 2
  // + 3 characters, CR LF and 3 raw bytes make 10.
  EXPECT_EQ(get("out.txt"), std::string("abc|d\r\n\0\1\2", 10));
  // Opening for writing does not create missing folders.
  EXPECT_EQ(core::open_write(1, dir_ + "missing/folder/out.txt"), 0);
  EXPECT_EQ(core::open_read(0, dir_ + "nothing.txt"), 0);
  EXPECT_EQ(core::open_read(0, dir_), 0);  // a folder is not a readable file
}

// Names in dir_ other than those given (temporary files a save left behind).
std::vector<std::string> others(const std::string& dir, std::vector<std::string> known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (std::find(known.begin(), known.end(), e.path().filename()) == known.end()) out.push_back(e.path().filename());
  return out;
}

TEST_F(Files, SavesReplaceTheWholeFileOrLeaveItAsItWas) {
  put("keep.txt", "old");
  chmod((dir_ + "keep.txt").c_str(), 0640);
  // The target holds the old bytes until the slot is closed, then the new ones, with the old
  // file's permissions.
  ASSERT_EQ(core::open_write(1, dir_ + "keep.txt"), 1);
  core::select_write(1);
  core::print_line("new");
  EXPECT_EQ(get("keep.txt"), "old");
  core::unselect_write();
  EXPECT_TRUE(core::close_slot(1));
  EXPECT_EQ(get("keep.txt"), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A save never committed or abandoned leaves the old file and no temporary one.
  {
    core::SafeSave save(dir_ + "keep.txt");
    ASSERT_TRUE(save.write("abandoned", 9));
  }
  EXPECT_EQ(get("keep.txt"), "new\r\n");

  // A link is followed: the file it names is saved and the link stays a link.
  fs::create_symlink(dir_ + "keep.txt", dir_ + "link.txt");
  ASSERT_TRUE(core::write_whole(dir_ + "link.txt", "via link", 8));
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.txt"));
  EXPECT_EQ(get("keep.txt"), "via link");

  // Failures: a folder in the target's place, a missing folder, an empty path, no source.
  fs::create_directories(dir_ + "folder");
  EXPECT_FALSE(core::write_whole(dir_ + "folder", "x", 1));
  EXPECT_FALSE(core::last_write_error().empty());
  EXPECT_FALSE(core::write_whole(dir_ + "missing/x.txt", "x", 1));
  EXPECT_FALSE(core::write_whole("", "x", 1));
  EXPECT_FALSE(core::copy_file(dir_ + "none.txt", dir_ + "copy.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "copy.txt"));
  EXPECT_TRUE(core::copy_file(dir_ + "keep.txt", dir_ + "copy.txt"));
  EXPECT_EQ(get("copy.txt"), "via link");
  EXPECT_EQ(others(dir_, {"keep.txt", "link.txt", "folder", "copy.txt"}), std::vector<std::string>{});

  // A file the user may not write stays as it is (root may write any file).
  if (geteuid() != 0) {
    chmod((dir_ + "keep.txt").c_str(), 0440);
    EXPECT_FALSE(core::write_whole(dir_ + "keep.txt", "x", 1));
    EXPECT_EQ(get("keep.txt"), "via link");
  }
}

struct Glyph {
  int x, y;
  char c;
};
std::vector<Glyph> g_glyphs;
// Stands in for a font's draw function. The returned 7 is the glyph's width, by which print moves
// the cursor right.
int record_glyph(int x, int y, uint8_t c) {
  g_glyphs.push_back({x, y, char(c)});
  return 7;
}

TEST_F(Files, PrintToOverlayMovesTheCursor) {
  // With no write file selected, print draws to the overlay instead.
  core::unselect_write();
  g_glyphs.clear();
  // After the draw function come the font height 10, the extra line gap 2 and the width 4 of a
  // space.
  core::set_overlay_font({record_glyph, 10, 2, 4});
  core::set_text_cursor(100, 50);
  core::print("ab c");
  // The space only moves the cursor, so four characters give three glyphs.
  ASSERT_EQ(g_glyphs.size(), 3u);
  EXPECT_EQ(g_glyphs[0].x, 100);
  EXPECT_EQ(g_glyphs[0].y, 55);  // down by half the font height first
  EXPECT_EQ(g_glyphs[1].x, 107);
  EXPECT_EQ(g_glyphs[2].x, 118);  // 107 + 7 + space 4
  // The cursor ends behind the last glyph: 118 + 7.
  EXPECT_EQ(core::text_cursor_x(), 125);
  core::print_line("x");
  // Each print call moves down by half the font height again, so 55 becomes 60.
  EXPECT_EQ(g_glyphs.back().y, 60);
  EXPECT_EQ(core::text_cursor_x(), 0);
  EXPECT_EQ(core::text_cursor_y(), 72);  // 60 + 10 + 2
  // The CR takes no width: q lands at x 0, and y goes from 72 to 77 by the usual half height.
  core::print("\rq");
  EXPECT_EQ(g_glyphs.back().x, 0);
  EXPECT_EQ(g_glyphs.back().y, 77);
  // The font setting outlives the test, so it is cleared to keep later prints from calling
  // record_glyph.
  core::set_overlay_font({});
}

TEST_F(Files, WholeFileOperations) {
  EXPECT_EQ(core::file_exists(""), 0);
  EXPECT_EQ(core::file_exists(dir_ + "x.bin"), 0);
  EXPECT_EQ(core::file_size(dir_ + "x.bin"), -1);
  put("x.bin", "0123456789");
  // Present is -1 and missing is 0, so callers must test for non-zero, not for a positive value.
  EXPECT_EQ(core::file_exists(dir_ + "x.bin"), -1);
  EXPECT_EQ(core::file_size(dir_ + "x.bin"), 10);
  char buf[8] = "-------";
  // Five bytes are asked for at offset 7 of a 10-byte file. Only three exist, which still counts
  // as success, and the rest of the buffer keeps its dashes.
  EXPECT_EQ(core::read_block(dir_ + "x.bin", 7, 5, buf), 0);
  EXPECT_EQ(std::string(buf, 7), "789----");
  char untouched[4] = "abc";
  EXPECT_EQ(core::read_block(dir_ + "none.bin", 0, 3, untouched), -1);
  EXPECT_EQ(core::read_block("", 0, 3, untouched), -1);
  EXPECT_STREQ(untouched, "abc");

  core::copy_file(dir_ + "x.bin", dir_ + "y.bin");
  EXPECT_EQ(get("y.bin"), "0123456789");
  // A missing source must not leave an empty target behind.
  core::copy_file(dir_ + "none.bin", dir_ + "z.bin");
  EXPECT_EQ(core::file_exists(dir_ + "z.bin"), 0);
  core::delete_file(dir_ + "y.bin");
  EXPECT_EQ(core::file_exists(dir_ + "y.bin"), 0);
  core::delete_file(dir_ + "y.bin");  // no report

  put("t.txt", "a\r\nb\nc\rd\r\n\re");
  // A lone LF and a lone CR each become CR LF, while an existing pair stays a single line end. The
  // CR after the last pair is therefore an end of its own and gives an empty line before e.
  core::normalise_line_ends(dir_ + "t.txt");
  EXPECT_EQ(get("t.txt"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  core::normalise_line_ends(dir_ + "none.txt");
  EXPECT_EQ(core::file_exists(dir_ + "none.txt"), 0);
}

// Only plain files are read: a named pipe (which would block the open), a device that never
// ends and a sparse file far larger than anything the engine loads are refused at once, each
// named once to the file reporter, and count as missing.
TEST_F(Files, OnlyPlainFilesOfUsableSizeAreRead) {
  static std::vector<std::string> told;
  told.clear();
  core::set_file_reporter([](std::string_view t) { told.emplace_back(t); });
  const std::string fifo = dir_ + "pipe.wav", sparse = dir_ + "huge.a3d";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  {
    FILE* f = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), off_t(20) << 30), 0);
    std::fclose(f);
  }
  for (const std::string& path : {fifo, std::string("/dev/zero"), sparse}) {
    std::string out = "old";
    EXPECT_FALSE(core::read_whole(path, out)) << path;
    EXPECT_TRUE(out.empty());
    if (path == sparse) {
      EXPECT_EQ(core::file_size(path), int64_t(20) << 30);  // it is a plain file
      continue;
    }
    EXPECT_EQ(core::file_exists(path), 0) << path;
    EXPECT_EQ(core::file_size(path), -1) << path;
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(core::read_block(path, 0, 4, b), -1) << path;
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(core::open_read(0, path), 0) << path;
    EXPECT_LT(core::open_plain_file(path), 0) << path;
  }
  std::string small;
  EXPECT_FALSE(core::read_whole(dir_ + "huge.a3d", small, 1000));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], "The file " + fifo + " is not a plain file: it was not read");
  EXPECT_EQ(told[1], "The file /dev/zero is not a plain file: it was not read");
  EXPECT_EQ(told[2], "The file " + sparse + " is larger than the 67108864 bytes a file of its kind may have: it "
                     "was not read");
  core::set_file_reporter(nullptr);
}

// A project's resources come only from the base folder (and the data and scratch folders): a
// path leading out of it, by its text or by a link, reads as missing and is named once; links
// that stay inside work. Files a user names himself are read anywhere.
TEST_F(Files, ResourcesAreReadOnlyFromTheBaseFolder) {
  static std::vector<std::string> told;
  told.clear();
  core::set_file_reporter([](std::string_view t) { told.emplace_back(t); });
  const std::string base = dir_ + "base/", outside = dir_ + "outside/";
  put("outside/secret.pcx", "S");
  put("base/in.pcx", "I");
  fs::create_directories(base + "sub");
  fs::create_symlink(outside + "secret.pcx", base + "out_link.pcx");
  fs::create_symlink(outside, base + "lnkdir");
  fs::create_symlink("in.pcx", base + "in_link.pcx");
  fs::create_symlink(base + "in.pcx", base + "abs_in_link.pcx");
  const core::Config old = core::config();
  core::config().base = base;
  core::config().data = base + "data/";
  core::config().scratch.clear();
  struct Case {
    std::string path;
    bool read;
  };
  const Case cases[] = {
      {outside + "secret.pcx", false},
      {base + "../outside/secret.pcx", false},
      {base + "sub/../../outside/secret.pcx", false},
      {base + "out_link.pcx", false},
      {base + "lnkdir/secret.pcx", false},
      {base + "lnkdir/../base/in.pcx", true},  // ".." after the link: outside's parent, and back
      {base + "in_link.pcx", true},
      {base + "abs_in_link.pcx", true},
      {base + "sub/../in.pcx", true},
      {base + "IN.PCX", true},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(core::read_resource(c.path, out), c.read) << c.path;
    EXPECT_EQ(out, c.read ? "I" : "") << c.path;
    EXPECT_EQ(core::resource_exists(c.path), c.read ? -1 : 0) << c.path;
    char b = 0;
    EXPECT_EQ(core::read_resource_block(c.path, 0, 1, &b), c.read ? 0 : -1) << c.path;
    const int fd = core::open_resource(c.path);
    EXPECT_EQ(fd >= 0, c.read) << c.path;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(core::MappedFile(c.path.c_str()).data() != nullptr, c.read) << c.path;
    EXPECT_EQ(core::file_exists(c.path), -1) << c.path;  // not a resource: read where it leads
  }
  // Named once per path, whatever was tried how often.
  EXPECT_EQ(told.size(), 5u);
  EXPECT_EQ(std::count(told.begin(), told.end(), "The file " + base + "out_link.pcx lies outside the base folder: "
                                                 "it was not read"),
            1);
  {
    const core::ReadAnywhere named;
    std::string out;
    EXPECT_TRUE(core::read_resource(outside + "secret.pcx", out));
    EXPECT_EQ(out, "S");
  }
  std::string out;
  EXPECT_FALSE(core::read_resource(outside + "secret.pcx", out));
  // The data folder and a stand-alone game's scratch folder are resource folders too.
  core::config().data = outside;
  EXPECT_TRUE(core::read_resource(outside + "secret.pcx", out));
  core::config().data = base + "data/";
  core::config().scratch = outside;
  EXPECT_EQ(core::resource_exists(base + "out_link.pcx"), -1);
  core::config() = old;
  core::set_file_reporter(nullptr);
}

// A resource no larger than the block it is loaded into is read; one byte more is refused and
// named, for whole reads and mapped files alike.
TEST_F(Files, ResourcesLargerThanTheirBlockAreRefused) {
  static std::vector<std::string> told;
  told.clear();
  core::set_file_reporter([](std::string_view t) { told.emplace_back(t); });
  const core::Config old = core::config();
  core::config().base = dir_;
  for (const int64_t size : {core::kMaxPoolFile, core::kMaxPoolFile + 1}) {
    const std::string path = dir_ + "f" + std::to_string(size) + ".a3d";
    {
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(ftruncate(fileno(f), off_t(size)), 0);
      std::fclose(f);
    }
    std::string out;
    EXPECT_EQ(core::read_resource(path, out, core::kMaxPoolFile), size == core::kMaxPoolFile) << size;
    EXPECT_EQ(int64_t(out.size()), size == core::kMaxPoolFile ? size : 0);
    EXPECT_EQ(core::MappedFile(path.c_str(), core::kMaxPoolFile).data() != nullptr, size == core::kMaxPoolFile);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "The file " + dir_ + "f3145729.a3d is larger than the 3145728 bytes a file of its kind may "
                     "have: it was not read");
  core::config() = old;
  core::set_file_reporter(nullptr);
}

// Every write beneath the base folder is opened beneath it: a link to a folder outside, ".."
// after such a link and a link as the file itself lead nowhere outside (the last is replaced).
// Outside the base folder a file is written where its path leads.
TEST_F(Files, WritesInTheBaseFolderStayInIt) {
  const std::string base = dir_ + "base/", outside = dir_ + "outside/";
  fs::create_directories(base + "sub");
  fs::create_directories(outside + "a");
  fs::create_symlink(outside + "out.dat", base + "quality.dat");   // dangling
  fs::create_symlink(outside + "a", base + "lnk");
  const std::string old_base = core::config().base;
  core::config().base = base;
  EXPECT_TRUE(core::write_whole(base + "quality.dat", "q", 1));
  EXPECT_FALSE(fs::exists(outside + "out.dat"));
  EXPECT_FALSE(fs::is_symlink(base + "quality.dat"));
  EXPECT_FALSE(core::write_whole(base + "lnk/x.bra", "x", 1));
  EXPECT_FALSE(core::write_whole(base + "lnk/../y.bra", "y", 1));
  EXPECT_EQ(core::create_new_file(base + "lnk/n.bra"), -1);
  EXPECT_TRUE(fs::is_empty(outside + "a"));
  EXPECT_TRUE(core::write_whole(base + "sub/../ok.bra", "k", 1));
  EXPECT_TRUE(fs::exists(base + "ok.bra"));
  EXPECT_EQ(core::create_new_file(base + "sub/n.bra"), 1);
  EXPECT_EQ(core::create_new_file(base + "sub/n.bra"), 0);
  EXPECT_TRUE(core::write_whole(outside + "named.png", "p", 1));  // a file the user named
  core::config().base = old_base;
}

TEST_F(Files, PathHelpers) {
  // The folder part runs up to and including the last '/', '\\' or ':', and the name part is what
  // follows it.
  EXPECT_EQ(core::folder_part("x/y\\z.txt").str(), "x/y\\");
  EXPECT_EQ(core::folder_part("abc").str(), "");
  EXPECT_EQ(core::folder_part("c:abc").str(), "c:");
  EXPECT_EQ(core::name_part("x/").str(), "");
  EXPECT_EQ(core::name_part("abc").str(), "abc");
  EXPECT_EQ(core::name_part("x/y\\z.txt").str(), "z.txt");
  // Characters other than letters and digits are dropped before the cut to 8, so "MyLevel2" just
  // fits.
  EXPECT_EQ(core::short_name("My Level-2!").str(), "MyLevel2");
  EXPECT_EQ(core::short_name("abcdefghij").str(), "abcdefgh");
  EXPECT_EQ(core::short_name("").str(), "");
  const std::string cwd = core::current_folder().str();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd.back(), '/');
  // Appending an empty path adds the trailing '/' that current_folder returns; without it the two
  // paths would differ.
  EXPECT_EQ(fs::path(cwd).lexically_normal(), fs::current_path().lexically_normal() / "");
}

TEST_F(Files, ListFolder) {
  fs::create_directories(dir_ + "empty");
  EXPECT_EQ(core::list_folder(dir_ + "empty/", "*.*"), 0);
  // A missing folder gives the same 0 as an empty one, so the count cannot tell them apart.
  EXPECT_EQ(core::list_folder(dir_ + "no_such_folder/", "*.*"), 0);

  fs::create_directories(dir_ + "f/Sub");
  fs::create_directories(dir_ + "f/zeta");
  put("f/Beta.PCX", "12345");
  put("f/alpha.pcx", "");
  put("f/notes.txt", "abc");
  put("f/9lives.pcx", "1");
  put("f/pic.bmp", "22");
  put("f/pic2.ppm", "333");
  // Folders are listed whatever the pattern is: 2 folders and 3 .pcx files make 5.
  EXPECT_EQ(core::list_folder(dir_ + "f/", "*.pcx"), 5);
  std::vector<std::string> got;
  for (int i = 1; i <= 5; ++i) got.push_back(core::item(i).str());
  // Names come back in lower case with the size after '|'. The "(dir)" entries lead the sorted
  // list because '(' sorts before digits and letters.
  EXPECT_EQ(got, (std::vector<std::string>{"(dir) sub|0", "(dir) zeta|0", "9lives.pcx|1",
                                           "alpha.pcx|0", "beta.pcx|5"}));
  // Items are numbered from 1; number 0 and numbers past the count are empty strings.
  EXPECT_EQ(core::item(0).len, 0);
  EXPECT_EQ(core::item(6).len, 0);

  // The pattern *.bmp also takes .ppm files, so both pictures join the 2 folders.
  EXPECT_EQ(core::list_folder(dir_ + "f/", "*.bmp"), 4);
  EXPECT_EQ(core::item(3).str(), "pic.bmp|2");
  EXPECT_EQ(core::item(4).str(), "pic2.ppm|3");
  EXPECT_EQ(core::list_folder(dir_ + "f/", "*.*"), 8);
  // The folder part is resolved case-insensitively too, and may come without a trailing '/'.
  EXPECT_EQ(core::list_folder(dir_ + "F", "*.txt"), 3);
}

TEST_F(Files, ListFolderStopsAt511) {
  fs::create_directories(dir_ + "many");
  // Counting from 1000 keeps all names the same length, so their text order is also their number
  // order.
  for (int i = 0; i < 530; ++i) put("many/f" + std::to_string(1000 + i) + ".bra", "");
  EXPECT_EQ(core::list_folder(dir_ + "many/", "*.bra"), 511);
  EXPECT_EQ(core::item(511).len > 0, true);
  EXPECT_EQ(core::item(512).len, 0);
  for (int i = 2; i <= 511; ++i) EXPECT_LE(core::compare_nocase(core::item(i - 1), core::item(i)), 0);
  // delete_files repeats its listing, so more than 511 files go.
  put("many/keep.txt", "k");
  core::delete_files(dir_ + "many/", "*.bra");
  EXPECT_EQ(core::list_folder(dir_ + "many/", "*.*"), 1);
  EXPECT_EQ(core::item(1).str(), "keep.txt|1");
}

TEST_F(Files, DeleteFilesKeepsFoldersAndMixedCaseNames) {
  fs::create_directories(dir_ + "d/Inner");
  put("d/Inner/x.bra", "x");
  // The listing gives this name as one.bra, so deleting it by its listed name depends on
  // case-insensitive resolution.
  put("d/One.BRA", "1");
  put("d/two.bra", "2");
  put("d/three.txt", "3");
  core::delete_files(dir_ + "d/", "*.*");
  // This file matches the pattern too, but delete_files does not descend into folders.
  EXPECT_TRUE(fs::exists(dir_ + "d/Inner/x.bra"));
  EXPECT_FALSE(fs::exists(dir_ + "d/One.BRA"));
  EXPECT_FALSE(fs::exists(dir_ + "d/two.bra"));
  EXPECT_FALSE(fs::exists(dir_ + "d/three.txt"));
}

TEST_F(Files, PatternMatch) {
  // The pattern must cover the whole name, without regard to case; '?' takes exactly one character
  // and '*' may take none. In "xaayzbz" the second '*' has to give up the first z and take "zb",
  // so that the final z of the pattern meets the end of the name. "*.*" matches even a name
  // without a dot.
  struct Case {
    const char* pat;
    const char* name;
    bool want;
  } cases[] = {
      {"*.*", "noext", true},     {"*.bra", "a.BRA", true}, {"*.bra", "a.brain", false},
      {"a?c.*", "abc.x", true},   {"a?c.*", "ac.x", false}, {"*", "", true},
      {"*.pcx", ".pcx", true},    {"x*y*z", "xaayzbz", true}, {"x*y*z", "xaaz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(core::pattern_match(c.pat, c.name), c.want) << c.pat << " " << c.name;
}

TEST_F(Files, CaseInsensitiveResolution) {
  put("3dshapes/car.a3d", "lower");
  put("Brains/Driver.BRN", "mixed");
  // Mixed case in the request, lower case on disk, and the other way round.
  EXPECT_EQ(core::resolve_path(dir_ + "3DShapes/Car.A3D"), dir_ + "3dshapes/car.a3d");
  EXPECT_EQ(core::resolve_path(dir_ + "brains/driver.brn"), dir_ + "Brains/Driver.BRN");
  EXPECT_EQ(core::file_exists(dir_ + "3DShapes/Car.A3D"), -1);
  EXPECT_EQ(core::file_size(dir_ + "brains/driver.brn"), 5);
  EXPECT_EQ(get("3DSHAPES/CAR.a3d"), "lower");
  EXPECT_EQ(core::open_read(0, dir_ + "BRAINS/driver.Brn"), 1);
  core::close_slot(0);
  char buf[5] = {};
  EXPECT_EQ(core::read_block(dir_ + "3dShapes/CAR.A3D", 0, 5, buf), 0);
  EXPECT_EQ(std::string(buf, 5), "lower");
  // Backslashes are read as separators.
  EXPECT_EQ(core::file_exists(dir_ + "3dshapes\\car.a3d"), -1);
  // Missing stays missing.
  EXPECT_EQ(core::file_exists(dir_ + "3DShapes/Bus.A3D"), 0);
  // Each part that exists takes its spelling on disk; the missing last part keeps the spelling
  // asked for, which is the name a newly written file would get.
  EXPECT_EQ(core::resolve_path(dir_ + "3DShapes/Bus.A3D"), dir_ + "3dshapes/Bus.A3D");
  // An exact match wins over a case variant.
  put_exact("dup/Name.txt", "upper");
  // put would resolve this name to the existing Name.txt and overwrite it.
  put_exact("dup/name.txt", "lower");
  EXPECT_EQ(get("dup/name.txt"), "lower");
  EXPECT_EQ(get("dup/Name.txt"), "upper");
  EXPECT_EQ(get("DUP/NAME.TXT"), "upper");  // first in byte order: 'N' < 'n'
  // Writing into a folder of another case reuses the folder and an existing file.
  ASSERT_EQ(core::open_write(1, dir_ + "3DSHAPES/new.a3d"), 1);
  core::close_slot(1);
  EXPECT_TRUE(fs::exists(dir_ + "3dshapes/new.a3d"));
  EXPECT_TRUE(core::write_whole(dir_ + "3DShapes/CAR.a3d", "w", 1));
  EXPECT_EQ(get("3dshapes/car.a3d"), "w");
  EXPECT_FALSE(fs::exists(dir_ + "3dshapes/CAR.a3d"));
  // Relative paths resolve from the current folder.
  const fs::path old = fs::current_path();
  // The current folder belongs to the whole process and must be restored. Only EXPECT checks stand
  // in between, since a failing ASSERT would return before that.
  fs::current_path(dir_);
  EXPECT_EQ(core::resolve_path("3DSHAPES/car.A3D"), "3dshapes/car.a3d");
  // The result stays relative and keeps its leading "./"; only the case of the parts changes.
  EXPECT_EQ(core::resolve_path("./Brains/DRIVER.brn"), "./Brains/Driver.BRN");
  fs::current_path(old);
}

}  // namespace
