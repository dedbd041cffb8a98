// `zuvel brain check|dump|run|functions` as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "brain/functions.h"
#include "tests/brain/brain_fixture.h"

namespace {

// The code stays -1 unless the program exits normally, which keeps a crash apart from the exit
// codes the tests expect.
struct Result {
  int code = -1;
  std::string out, err;
};

// Runs the program through the shell and collects both streams separately. The pipe carries only
// standard output, so standard error goes to a scratch file. Arguments are pasted in unquoted, so
// the shell splits them at spaces, and options placed first in `args` come before the command
// word.
Result zuvel(const std::string& args) {
  const std::string err = testing_support::scratch_folder("zuvel-brain-commands-") / "stderr.txt";
  const std::string cmd = std::string(ZUVEL_PROGRAM) + " --headless " + args + " 2>" + err;
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // Closing the pipe waits for the program to end, so the error file is read only after this, when
  // it is complete.
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  core::read_whole(err, r.err);
  return r;
}

// On the terminal a brain's messages name its file and line, with the line as written below.
TEST(BrainCommands, Check) {
  const std::string ok = brain_test::write_brain("var x\nuserint k = 2\nx = 1\nstart:\ngoto nowhere", "ok.brn");
  Result r = zuvel("brain check " + ok);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "ok: 2 statements, 2 variables\n");
  EXPECT_EQ(r.err, ok + ":5: Label 'nowhere' is never defined: the goto jumps to the end of the brain\n"
                   "    goto nowhere\n");
  const struct {
    const char* text;
    const char* err;  // after the path
  } bad[] = {
      {"var x\n\n\n\nX = Spedd + 1 ; move", ":5: Unknown symbol 'spedd'!\n    X = Spedd + 1 ; move\n"},
      {"var x\nif x = 1\n  x = 2\n  if x = 2\n    x = 3\n  endif\n",
       ":2: If...endif nesting error! (this if is never closed)\n    if x = 1\n"},
      {"var x\nif x = 1\nelse\n  x = 2\n", ":2: If...endif nesting error! (this if is never closed)\n    if x = 1\n"},
      {"var x\nendif\n", ":2: If...endif nesting error!\n    endif\n"},
      {"positon_x_add(element, 5)\n",
       ":1: Unknown function/instruction 'positon_x_add'!\n    positon_x_add(element, 5)\n"},
  };
  for (const auto& c : bad) {
    const std::string path = brain_test::write_brain(c.text, "bad.brn");
    r = zuvel("brain check " + path);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_EQ(r.out, "") << c.text;
    // The whole error text is compared, so a second message after the first error would fail the
    // case too.
    EXPECT_EQ(r.err, path + c.err) << c.text;
  }
  // A file that cannot be found has no line to name: the message gives the full path, then the
  // bare file name in brackets.
  r = zuvel("brain check " + ok + ".missing");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ok + ".missing: Brain not found (ok.brn.missing)!\n");
}

// Brains saved by a Linux editor (lone LF line ends) compile line by line, as written.
TEST(BrainCommands, LinuxLineEnds) {
  // The first call only yields a path. The raw write then replaces the content, so the lone line
  // feeds reach the compiler exactly as given.
  auto lf_brain = [](const std::string& text, const std::string& name) {
    const std::string path = brain_test::write_brain("", name);
    core::write_whole(path, text.data(), text.size());
    return path;
  };
  const std::string good = "; counts and moves\nvar n\nn = n + 2\nif n > 3\nposition_x_add(element, n)\nendif\n";
  const std::string lf = lf_brain(good, "good_lf.brn");
  const std::string crlf = brain_test::write_brain(good, "good_crlf.brn");
  Result a = zuvel("brain dump " + lf), b = zuvel("brain dump " + crlf);
  EXPECT_EQ(a.code, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_GT(a.out.size(), 20u);  // more than the lone return of a brain that is all comment
  // Variables keep their values between passes: n goes 0, 2, 4, 6, so three passes print 6.
  a = zuvel("brain run " + lf + " --passes 3");
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, "n=6\n");

  // A misspelled function is found on its own line; the compiler stops at the first error, so
  // the missing endif is reported once the call is right.
  const struct {
    const char* text;
    const char* err;
  } bad[] = {
      {"; moves\nvar n\nif n = 0\nposition_x_ad(element, 5)\n",
       ":4: Unknown function/instruction 'position_x_ad'!\n    position_x_ad(element, 5)\n"},
      {"; moves\nvar n\nif n = 0\nposition_x_add(element, 5)\n",
       ":3: If...endif nesting error! (this if is never closed)\n    if n = 0\n"},
  };
  for (const auto& c : bad) {
    const std::string path = lf_brain(c.text, "bad_lf.brn");
    const Result r = zuvel("brain check " + path);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_EQ(r.err, path + c.err) << c.text;
  }
}

TEST(BrainCommands, DumpAndRun) {
  const std::string b = brain_test::write_brain("var x\nx = 5", "five.brn");
  Result r = zuvel("brain dump " + b);
  EXPECT_EQ(r.code, 0);
  // Compared byte for byte, so a change in the code generated for `x = 5` must be matched here.
  EXPECT_EQ(r.out, "B8 05 00 00 00 3E 89 87 FC 03 00 00 C3\n");
  // Initial values apply once, not on each pass: n runs 2, 3, 4, 5 over three passes. Dividing by
  // zero yields the largest 32-bit integer, 2147483647, rather than stopping the brain, and k is
  // never assigned, so it stays -5.
  const std::string counter = brain_test::write_brain(
      "var n = 2\nvar m = 1.5mt ; initial values as declared\nuserint k = -5\nn = n + 1\nm = m / 0",
      "count.brn");
  // The empty entry runs the default backend, and all three runs must print the same values.
  for (const char* backend : {"", "--brain-backend native ", "--brain-backend interp "}) {
    r = zuvel(std::string(backend) + "brain run " + counter + " --passes 3");
    EXPECT_EQ(r.code, 0) << backend;
    EXPECT_EQ(r.out, "n=5\nm=2147483647\nk=-5\n") << backend;
  }
  // Without `--passes` the brain runs once, so n ends at 3.
  r = zuvel("brain run " + counter);
  EXPECT_EQ(r.out, "n=3\nm=2147483647\nk=-5\n");
  // An element parameter shows as the element's index, as it is written; any other value as is.
  r = zuvel("brain run " + brain_test::write_brain("userele target = 0\nuserele other = 0\nother = 7", "ele.brn"));
  EXPECT_EQ(r.out, "target=0\nother=7\n");
  const std::string bad = brain_test::write_brain("if 1", "open.brn");
  r = zuvel("brain dump " + bad);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, bad + ":1: If...endif nesting error! (this if is never closed)\n    if 1\n");
  r = zuvel("brain run " + bad);
  EXPECT_EQ(r.code, 1);
}

TEST(BrainCommands, Functions) {
  Result r = zuvel("brain functions");
  EXPECT_EQ(r.code, 0);
  int lines = 0;
  for (char c : r.out) lines += c == '\n';
  // An exact count of listed lines, so adding or removing a built-in function means changing it.
  EXPECT_EQ(lines, 340);
  EXPECT_NE(r.out.find("distance_xz(e, t)"), std::string::npos);
  // One function, looked up without case, with its aliases and an example that compiles.
  r = zuvel("brain functions Score");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("score(e)\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("also: credits"), std::string::npos) << r.out;
  const size_t ex = r.out.find("example:\n");
  ASSERT_NE(ex, std::string::npos);
  std::string example;
  // Starts after the 9 characters of the heading and strips a two-character indent from each line:
  // "  x = 1" becomes "x = 1". It reads to the end of the output, so the example must be the last
  // section.
  for (size_t at = ex + 9; at < r.out.size();) {
    const size_t nl = r.out.find('\n', at);
    example += r.out.substr(at + 2, nl - at - 2) + "\n";
    at = nl + 1;
  }
  EXPECT_EQ(zuvel("brain check " + brain_test::write_brain(example, "example.brn")).code, 0) << example;
  r = zuvel("brain functions positon_x_add");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no built-in function 'positon_x_add'"), std::string::npos) << r.err;
  r = zuvel("brain functions --pending");
  EXPECT_EQ(r.code, 0);
  // Only rows whose handler is the placeholder, each marked so.
  int pending = 0;
  for (int i = 0; i < brain::kFunctionCount; ++i) pending += !brain::function(i).built;
  // Adds each file instruction whose handler is not built. Instructions sharing one handler count
  // separately, as each has its own row in the listing.
  for (int h = 0; h < int(brain::FileHandler::count); ++h)
    for (int i = 0; i < brain::kFileInstructionCount; ++i)
      pending += brain::file_instruction(i).handler == brain::FileHandler(h) &&
                 !brain::file_handler(brain::FileHandler(h)).built;
  lines = 0;
  size_t at = 0;
  // Each line must carry the mark and the number of lines must equal the count from the tables, so
  // neither a built function nor a left-out one goes unnoticed.
  for (size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, ++lines)
    EXPECT_NE(r.out.substr(at, nl - at).find(" (pending)"), std::string::npos) << r.out.substr(at, nl - at);
  EXPECT_EQ(lines, pending);
  EXPECT_EQ(r.out.find("execute("), std::string::npos);
}

}  // namespace
