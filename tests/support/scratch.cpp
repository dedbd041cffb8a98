// Scratch folders: one per test and prefix, removed at the end of the program unless the test
// failed.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

struct Folders {
  const pid_t owner = ::getpid();
  std::map<std::string, fs::path> by_prefix;  // the running test's folders
  const ::testing::TestInfo* test = nullptr;
  int64_t test_start = 0;  // tells a repeated run of the same test apart
  int tests = 0;           // tests that asked for a folder so far
  std::vector<std::pair<fs::path, const ::testing::TestInfo*>> made;

  ~Folders() {
    if (::getpid() != owner) return;  // a death test's child leaves the parent's folders alone
    if (const char* keep = std::getenv("ZUVEL_KEEP_SCRATCH"); keep && *keep == '1') return;
    for (const auto& [dir, test] : made) {
      if (test && test->result()->Failed()) continue;
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }
};

Folders& folders() {
  static Folders f;
  return f;
}

std::string lower_case(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The user base folder of the engine lies under XDG_DATA_HOME, and the stand-alone runtime and
// the display libraries keep their caches under XDG_CACHE_HOME: every test, and every program a
// test starts, gets both of its own below the temporary folder, so that no test reads or writes
// the real home and no two tests share one. Set when the program starts (for what runs before
// the first test) and again at the start of each test; removed when the test passed.
class OwnDataHome : public ::testing::EmptyTestEventListener {
 public:
  OwnDataHome() { use(folder("all")); }
  void OnTestStart(const ::testing::TestInfo&) override { use(folder(std::to_string(++tests_))); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const char* keep = std::getenv("ZUVEL_KEEP_SCRATCH");
    std::error_code ec;
    if (!test.result()->Failed() && !(keep && *keep == '1')) fs::remove_all(current_, ec);
    use(folder("all"));
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    std::error_code ec;
    if (::getpid() == owner_) fs::remove_all(folder("all"), ec);
  }

 private:
  fs::path folder(const std::string& which) const {
    return fs::temp_directory_path() / ("zuvel-home-" + std::to_string(::getpid()) + "-" + which);
  }
  void use(const fs::path& dir) {
    current_ = dir;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
  const pid_t owner_ = ::getpid();
  int tests_ = 0;
  fs::path current_;
};

const bool g_own_data_home = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnDataHome);
  return true;
}();

}  // namespace

fs::path scratch_folder(const char* prefix) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  Folders& f = folders();
  const int64_t start = test ? test->result()->start_timestamp() : 0;
  if (test != f.test || start != f.test_start || f.tests == 0) {
    f.by_prefix.clear();
    f.test = test;
    f.test_start = start;
    ++f.tests;
  }
  if (auto it = f.by_prefix.find(prefix); it != f.by_prefix.end()) return it->second;
  // Short names: some tests measure lines that hold the paths.
  const fs::path dir = fs::temp_directory_path() /
                       lower_case(prefix + std::to_string(::getpid()) + "-" + std::to_string(f.tests));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) ADD_FAILURE() << "cannot make the scratch folder " << dir << ": " << ec.message();
  f.by_prefix.emplace(prefix, dir);
  f.made.emplace_back(dir, test);
  return dir;
}

fs::path scratch_base(const char* prefix) {
  const fs::path dir = scratch_folder(prefix);
  std::error_code ec;
  if (!fs::is_empty(dir, ec)) return dir;
  const fs::path pristine = ZUVEL_TEST_BASE;
  for (auto it = fs::recursive_directory_iterator(pristine, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(pristine);
    if (it->is_directory() && rel == "data") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string stem = it->path().stem().string();
    if (!it->is_regular_file() || stem.empty() || stem.back() != '_') continue;
    fs::create_directories(dir / rel.parent_path(), ec);
    fs::copy_file(it->path(), dir / rel, ec);
    if (ec) ADD_FAILURE() << "cannot copy " << it->path() << ": " << ec.message();
  }
  // data/ is the pristine one (tests set the data folder there): read through the link, never
  // written, as no write follows a link out of the base folder.
  fs::create_directory_symlink(pristine / "data", dir / "data", ec);
  return dir;
}

}  // namespace testing_support
