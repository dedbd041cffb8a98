// Network play end to end: several headless engines on 127.0.0.1, each in its own copy of the
// base folder, playing one project in real time. Every machine drives the element it owns 2 m
// along x and shares its own global; the others must see both.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../shell/program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kTarget = 1024000;  // 2 m, where each driven element stops
constexpr int32_t kNear = 5120;       // 1 cm: how close the copies must follow

std::string element_line(const std::string& name, const std::string& brain, int sync, int owner,
                         const std::string& x = "0", const std::string& y = "0") {
  std::vector<std::string> f(50, "0");
  f[0] = name;
  f[1] = "./cameras/default_.03d";
  f[2] = "./sounds/null_.wav";
  f[3] = brain;
  f[4] = x;
  f[5] = y;
  f[30] = f[31] = f[32] = "1";  // id, radius, starts on
  f[36] = "160/120/479/359/0/20&40/7";
  f[37] = "0/1";
  f[38] = "4096/2/50/0";
  f[40] = "";
  f[41] = f[42] = f[43] = "1000";
  f[46] = std::to_string(sync);
  f[47] = std::to_string(owner);
  std::string line;
  for (size_t i = 0; i < f.size(); ++i) line += (i ? "|" : "") + f[i];
  return line;
}

void write_crlf(const fs::path& path, const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of the base folder with the project: three cars owned by machines 1 to 3 and the
// "Machine" element, whose start x (in metres) is this machine's number and whose start y
// (in 1/100 m) the tick at which the cars start.
fs::path make_base(const fs::path& dir, int machine, int start_tick, int car3_sync = 3) {
  fs::copy(ZUVEL_TEST_BASE, dir, fs::copy_options::recursive);
  fs::create_directories(dir / "brains/net");
  write_crlf(dir / "brains/net/driver.brn",
             "; Drives this element 2 m along x when this machine owns it\n"
             "if machine_element(element) = machine_number()\n"
             "  if timer(element) > global(25)\n"
             "    if position_x(element) < " + std::to_string(kTarget) + "\n"
             "      position_x_add(element, 20480)\n"
             "    endif\n"
             "  endif\n"
             "endif\n");
  write_crlf(dir / "brains/net/machine.brn",
             "; The machine number from this element's start x; each machine shares global\n"
             "; 6 + its number; the host flag in global 20\n"
             "if machine_number() = 0\n"
             "  machine_number_set(position_x(element) / 512000)\n"
             "endif\n"
             "global_set(6 + machine_number(), 100 + machine_number())\n"
             "global_set(20, host())\n"
             "global_set(25, position_y(element) / 5120)\n");
  const std::string y = std::to_string(start_tick / 100) + "." +
                        std::to_string(start_tick % 100 / 10) + std::to_string(start_tick % 10);
  write_crlf(dir / "net.prj",
             ";Network test\n4\n" +
                 element_line("Car1", "./brains/net/driver.brn", 3, 1) + "\n" +
                 element_line("Car2", "./brains/net/driver.brn", 3, 2) + "\n" +
                 element_line("Car3", "./brains/net/driver.brn", car3_sync, 3) + "\n" +
                 element_line("Machine", "./brains/net/machine.brn", 0, 0,
                              std::to_string(machine), y) +
                 "\n||7(1),8(2),9(3)|\n");
  return dir;
}

// One engine process with its output in a file of its folder.
struct Engine {
  fs::path dir;
  pid_t pid = -1;
  int status = -1;

  void start(const fs::path& base, int ticks, const std::string& net_args) {
    dir = base;
    const std::string cmd = "exec '" ZUVEL_PROGRAM "' play '" + (dir / "net.prj").string() +
                            "' --base '" + dir.string() + "' --headless --verbose --ticks " +
                            std::to_string(ticks) + " --dump-states '" + (dir / "end.dump").string() +
                            "' " + net_args + " > '" + (dir / "out.txt").string() + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  std::string output() const {
    std::ifstream f(dir / "out.txt", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Waits until the output holds text (false after the time-out or when the engine ended).
  bool wait_for(const std::string& text, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (output().find(text) != std::string::npos) return true;
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid = -1;
        return output().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  int finish(int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid > 0) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid = -1;
      } else if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        pid = -1;
        status = -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return status;
  }
  ~Engine() { finish(5); }

  // The state dump: element states, then the globals.
  int32_t x(int element) const { return word(8 + element * 1024 + 3 * 4); }
  int32_t global(int g) const { return word(8 + 262144 + g * 4); }
  int32_t word(size_t at) const {
    std::ifstream f(dir / "end.dump", std::ios::binary);
    f.seekg(long(at));
    int32_t v = INT32_MIN;
    f.read(reinterpret_cast<char*>(&v), 4);
    return v;
  }
};

// Ports of this test process, apart from those of tests running beside it and below the
// ephemeral ports that joiners are given.
int port_base() { return 10000 + int(getpid() % 2000) * 10; }
std::string ports(int offset) {
  return "--net-port " + std::to_string(port_base() + offset) + " --net-lan-port " +
         std::to_string(port_base() + offset + 1);
}

TEST(NetworkPlay, TwoMachinesSeeEachOthersElementsAndGlobalsThroughLostMessages) {
  const fs::path dir = testing_support::scratch_folder("zuvel-net-two-");
  Engine host, joiner;
  // The host plays long enough to see the joiner's car arrive however late the joiner starts.
  host.start(make_base(dir / "host", 1, 30), 300, "--net-host pair " + ports(0));
  ASSERT_TRUE(host.wait_for("hosting the session pair")) << host.output();
  // Every third state message the joiner receives is lost.
  joiner.start(make_base(dir / "joiner", 2, 30), 170,
               "--net-join 127.0.0.1:" + std::to_string(port_base()) + " --net-drop 3");
  ASSERT_TRUE(joiner.wait_for("joined the session")) << joiner.output();
  EXPECT_EQ(joiner.finish(), 0) << joiner.output();
  EXPECT_EQ(host.finish(), 0) << host.output();

  EXPECT_NEAR(host.x(0), kTarget, 0);          // its own car
  EXPECT_NEAR(host.x(1), kTarget, kNear);      // the joiner's car, as received
  EXPECT_EQ(host.x(2), 0);                     // nobody drives car 3
  EXPECT_NEAR(joiner.x(0), kTarget, kNear);
  EXPECT_NEAR(joiner.x(1), kTarget, 0);
  EXPECT_EQ(host.global(8), 102) << "the joiner's global on the host";
  EXPECT_EQ(joiner.global(7), 101) << "the host's global on the joiner";
  EXPECT_EQ(host.global(20), -1);
  EXPECT_EQ(joiner.global(20), 0);
}

TEST(NetworkPlay, TheEarliestMemberHostsWhenTheHostQuitsAndReplicationGoesOn) {
  const fs::path dir = testing_support::scratch_folder("zuvel-net-three-");
  Engine a, b, c;
  a.start(make_base(dir / "a", 1, 30), 150, "--net-host trio " + ports(4));
  ASSERT_TRUE(a.wait_for("hosting the session trio")) << a.output();
  // b finds the session on the LAN, c joins by address; their cars start after a has quit.
  b.start(make_base(dir / "b", 2, 200), 420, "--net-lan " + ports(4));
  ASSERT_TRUE(b.wait_for("as member 1")) << b.output();
  c.start(make_base(dir / "c", 3, 200), 350, "--net-join 127.0.0.1:" + std::to_string(port_base() + 4));
  ASSERT_TRUE(c.wait_for("as member 2")) << c.output();
  EXPECT_EQ(a.finish(), 0) << a.output();
  EXPECT_EQ(c.finish(), 0) << c.output();
  EXPECT_EQ(b.finish(), 0) << b.output();

  EXPECT_NEAR(b.x(0), kTarget, kNear) << "a's car, at rest where a left it";
  EXPECT_NEAR(c.x(0), kTarget, kNear);
  EXPECT_NEAR(b.x(2), kTarget, kNear) << "c's car, driven after the host quit";
  EXPECT_NEAR(c.x(1), kTarget, kNear) << "b's car, driven after the host quit";
  EXPECT_EQ(b.global(9), 103);
  EXPECT_EQ(c.global(8), 102);
  EXPECT_EQ(b.global(20), -1) << "b joined first and hosts now";
  EXPECT_EQ(c.global(20), 0);
}

TEST(NetworkPlay, AJoinerWithAnotherProjectIsRefused) {
  const fs::path dir = testing_support::scratch_folder("zuvel-net-other-");
  Engine host, other;
  host.start(make_base(dir / "host", 1, 30), 90, "--net-host one " + ports(8));
  ASSERT_TRUE(host.wait_for("hosting the session one")) << host.output();
  // Car 3 synchronises only its velocity here.
  other.start(make_base(dir / "other", 2, 30, 1), 20,
              "--net-join 127.0.0.1:" + std::to_string(port_base() + 8));
  EXPECT_EQ(other.finish(), 0) << other.output();
  EXPECT_NE(other.output().find("The host plays a different project"), std::string::npos)
      << other.output();
  EXPECT_NE(other.output().find("Could not connect, launch anyway?"), std::string::npos);
  EXPECT_EQ(host.finish(), 0) << host.output();
}

}  // namespace
