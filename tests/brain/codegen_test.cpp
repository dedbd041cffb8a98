// The template table, the stubs, the adapter and the entry trampoline, decoded by capstone.
#include <capstone/capstone.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "brain/codegen_x64.h"
#include "brain/functions.h"
#include "brain/watchdog.h"
#include "core/arena.h"
#include "core/strings.h"

namespace {

// Disassembles the bytes as 64-bit code placed at the given address, so relative jumps print
// absolute targets that can be compared with computed addresses. Capstone stops at the first bytes
// it cannot decode; the sizes then add up to less than the input and a marker entry ends the list.
std::vector<std::string> decode(const uint8_t* code, size_t size, uint64_t address) {
  csh h;
  EXPECT_EQ(cs_open(CS_ARCH_X86, CS_MODE_64, &h), CS_ERR_OK);
  cs_insn* insn = nullptr;
  const size_t n = cs_disasm(h, code, size, address, 0, &insn);
  std::vector<std::string> out;
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    // Without operands there is no trailing space, so such an instruction compares equal to a bare
    // "cdq" or "ret".
    out.push_back(std::string(insn[i].mnemonic) + (insn[i].op_str[0] ? " " : "") + insn[i].op_str);
    used += insn[i].size;
  }
  if (used != size) out.push_back("<undecoded>");
  cs_free(insn, n);
  cs_close(&h);
  return out;
}

// Emits one template into a scratch area of brain memory and returns its bytes.
struct Scratch {
  Scratch() {
    core::strings_init();
    brain::codegen_init();
    // Has to precede the first emit; the destructor turns the memory back to executable.
    brain::brain_memory_writable();
    base = arena::address32(arena::block(arena::Block::brain_memory)) + 1000;
    em.reset(base, base + 4096);
  }
  ~Scratch() { brain::brain_memory_executable(); }
  std::vector<uint8_t> bytes() const {
    // Copied out, because the next Scratch starts at the same base and overwrites these bytes.
    const uint8_t* p = static_cast<const uint8_t*>(arena::pointer(base));
    return std::vector<uint8_t>(p, p + (em.pos() - base));
  }
  uint32_t base;
  brain::Emitter em;
};

TEST(BrainCodegen, RegisterTextAgreesWithTheTemplates) {
  EXPECT_TRUE(brain::register_text_agrees());
}

TEST(BrainCodegen, ArgumentLoadsMeanTheSameInLongMode) {
  const char* regs[5] = {"eax", "ebx", "ecx", "edx", "esi"};
  // Runs the initialisation before temporary_address is called. Each Scratch in the loop makes the
  // memory executable again when it ends, so nothing may be emitted through this outer one
  // afterwards.
  Scratch init;
  const uint32_t t3 = brain::temporary_address(3);
  char addr[32];
  std::snprintf(addr, sizeof addr, "0x%x", t3);
  for (int r = 0; r < 5; ++r) {
    Scratch s;
    const brain::Reg reg = brain::Reg(r);
    s.em.load(reg, {brain::OperandKind::constant, 7, false});
    s.em.load(reg, {brain::OperandKind::variable, 1016, true});
    s.em.load(reg, {brain::OperandKind::temporary, 3, false});
    s.em.load(reg, {brain::OperandKind::element, -2048, true});  // a negated element is not negated
    const std::vector<uint8_t> b = s.bytes();
    const std::string R = regs[r];
    // Four loads give six instructions: the negated variable adds a neg, and the element is built
    // from edi plus an offset. 1016 is 0x3f8, and -2048 in 32-bit two's complement is 0xfffff800.
    EXPECT_EQ(decode(b.data(), b.size(), s.base),
              (std::vector<std::string>{"mov " + R + ", 7", "mov " + R + ", dword ptr ds:[rdi + 0x3f8]",
                                        "neg " + R, "mov " + R + ", dword ptr ds:[" + addr + "]",
                                        "mov " + R + ", edi", "add " + R + ", 0xfffff800"}))
        << R;
  }
}

TEST(BrainCodegen, StatementTemplates) {
  Scratch s;
  s.em.store_temporary(1);
  s.em.store_variable(1020);
  // The je is emitted with its target still open, and patch fills it in from the value returned
  // here. The distance of 16 is arbitrary: decode reads straight on and only prints the target.
  const uint32_t after = s.em.open_if();
  s.em.patch(after, after + 16);
  s.em.negate_accumulator();
  const std::vector<uint8_t> b = s.bytes();
  char t1[64], target[64];
  std::snprintf(t1, sizeof t1, "mov dword ptr ds:[0x%x], eax", brain::temporary_address(1));
  std::snprintf(target, sizeof target, "je 0x%x", after + 16);
  EXPECT_EQ(decode(b.data(), b.size(), s.base),
            (std::vector<std::string>{t1, "mov dword ptr ds:[rdi + 0x3fc], eax", "cmp eax, 0",
                                      target, "neg eax"}));
}

// idiv traps on a zero divisor and on INT32_MIN / -1, whose quotient 2147483648 does not fit in 32
// bits. Both divisors are therefore tested first: -1 becomes a neg, which leaves INT32_MIN as it
// is, and 0 gives 0x7fffffff, so 7 / 0 is 2147483647.
TEST(BrainCodegen, DivisionGuardNeverFaults) {
  Scratch s;
  s.em.binary(brain::BinaryOp::div, {brain::OperandKind::variable, 1020, false});
  const std::vector<uint8_t> b = s.bytes();
  const auto lines = decode(b.data(), b.size(), s.base);
  // An assertion, since the lines below index up to 10 and would read past a shorter list.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "mov ecx, dword ptr ds:[rdi + 0x3fc]");
  EXPECT_EQ(lines[1], "test ecx, ecx");
  EXPECT_EQ(lines[3], "cmp ecx, -1");
  // Extends the sign of eax into edx, and must come before idiv, which divides the pair edx:eax.
  EXPECT_EQ(lines[5], "cdq");
  EXPECT_EQ(lines[6], "idiv ecx");
  EXPECT_EQ(lines[8], "neg eax");
  EXPECT_EQ(lines[10], "mov eax, 0x7fffffff");
}

TEST(BrainCodegen, DifferingTemplatesAreListedWithTheirReference) {
  std::vector<std::string> differing;
  for (int t = 0; t < int(brain::T::count); ++t) {
    const brain::Template& m = brain::kTemplates[t];
    if (!m.reference.empty()) differing.push_back(std::string(m.name));
    EXPECT_FALSE(m.meaning.empty()) << m.name;
  }
  // Compared in table order, so a template that gains or loses a reference, or moves, needs the
  // same change here.
  EXPECT_EQ(differing, (std::vector<std::string>{
                           "load-temporary", "temporary", "call", "goto", "divide (guarded)",
                           "divide by constant 0", "divide by constant -1", "multiply temporary",
                           "subtract temporary", "add temporary", "or temporary", "and temporary",
                           "xor temporary", "compare temporary"}));
}

TEST(BrainCodegen, StubsAdapterAndTrampoline) {
  core::strings_init();
  ASSERT_TRUE(brain::codegen_init());
  const uint8_t* stubs = arena::block(arena::Block::brain_stubs);
  // Executable, not writable.
  EXPECT_EQ(mprotect(const_cast<uint8_t*>(stubs), 4096, PROT_READ | PROT_EXEC), 0);
  for (int s : {0, 1, brain::kStubCount - 1}) {
    const uint32_t at = brain::stub_address(s);
    EXPECT_EQ(brain::stub_at(at), s);
    // Only the exact start of a stub is recognised, not an address inside it.
    EXPECT_EQ(brain::stub_at(at + 1), -1);
    // Eleven bytes are one stub: six for the mov with its 32-bit immediate and five for the near
    // jmp.
    const auto lines = decode(static_cast<const uint8_t*>(arena::pointer(at)), 11, at);
    ASSERT_EQ(lines.size(), 2u);
    char mov[32];
    std::snprintf(mov, sizeof mov, "mov r11d, %s%x", s < 10 ? "" : "0x", s);
    // Capstone prints immediates below 10 in decimal and larger ones in hexadecimal.
    if (s < 10) std::snprintf(mov, sizeof mov, "mov r11d, %d", s);
    EXPECT_EQ(lines[0], mov);
    EXPECT_EQ(lines[1].substr(0, 4), "jmp ");
  }
  EXPECT_EQ(brain::stub_at(brain::stub_address(brain::kStubCount)), -1);
  // The entry keeps the frame of the entry it nests in; a stopped brain leaves through the exit
  // stub onto the innermost entry's frame and resume point; the adapter goes there after a
  // handler while the watchdog's stop flag is set.
  const uint32_t base = arena::address32(stubs);
  auto hex = [](uint64_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "0x%llx", static_cast<unsigned long long>(v));
    return std::string(t);
  };
  const auto entry = decode(stubs, 68, base);
  ASSERT_EQ(entry.size(), 26u);
  // Pushes the previous entry's frame pointer, then stores rsp in the slot, so the slot points at
  // the saved value. The pop after the call restores it, which is what lets entries nest.
  EXPECT_EQ(entry[7], "push qword ptr [r11]");
  EXPECT_EQ(entry[8], "mov qword ptr [r11], rsp");
  // Writing edi clears the upper half of rdi, so the 32-bit element address can serve as a 64-bit
  // base.
  EXPECT_EQ(entry[10], "mov edi, esi");
  EXPECT_EQ(entry[16], "call r12");
  EXPECT_EQ(entry[17], entry[6]);  // resume (offset 44): the same frame slot
  EXPECT_EQ(entry[18], "pop qword ptr [r11]");
  EXPECT_EQ(entry.back(), "ret");
  // Takes rsp back from the slot, dropping whatever the brain left on the stack, and resumes as if
  // the call through r12 had returned.
  const auto exit = decode(stubs + 96, 18, base + 96);
  ASSERT_EQ(exit.size(), 3u);
  EXPECT_EQ(exit[0], entry[6]);
  EXPECT_EQ(exit[1], "mov rsp, qword ptr [r11]");
  EXPECT_EQ(exit[2], "jmp " + hex(base + 44));
  const auto adapter = decode(stubs + 128, 97, base + 128);
  ASSERT_EQ(adapter.size(), 24u);
  // The handler receives its CallRegs by reference, and the first argument travels in rdi, so the
  // registers saved on the stack are the structure itself.
  EXPECT_EQ(adapter[10], "mov rdi, rsp");
  // r11 holds the number the stub loaded; with 8-byte pointers, stub 1 calls through rax + 8.
  EXPECT_EQ(adapter[12], "call qword ptr [rax + r11*8]");
  EXPECT_EQ(adapter[13], "movabs r10, " + hex(uintptr_t(brain::watchdog::stop_flag())));
  EXPECT_EQ(adapter[14], "cmp byte ptr [r10], 0");
  EXPECT_EQ(adapter[15], "jne " + hex(base + 96));
  // A called function may change edi, so it is reloaded from the sixth 32-bit slot, at offset 20.
  EXPECT_EQ(adapter[20], "mov edi, dword ptr [rsp + 0x14]");
  EXPECT_EQ(adapter[23], "ret");
  // Every stub calls the handler of its table row.
  for (int i = 0; i < brain::kFunctionCount; ++i)
    EXPECT_EQ(brain::stub_target(i), brain::function(i).handler) << brain::function(i).name;
}

}  // namespace
