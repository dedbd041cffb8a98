// Compiled brains running: expression values and statement forms on both backends (native and
// the interpreter must agree with the expected values and with each other), with every brain's
// code checked by an independent disassembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "brain/functions.h"
#include "brain/watchdog.h"
#include "brain_fixture.h"
#include "code_check.h"

using namespace brain_test;

namespace {

// Stand-ins for handlers whose families are not built: known results for the call forms.
int32_t test_abs(const brain::CallRegs& r) { return r.eax < 0 ? int32_t(0u - uint32_t(r.eax)) : r.eax; }
// Adds as unsigned so that an overflow wraps instead of being undefined behaviour.
int32_t test_sum(const brain::CallRegs& r) { return int32_t(uint32_t(r.eax) + uint32_t(r.ebx)); }
int32_t test_tick(const brain::CallRegs&) { return brain::tick_counter(); }
// Clears bit 0 of state word 22, the on flag, and leaves the other bits alone. An argument that
// element_arg turns down with null changes nothing.
int32_t test_off(const brain::CallRegs& r) {
  if (uint32_t* s = brain::element_arg(r.eax)) s[22] &= ~1u;
  return 0;
}
// Returns one word of an element's state. The index must lie in 0 to 255; a bad index or element
// yields 0.
int32_t test_register(const brain::CallRegs& r) {
  const uint32_t* s = brain::element_arg(r.eax);
  return s && r.ebx >= 0 && r.ebx < 256 ? int32_t(s[r.ebx]) : 0;
}
// Hands EBX back untouched, so a script can observe what the code before the call left there.
int32_t test_ebx(const brain::CallRegs& r) { return r.ebx; }

// Swaps a function's handler for the lifetime of the object. The destructor puts the old one back,
// so the replacement does not leak into later tests.
class Stand {
 public:
  // The name must be in the table, since the lookup result is used unchecked as the stub index.
  Stand(const char* name, brain::Handler h) : stub_(brain::find_function(name)) {
    brain::codegen_init();
    old_ = brain::replace_stub_handler(stub_, h);
  }
  ~Stand() { brain::replace_stub_handler(stub_, old_); }

 private:
  int stub_;
  brain::Handler old_;
};

// One script with its expected results. text is borrowed, so the string must outlive the check;
// expect may name just some of the script's variables.
struct Case {
  const char* text;
  int passes;
  std::map<std::string, int32_t> expect;
};

// Runs the script on native, then on the interpreter, and checks the generated code after each
// run.
void check_both(const Case& c) {
  std::map<std::string, int32_t> got[2];
  for (int b = 0; b < 2; ++b) {
    got[b] = run(c.text, c.passes, b == 0 ? brain::Backend::native : brain::Backend::interp);
    const Decoded d = check_brain(0);
    EXPECT_EQ(d.problem, "") << c.text;
    for (const auto& [name, value] : c.expect)
      EXPECT_EQ(got[b][name], value) << (b == 0 ? "native: " : "interp: ") << c.text << " -> " << name;
  }
  // Compares the complete variable sets, so a difference in a variable that expect does not
  // mention still fails.
  EXPECT_EQ(got[0], got[1]) << c.text;
}

// Division binds tighter than multiplication: 2*3/2 is 2*(3/2) = 2*1 = 2, while [2*3]/2 is 3. In x
// = y = z the second = does not compare: x gets 2, the value of y.
TEST(BrainRuntime, ExpressionValues) {
  // Unit literals become scaled integers: 1.5mt is 768000, or 512000 per mt. 0.0015mt gives 512,
  // the value of 0.001mt, so the fourth decimal is dropped. In the mixed logic row 2 or 4 is 6, 3
  // and 6 is 2, and 1 xor 2 is 3.
  const Case cases[] = {
      {"var x\nx = 2*3/2", 1, {{"x", 2}}},
      {"var x\nx = [2*3]/2", 1, {{"x", 3}}},
      {"var x\nvar a = 10\nx = a--5", 1, {{"x", 15}}},
      {"var x\nvar a = 10\nx = a-5+3", 1, {{"x", 8}}},  // a-b first: (10-5)+3
      {"var x\nvar a = 10\nx = a+5-3", 1, {{"x", 12}}},  // and before any +: 10+(5-3)
      {"var x\nvar y = 4\nx = 3 - -[y]", 1, {{"x", 7}}},
      {"var x\nvar y = 4\nx = -y", 1, {{"x", -4}}},
      {"var x\nvar y = 4\nx = -[y + 1]", 1, {{"x", -5}}},
      {"var x\nvar y = 4\nx = -[y]", 1, {{"x", -4}}},
      {"var x\nvar y = 4\nx = 2 * -[y + 1] + 1", 1, {{"x", -9}}},
      {"var x\nvar y = 4\nx = [-[y]]", 1, {{"x", -4}}},
      {"var x = 1\nvar y = 2\nvar z = 3\nx = y = z", 1, {{"x", 2}}},
      {"var x\nx = 2 + [3 * 4]", 1, {{"x", 14}}},
      {"var x\nx = 1.5mt\nvar d\nd = 90dg\nvar v\nv = 1ms\nvar s\ns = 1rm\nvar n\nn = -1.5mt", 1,
       {{"x", 768000}, {"d", 46080}, {"v", 17067}, {"s", 102}, {"n", -768000}}},
      {"var x\nx = 0.0015mt\nvar y\ny = -2147483648\nvar z\nz = 2147483647 + 1", 1,
       {{"x", 512}, {"y", INT32_MIN}, {"z", INT32_MIN}}},
      {"var a = 6\nvar b = 3\nvar o\no = a or -b\nvar n\nn = a and -b\nvar x\nx = a xor -b", 1,
       {{"o", 6 | -3}, {"n", 6 & -3}, {"x", 6 ^ -3}}},
      {"var a = 6\nvar b = 3\nvar o\no = a or 1\nvar n\nn = a and 3\nvar x\nx = [a xor b] xor 1", 1,
       {{"o", 7}, {"n", 2}, {"x", 4}}},
      // or before and before xor, after all arithmetic and comparisons.
      {"var x\nx = 1 xor 3 and 2 or 4", 1, {{"x", 1 ^ (3 & (2 | 4))}}},
      {"var x\nvar a = 5\nx = a > 1 and a < 9", 1, {{"x", 1}}},
  };
  for (const Case& c : cases) check_both(c);
  // Element references are addresses of states around the current one.
  const int32_t e0 = int32_t(arena::element_value(0));
  // An element#n step is 1024 bytes, so element#2 adds 2048, whereas element - 1 is plain
  // arithmetic and subtracts a single byte.
  check_both({"var e\ne = element#2\nvar f\nf = element#-1 + 0\nvar g\ng = element - 1", 1,
              {{"e", e0 + 2048}, {"f", e0 - 1024}, {"g", e0 - 1}}});
}

TEST(BrainRuntime, Comparisons) {
  // Every ordering against constants, variables, negated variables and negated temporaries.
  const int pairs[][2] = {{3, 5}, {5, 3}, {4, 4}, {-4, 4}, {4, -4}, {INT32_MIN, 0}};
  for (const auto& p : pairs) {
    const int a = p[0], b = p[1];
    const std::string head = "var a = " + std::to_string(a) + "\nvar b = " + std::to_string(b) +
                             "\nvar r1\nvar r2\nvar r3\nvar r4\nvar r5\nvar r6\n";
    for (const char* rhs : {"b", "-b", "-[b]", "[b]"}) {
      const std::string r = rhs;
      // Negated in 64 bits and then narrowed, so the expected value is computed without signed
      // overflow.
      const int64_t v = r[0] == '-' ? -int64_t(b) : b;
      const int32_t rv = int32_t(v);
      Case c{nullptr, 1, {}};
      // Equality is tested through an if, because = inside an assignment does not compare. r1
      // keeps its initial 0 when the condition is false.
      const std::string text = head + "if a = " + r + "\nr1 = 1\nendif\nr2 = a <> " + r + "\nr3 = a < " + r +
                               "\nr4 = a > " + r + "\nr5 = a <= " + r + "\nr6 = a >= " + r;
      // The case only points into text, which lives until the end of this iteration and so covers
      // the check below.
      c.text = text.c_str();
      c.expect = {{"r1", a == rv}, {"r2", a != rv}, {"r3", a < rv},
                  {"r4", a > rv},  {"r5", a <= rv}, {"r6", a >= rv}};
      // a < -b is computed as -a > b: the one pair where -a wraps is not comparable that way.
      if (a == INT32_MIN && r[0] == '-') continue;
      // For a = INT32_MIN the plain forms "b" and "[b]" still get here; just the two negated ones
      // are skipped.
      check_both(c);
    }
  }
  // Digraph spellings.
  check_both({"var a = 2\nvar r\nvar s\nvar t\nr = a <= 2\ns = a >= 3\nt = a >< 2", 1,
              {{"r", 1}, {"s", 0}, {"t", 0}}});
}

// Division must yield a value where the x86 instruction would fault: a zero divisor gives
// 2147483647, and INT32_MIN / -1 gives INT32_MIN. Other quotients truncate toward zero, so -7 / 2
// is -3.
TEST(BrainRuntime, Division) {
  check_both({"var x\nvar y\nvar z\nvar w\nvar q\nvar m = -2147483648\nvar n = -1\nvar zero\n"
              "x = 7 / 0\ny = m / n\nz = -7 / 2\nw = 7 / zero\nq = m / -1",
              1,
              {{"x", 2147483647}, {"y", INT32_MIN}, {"z", -3}, {"w", 2147483647}, {"q", INT32_MIN}}});
  // The same overflow with the divisor built at run time, from a negated variable and from a
  // bracketed temporary.
  check_both({"var x\nvar d = 1\nvar m = -2147483648\nx = m / -d\nvar y\ny = [m] / [0 - 1]\nvar z\n"
              "z = 100 / -[d + 1]",
              1, {{"x", INT32_MIN}, {"y", INT32_MIN}, {"z", -50}}});
}

// A minus that was lost or applied twice would change the sign of the call's result: 5 + -abs(4)
// must be 1, not 9.
TEST(BrainRuntime, UnaryMinusAppliesOnceToCalls) {
  Stand abs_("abs", &test_abs);
  Stand sum_("sum", &test_sum);
  check_both({"var x\nvar y = 4\nx = 5 + -abs(y)", 1, {{"x", 1}}});
  check_both({"var x\nvar y = 4\nx = -abs(y)", 1, {{"x", -4}}});
  check_both({"var x\nvar y = 4\nx = 3 - -abs(y)", 1, {{"x", 7}}});
  check_both({"var x\nvar y = 4\nx = sum(-abs(y), 1)", 1, {{"x", -3}}});
  // abs(-4) is 4 and -abs(-5) is -5, giving -20; the first result has to survive the second call.
  check_both({"var x\nvar y = 4\nx = abs(-y) * -abs(-y - 1)", 1, {{"x", -20}}});
  check_both({"var x\nvar y = 4\nx = sum(-[y + 1], -y)", 1, {{"x", -9}}});
  // The first argument, 8, must be kept while the nested abs(-5) runs: 8 + 5 + 1 = 14.
  check_both({"var x\nvar y = 4\nx = sum(y * 2, abs(y - 9)) + 1", 1, {{"x", 14}}});
}

TEST(BrainRuntime, IfElseAndGotos) {
  // The first else belongs to the inner if. With a = 2 the outer branch sets x to 1, a > 5 fails,
  // and x ends as 3.
  check_both({"var x\nvar a = 2\nif a > 1\nx = 1\nif a > 5\nx = 2\nelse\nx = 3\nendif\nelse\nx = 4\n"
              "endif",
              1, {{"x", 3}}});
  check_both({"var x\nvar a\nif a\nx = 1\nelse\nx = 4\nend if", 1, {{"x", 4}}});
  // The goto leaves an open if block to jump backwards; ten rounds of adding 2 give 20.
  check_both({"var x\nvar n\nloop:\nx = x + 2\nn = n + 1\nif n < 10\ngoto loop\nendif", 1,
              {{"x", 20}, {"n", 10}}});
  check_both({"var x\nx = 1\ngoto out\nx = 2\nout:\nx = x + 10", 1, {{"x", 11}}});
  // A goto to a label that does not exist must not fall through to the next line, or x would be 2.
  check_both({"var x\nx = 1\ngoto nowhere\nx = 2", 1, {{"x", 1}}});
  // Jumps into the body of an if without evaluating its condition: x = 100 is skipped, and 0 + 5
  // gives 5.
  check_both({"var x\nif x = 0\ngoto inside\nendif\nx = 100\nif x = 1\ninside:\nx = x + 5\nendif",
              1, {{"x", 5}}});
  // Variables keep their values from pass to pass.
  check_both({"var x\nx = x + 3", 5, {{"x", 15}}});
  check_both({"var x = 7\nvar y\nif -x < 0\ny = 1\nendif", 1, {{"y", 1}}});
}

TEST(BrainRuntime, HandlersSeeTheirArgumentsAndTheElement) {
  Stand reg("register", &test_register);
  Stand ebx("random_element", &test_ebx);  // reads EBX, which its one-argument call leaves as is
  // Expects c, the second variable declared, in state word 254, so this depends on how variables
  // are laid out in the state.
  check_both({"var x\nvar c\nc = 77\nx = register(element, 254)", 1, {{"x", 77}}});
  check_both({"var x\nx = register(element#1, 1)", 1, {{"x", 0}}});
  // The 9 is the value of a, still in EBX from a < 3. The interpreter has to reproduce this
  // leftover as well, not just the values of expressions.
  check_both({"var x\nvar a = 9\nvar b\nb = a < 3\nx = random_element(element)", 1, {{"x", 9}}});
}

TEST(BrainRuntime, ExecutorPasses) {
  Stand tick("engine_get", &test_tick);
  Stand off("off", &test_off);
  // The tick counter starts at 0 after compiling and advances once per pass.
  {
    // n counts the passes, so each of the four passes stores its tick in a variable of its own.
    const std::string p = write_brain("var t0\nvar t1\nvar t2\nvar t3\nvar n\n"
                                      "if n = 0\nt0 = engine_get()\nendif\nif n = 1\n"
                                      "t1 = engine_get()\nendif\nif n = 2\nt2 = engine_get()\nendif\n"
                                      "if n = 3\nt3 = engine_get()\nendif\nn = n + 1",
                                      "ticks.brn");
    for (const char* b : {"native", "interp"}) {
      // Compiling again for each backend restarts the variables and the tick counter, so both
      // loops expect the same numbers.
      compile_project({p});
      brain::select_backend(b);
      for (int i = 0; i < 4; ++i) brain::run_brains();
      brain::select_backend("");
      const auto v = variables(p);
      EXPECT_EQ(v.at("t0"), 0);
      EXPECT_EQ(v.at("t3"), 3);
      // The fourth pass read 3 and the counter now stands at 4, so it advances after the brains of
      // a pass have run.
      EXPECT_EQ(brain::tick_counter(), 4);
      EXPECT_EQ(arena::state_of(0)[43], 4u);  // run counter
    }
  }
  // Element 0 switches 1 and 2 off; element 1 does not run in that pass, element 2 switched
  // element 0 off, but element 0 had already run.
  {
    const std::string a = write_brain("var n\nn = n + 1\noff(element#1)", "a.brn");
    const std::string b = write_brain("var n\nn = n + 1", "b.brn");
    const std::string c = write_brain("var n\nn = n + 1\noff(element#-2)", "c.brn");
    // The files go to elements 0, 1 and 2 in this order, which the relative references element#1
    // and element#-2 rely on.
    compile_project({a, b, c});
    brain::run_brains();
    EXPECT_EQ(variables(a, 0).at("n"), 1);
    EXPECT_EQ(variables(b, 1).at("n"), 0);
    EXPECT_EQ(arena::state_of(1)[43], 0u);
    EXPECT_EQ(variables(c, 2).at("n"), 1);
    // In the second pass only element 2 still runs, which takes its n to 2.
    brain::run_brains();
    EXPECT_EQ(variables(a, 0).at("n"), 1);  // off now: skipped, its run counter stops
    EXPECT_EQ(arena::state_of(0)[43], 1u);
    EXPECT_EQ(variables(c, 2).at("n"), 2);
  }
  // Disabled by the network (bit 1): skipped. The child-rotation flag (bit 3) is cleared.
  {
    const std::string a = write_brain("var n\nn = n + 1", "d.brn");
    compile_project({a});
    // ORs the bits in so that the on flag stays set; the skip can then only come from bit 1. Bit 3
    // must be cleared even though the brain does not run.
    arena::state_of(0)[22] |= 2u | 8u;
    brain::run_brains();
    EXPECT_EQ(variables(a).at("n"), 0);
    EXPECT_EQ(arena::state_of(0)[22] & 8u, 0u);
  }
  // A brain that failed to compile does nothing, but its element counts as running.
  {
    // nn is not declared, which is what makes the compilation fail.
    const std::string a = write_brain("var n\nn = nn + 1", "e.brn");
    compile_project({a});
    for (int i = 0; i < 3; ++i) brain::run_brains();
    EXPECT_EQ(arena::state_of(0)[43], 3u);
  }
}

TEST(BrainRuntime, ExecuteRunsAnotherBrainWithABoundedNesting) {
  // 12345 is not an element's address. The final n = n + 1 shows that the caller carries on after
  // each of the three calls.
  const std::string caller = write_brain("var n\nexecute(element#1)\nexecute(element#2)\n"
                                         "execute(12345)\nn = n + 1",
                                         "caller.brn");
  const std::string callee = write_brain("var n\nn = n + 10", "callee.brn");
  const std::string self = write_brain("var n\nn = n + 1\nexecute(element)", "self.brn");
  const std::string twice = write_brain("var n\nn = n + 1\nexecute(element)\nexecute(element)",
                                        "twice.brn");
  for (const char* b : {"native", "interp"}) {
    brain::select_backend(b);
    compile_project({caller, callee, "-"});
    // With its on flag cleared, element 1 gets no turn of its own, so n = 10 comes from the
    // execute call alone; a run of its own would make it 20.
    arena::state_of(1)[22] &= ~1u;  // execute does not look at the on flag
    brain::run_brains();
    EXPECT_EQ(variables(caller, 0).at("n"), 1);
    EXPECT_EQ(variables(callee, 1).at("n"), 10);

    const int reports = brain::executor_report_count();
    compile_project({self});
    brain::run_brains();
    // The executor's own run plus kExecuteDepth nested ones; the call that would go deeper is
    // refused and adds one report.
    EXPECT_EQ(variables(self).at("n"), brain::kExecuteDepth + 1) << b;
    EXPECT_EQ(brain::executor_report_count(), reports + 1);

    // Each run starts two more, so a depth limit alone would let the count roughly double per
    // level. The budget caps the total instead.
    compile_project({twice});
    brain::run_brains();
    EXPECT_LE(variables(twice).at("n"), brain::kExecuteBudget + 1) << b;
    // The lower bound makes sure that the budget is largely used and the runs are not cut off
    // early.
    EXPECT_GE(variables(twice).at("n"), brain::kExecuteBudget / 2) << b;
  }
  brain::select_backend("");
}

// A brain entry in state word 21 that is not the start of a compiled brain must be skipped by both
// backends, without running code or stopping the pass.
TEST(BrainRuntime, TamperedBrainEntriesAreNotCalled) {
  const std::string a = write_brain("var n\nn = n + 1", "t.brn");
  compile_project({a});
  uint32_t* s = arena::state_of(0);
  // The list is built once, before the loop overwrites word 21, so s[21] + 1 refers to the real
  // entry, one byte past its start.
  for (uint32_t entry : {s[21] + 1, 0u, 0x12345678u, brain::stub_address(0)}) {
    s[21] = entry;
    brain::run_brains();
    brain::select_backend("interp");
    brain::run_brains();
    brain::select_backend("");
  }
  EXPECT_EQ(variables(a).at("n"), 0);
  // Four entries with two runs each: the element still counts as running although its brain was
  // never entered.
  EXPECT_EQ(s[43], 8u);
}

// A brain that never ends, or that runs itself without end through execute while its time goes
// in a handler, is stopped once its pass passes the bound: its element is switched off, the user
// is told once, and the other brains run on in the same and the following passes.
TEST(BrainWatchdog, EndlessBrainsAreStoppedAndTheRestGoesOn) {
  static std::vector<std::string> told;
  brain::set_executor_reporter([](std::string_view t) { told.emplace_back(t); });
  brain::watchdog::set_bound_ms(100);
  const Stand slow("flash", [](const brain::CallRegs&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  });
  const std::string counter = write_brain("var n\nn = n + 1", "counter.brn");
  const std::string runaways[] = {
      write_brain("var n\ntop:\nn = n + 1\ngoto top", "loop.brn"),
      write_brain("var n\nn = n + 1\nexecute(element)\nexecute(element)\nflash(3)", "chain.brn"),
  };
  for (const char* b : {"native", "interp"}) {
    for (const std::string& runaway : runaways) {
      told.clear();
      brain::select_backend(b);
      compile_project({counter, runaway, counter}, {"First", "Runaway", "Last"});
      const auto start = std::chrono::steady_clock::now();
      for (int pass = 0; pass < 3; ++pass) brain::run_brains();
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_LT(took, std::chrono::seconds(3)) << b << " " << runaway;
      EXPECT_EQ(arena::state_of(1)[22] & 1u, 0u) << b << " " << runaway;
      EXPECT_GT(variables(runaway, 1).at("n"), 0);
      EXPECT_EQ(variables(counter, 0).at("n"), 3);
      EXPECT_EQ(variables(counter, 2).at("n"), 3);
      EXPECT_EQ(std::count(told.begin(), told.end(),
                           "The brain of element 1 'Runaway' ran too long and was stopped"),
                1)
          << b << " " << runaway;
      EXPECT_LE(told.size(), 2u);  // and at most the nesting limit's report, once
    }
  }
  // A brain stopped deep inside execute leaves nothing behind: brains run as before.
  brain::select_backend("native");
  EXPECT_EQ(run("var n\nn = n + 1\nexecute(element#1)", 2, brain::Backend::native).at("n"), 2);
  brain::select_backend("");
  brain::watchdog::set_bound_ms(0);
  brain::set_executor_reporter(nullptr);
}

// Waiting for the user is not brain time: a wait inside a handler longer than the bound does not
// stop the brain.
TEST(BrainWatchdog, WaitsDoNotCount) {
  static std::vector<std::string> told;
  told.clear();
  brain::set_executor_reporter([](std::string_view t) { told.emplace_back(t); });
  brain::watchdog::set_bound_ms(50);
  const Stand waiting("flash", [](const brain::CallRegs&) {
    const brain::watchdog::Suspend user;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return 0;
  });
  for (const brain::Backend b : {brain::Backend::native, brain::Backend::interp})
    EXPECT_EQ(run("var n\nflash(1)\nn = n + 1", 1, b).at("n"), 1);
  EXPECT_TRUE(told.empty());
  brain::watchdog::set_bound_ms(0);
  brain::set_executor_reporter(nullptr);
}

}  // namespace
