// Network play end to end: several headless engines on 127.0.0.1, each in its own copy of the
// base folder, playing one project in real time. Every machine drives the element it owns 2 m
// along x and shares its own global; the others must see both.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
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
// "Machine" element, whose start x (in metres) is this machine's number and whose brain is
// `machine` after the lines every machine runs: the number set from the start x, global 6 + the
// number shared, the host flag in global 20. The cars start once global 25 is below their
// element's tick count. Brains refer to the cars as element#-3 to element#-1.
fs::path make_base(const fs::path& dir, int machine, const std::string& brain, int car3_sync = 3) {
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
             "var seen\nvar quiet\nvar done\n"
             "if machine_number() = 0\n"
             "  machine_number_set(position_x(element) / 512000)\n"
             "endif\n"
             "global_set(6 + machine_number(), 100 + machine_number())\n"
             "global_set(20, host())\n" + brain);
  write_crlf(dir / "net.prj",
             ";Network test\n4\n" +
                 element_line("Car1", "./brains/net/driver.brn", 3, 1) + "\n" +
                 element_line("Car2", "./brains/net/driver.brn", 3, 2) + "\n" +
                 element_line("Car3", "./brains/net/driver.brn", car3_sync, 3) + "\n" +
                 element_line("Machine", "./brains/net/machine.brn", 0, 0, std::to_string(machine)) +
                 "\n||7(1),8(2),9(3)|\n");
  return dir;
}

// Brain lines of machine n that end its play once machine `other` has been heard from and
// then stayed silent for 300 ticks, the transport's own time-out: it has left (a member sends
// at least every 90 ticks).
std::string leave_after(int n, int other) {
  return "if machine_number() = " + std::to_string(n) + "\n"
         "  quiet = quiet + 1\n"
         "  if machine_status(" + std::to_string(other) + ") > 0\n"
         "    seen = 1\n"
         "    quiet = 0\n"
         "  endif\n"
         "  if seen = 1\n"
         "    if quiet = 300\n"
         "      exit(-2)\n"
         "    endif\n"
         "  endif\n"
         "endif\n";
}

// Brain lines of machine n that end its play 100 ticks after all the conditions first hold,
// long enough for its next state message to reach the others.
std::string leave_when(int n, const std::vector<std::string>& conditions) {
  std::string ifs, endifs;
  for (const std::string& c : conditions) {
    ifs += "    if " + c + "\n";
    endifs += "    endif\n";
  }
  return "if machine_number() = " + std::to_string(n) + "\n"
         "  if done > 0\n"
         "    done = done + 1\n"
         "  endif\n"
         "  if done = 0\n" + ifs + "      done = 1\n" + endifs + "  endif\n"
         "  if done = 100\n"
         "    exit(-2)\n"
         "  endif\n"
         "endif\n";
}

// The condition that car k (0 to 2) is within 1 cm of where it stops.
std::string car_arrived(int k) {
  return "position_x(element#-" + std::to_string(3 - k) + ") > " + std::to_string(kTarget - kNear);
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
  // Waits until the output holds text (false after the time-out or when the engine ended). The
  // bounds only end a test gone wrong: the plays end on events their brains see.
  bool wait_for(const std::string& text, int seconds = 120) {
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
  int finish(int seconds = 180) {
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

// Ten ports of this test process, apart from those of tests running beside it (here or in
// another build) and below the ephemeral ports that joiners are given: the first block from
// one chosen by the process id whose ports are all free.
int port_base() {
  static const int base = [] {
    for (int k = 0; k < 2000; ++k) {
      const int first = 10000 + int((getpid() + k) % 2000) * 10;
      bool free = true;
      for (int p = first; free && p < first + 10; ++p) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(p));
        free = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) close(fd);
      }
      if (free) return first;
    }
    return 10000 + int(getpid() % 2000) * 10;
  }();
  return base;
}
std::string ports(int offset) {
  return "--net-port " + std::to_string(port_base() + offset) + " --net-lan-port " +
         std::to_string(port_base() + offset + 1);
}

// A safety bound on every play, 100 s; each ends on its own well before.
constexpr int kMaxTicks = 3000;

TEST(NetworkPlay, TwoMachinesSeeEachOthersElementsAndGlobalsThroughLostMessages) {
  const fs::path dir = testing_support::scratch_folder("zuvel-net-two-");
  Engine host, joiner;
  // The cars start at tick 30. The joiner leaves once it has both cars where they stop and the
  // host's global; the host plays on until the joiner has left.
  const std::string brain = "global_set(25, 30)\n" + leave_after(1, 2) +
                            leave_when(2, {car_arrived(0), car_arrived(1), "global(7) = 101"});
  host.start(make_base(dir / "host", 1, brain), kMaxTicks, "--net-host pair " + ports(0));
  ASSERT_TRUE(host.wait_for("hosting the session pair")) << host.output();
  // Every third state message the joiner receives is lost.
  joiner.start(make_base(dir / "joiner", 2, brain), kMaxTicks,
               "--net-join 127.0.0.1:" + std::to_string(port_base()) + " --net-drop 3");
  ASSERT_TRUE(joiner.wait_for("joined the session")) << joiner.output();
  EXPECT_EQ(joiner.finish(), 0) << joiner.output();
  EXPECT_EQ(host.finish(), 0) << host.output();
  EXPECT_NE(joiner.output().find("exit to end screen"), std::string::npos) << joiner.output();
  EXPECT_NE(host.output().find("exit to end screen"), std::string::npos) << host.output();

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
  // a's car starts at tick 30; a quits once b and c are heard from and its car stopped. b
  // shares its global only while it hosts, and the cars of b and c start once it does, after a
  // has quit. c leaves once it has both their cars where they stop; b plays on until it has.
  const std::string brain = "global_set(25, 30)\n"
                            "if machine_number() = 2\n"
                            "  if host() = 0\n"
                            "    global_set(8, 0)\n"
                            "  endif\n"
                            "endif\n"
                            "if machine_number() > 1\n"
                            "  global_set(25, 1000000)\n"
                            "  if global(8) = 102\n"
                            "    global_set(25, 0)\n"
                            "  endif\n"
                            "endif\n" +
                            leave_when(1, {"machine_status(2) > 0", "machine_status(3) > 0", car_arrived(0)}) +
                            leave_after(2, 3) + leave_when(3, {car_arrived(1), car_arrived(2)});
  a.start(make_base(dir / "a", 1, brain), kMaxTicks, "--net-host trio " + ports(4));
  ASSERT_TRUE(a.wait_for("hosting the session trio")) << a.output();
  // b finds the session on the LAN, c joins by address.
  b.start(make_base(dir / "b", 2, brain), kMaxTicks, "--net-lan " + ports(4));
  ASSERT_TRUE(b.wait_for("as member 1")) << b.output();
  c.start(make_base(dir / "c", 3, brain), kMaxTicks, "--net-join 127.0.0.1:" + std::to_string(port_base() + 4));
  ASSERT_TRUE(c.wait_for("as member 2")) << c.output();
  EXPECT_EQ(a.finish(), 0) << a.output();
  EXPECT_EQ(c.finish(), 0) << c.output();
  EXPECT_EQ(b.finish(), 0) << b.output();
  for (const Engine* e : {&a, &b, &c})
    EXPECT_NE(e->output().find("exit to end screen"), std::string::npos) << e->output();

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
  // A refused machine leaves nothing the host's brains could wait for: the host plays 8 s of
  // wall-clock time, ample for the other machine to start and be refused on a loaded machine.
  host.start(make_base(dir / "host", 1, "global_set(25, 30)\n"), 240, "--net-host one " + ports(8));
  ASSERT_TRUE(host.wait_for("hosting the session one")) << host.output();
  // Car 3 synchronises only its velocity here.
  other.start(make_base(dir / "other", 2, "global_set(25, 30)\n", 1), 20,
              "--net-join 127.0.0.1:" + std::to_string(port_base() + 8));
  EXPECT_EQ(other.finish(), 0) << other.output();
  EXPECT_NE(other.output().find("The host plays a different project"), std::string::npos)
      << other.output();
  EXPECT_NE(other.output().find("Could not connect, launch anyway?"), std::string::npos);
  EXPECT_EQ(host.finish(), 0) << host.output();
}

}  // namespace
