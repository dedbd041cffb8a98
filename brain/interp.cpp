// Interpreter of the generated instruction set. Registers use the x86 numbering (EAX 0, ECX 1,
// EDX 2, EBX 3, ESP 4, EBP 5, ESI 6, EDI 7); flags are kept lazily from the last instruction
// that set them.
#include "brain/interp.h"

#include <cstdio>
#include <cstring>

#include "brain/codegen_x64.h"
#include "brain/functions.h"
#include "brain/watchdog.h"
#include "core/arena.h"

namespace brain {

namespace {

// The numbers equal the 3-bit register fields of the instruction bytes, so a decoded field indexes
// Machine::r directly.
enum : int { EAX = 0, ECX = 1, EDX = 2, EBX = 3, ESP = 4, EBP = 5, ESI = 6, EDI = 7 };

// Tells condition() how to work out overflow from the saved operands. After undefined, a
// conditional jump is a fault instead of a guess.
enum class Flags : uint8_t { undefined, sub, add, logic, neg };

// State of one interp_run call, discarded at its end. Addresses inside it are 32-bit values; code
// bytes are reached by subtracting code_begin from the address and indexing the host pointer.
struct Machine {
  uint32_t r[8] = {};
  uint32_t pc = 0;
  Flags kind = Flags::undefined;
  uint32_t fa = 0, fb = 0, fres = 0;  // operands and result of the instruction that set the flags
  const uint8_t* code = nullptr;       // brain memory
  uint32_t code_begin = 0, code_end = 0;
  uint32_t temps_begin = 0, temps_end = 0;
  bool fault = false;
  bool fast = false;  // the current instruction lies wholly inside the code
};

// Shared by all runs and cleared at the start of each, so the text has to be read before the next
// interp_run.
std::string g_fault;

void fail(Machine& m, const char* what) {
  // Only the first fault is recorded, since later ones in the same instruction are consequences of
  // it. Setting the flag does not unwind anything: the caller must leave the instruction itself,
  // and the main loop then stops.
  if (!m.fault) {
    char text[160];
    std::snprintf(text, sizeof text, "brain code fault at %08X: %s", m.pc, what);
    g_fault = text;
  }
  m.fault = true;
}

// Instructions are at most 11 bytes: one that starts at least that far from the end of the code
// is decoded without a check per byte.
constexpr uint32_t kMaxInstruction = 11;
// Has to succeed before at8 or at32 reads past the opcode, as those two check nothing themselves.
inline bool fetch_ok(Machine& m, uint32_t n) {
  if (m.fast || m.pc + n <= m.code_end) return true;
  fail(m, "instruction outside the code");
  return false;
}
inline uint8_t at8(const Machine& m, uint32_t a) { return m.code[a - m.code_begin]; }
inline uint32_t at32(const Machine& m, uint32_t a) {
  uint32_t v;
  // Immediates sit at arbitrary byte offsets, so the word is copied instead of read through a cast
  // pointer, which could be misaligned.
  std::memcpy(&v, m.code + (a - m.code_begin), 4);
  return v;
}

// A memory operand may name a word of the current element's state or a temporary.
uint32_t* memory(Machine& m, uint64_t address) {
  const uint64_t edi = m.r[EDI];
  // The whole 4-byte word must fit: offset 1020 from EDI is accepted, 1021 is not. The window
  // follows the current value of EDI, not the element passed to interp_run.
  if ((address >= edi && address + 4 <= edi + 1024) ||
      (address >= m.temps_begin && address + 4 <= m.temps_end))
    return static_cast<uint32_t*>(arena::pointer(uint32_t(address)));
  fail(m, "memory operand outside the element state and the temporaries");
  return nullptr;
}

// Decoded r/m operand: a register (reg >= 0) or a memory word.
struct RM {
  // Exactly one of the two is set after a successful decode, and a null mem means the operand is a
  // register.
  int reg = -1;
  uint32_t* mem = nullptr;
};

// Decodes ModRM (and SIB, displacement) at pc; returns the reg field, advances pc.
int modrm(Machine& m, RM& out) {
  // Returning -1 means a fault has already been recorded, so callers just leave the instruction.
  // An immediate comes after these bytes, so it can be read only once this function has moved pc.
  if (!fetch_ok(m, 1)) return -1;
  const uint8_t b = at8(m, m.pc++);
  const int mod = b >> 6, reg = (b >> 3) & 7, rm = b & 7;
  if (mod == 3) {
    out.reg = rm;
    return reg;
  }
  if (mod == 2 && rm != 4) {
    if (!fetch_ok(m, 4)) return -1;
    const int32_t d = int32_t(at32(m, m.pc));
    m.pc += 4;
    out.mem = memory(m, uint64_t(m.r[rm]) + uint64_t(int64_t(d)));
    return out.mem ? reg : -1;
  }
  if (mod == 0 && rm == 4) {
    if (!fetch_ok(m, 5)) return -1;
    // This SIB byte means no base and no index, leaving a plain 32-bit address, the form that can
    // name a temporary.
    if (at8(m, m.pc) != 0x25) {
      fail(m, "unsupported addressing form");
      return -1;
    }
    const int32_t d = int32_t(at32(m, m.pc + 1));
    m.pc += 5;
    out.mem = memory(m, uint64_t(int64_t(d)) & 0xFFFFFFFFull);
    // x86-64 sign-extends this displacement, so a value such as 0x80000000 would not address the
    // lower 4 GB there. It is refused here even if the masked address passed the check in
    // memory().
    if (d < 0) out.mem = nullptr, fail(m, "negative absolute address");
    return out.mem ? reg : -1;
  }
  fail(m, "unsupported addressing form");
  return -1;
}

inline uint32_t get(const Machine& m, const RM& o) { return o.mem ? *o.mem : m.r[o.reg]; }

// Only the inputs are saved; the flag bits are computed when a conditional jump asks for them,
// which most instructions never cause.
inline void set_flags(Machine& m, Flags k, uint32_t a, uint32_t b, uint32_t res) {
  m.kind = k;
  m.fa = a;
  m.fb = b;
  m.fres = res;
}

// Condition codes 4 (e), 5 (ne), C (l), D (ge), E (le), F (g). -1 when the flags are undefined.
int condition(Machine& m, int cc) {
  if (m.kind == Flags::undefined) {
    fail(m, "conditional jump on undefined flags");
    return -1;
  }
  const bool zf = m.fres == 0;
  const bool sf = int32_t(m.fres) < 0;
  bool of = false;
  switch (m.kind) {
    // Subtraction overflows when the operands differ in sign and the result's sign differs from
    // the first one. 0x80000000 - 1 gives 0x7FFFFFFF: sf is false and of is true, so "less" still
    // holds.
    case Flags::sub: of = int32_t((m.fa ^ m.fb) & (m.fa ^ m.fres)) < 0; break;
    // Addition overflows only when both operands share a sign that the result does not have.
    case Flags::add: of = int32_t(~(m.fa ^ m.fb) & (m.fa ^ m.fres)) < 0; break;
    // Negating the smallest integer is the one case that overflows, as it gives itself again.
    case Flags::neg: of = m.fa == 0x80000000u; break;
    default: of = false; break;
  }
  switch (cc) {
    case 0x4: return zf;
    case 0x5: return !zf;
    case 0xC: return sf != of;
    case 0xD: return sf == of;
    case 0xE: return zf || sf != of;
    case 0xF: return !zf && sf == of;
    default: fail(m, "unsupported condition"); return -1;
  }
}

// ALU operation selected by the opcode row (add 0, or 1, and 4, sub 5, xor 6, cmp 7).
void alu(Machine& m, int op, uint32_t* dst, uint32_t src) {
  // The old value is kept because the destination is overwritten before the flags are saved. src
  // is passed by value, so an instruction with the same register on both sides still records the
  // right operands.
  const uint32_t a = *dst;
  switch (op) {
    case 0: *dst = a + src; set_flags(m, Flags::add, a, src, *dst); break;
    case 1: *dst = a | src; set_flags(m, Flags::logic, a, src, *dst); break;
    case 4: *dst = a & src; set_flags(m, Flags::logic, a, src, *dst); break;
    case 5: *dst = a - src; set_flags(m, Flags::sub, a, src, *dst); break;
    case 6: *dst = a ^ src; set_flags(m, Flags::logic, a, src, *dst); break;
    // Compare records the flags of a subtraction but leaves the destination unchanged.
    case 7: set_flags(m, Flags::sub, a, src, a - src); break;
    default: fail(m, "unsupported arithmetic"); break;
  }
}

// A refused target leaves pc where it was and records the fault; the result can be ignored because
// the main loop tests the fault flag.
bool jump(Machine& m, uint32_t target) {
  if (target < m.code_begin || target >= m.code_end) {
    fail(m, "jump outside the code");
    return false;
  }
  m.pc = target;
  return true;
}

}  // namespace

// Empty after a run that reached its return instruction without a fault.
const std::string& interp_fault() { return g_fault; }

bool interp_run(uint32_t entry, uint32_t element) {
  Machine m;
  uint8_t* mem = arena::block(arena::Block::brain_memory);
  m.code = mem;
  m.code_begin = arena::address32(mem);
  m.code_end = m.code_begin + kCodeBytes;
  m.temps_begin = temporary_address(0);
  m.temps_end = temporary_address(kTemporaryCount);
  m.r[EDI] = element;
  m.pc = entry;
  g_fault.clear();

  // The watchdog is polled every kPollInstructions instructions and after every handler call
  // (a handler may have run other brains, or taken the time the watchdog measures).
  constexpr uint32_t kPollInstructions = 4096;
  uint32_t count = 0;
  while (!m.fault) {
    if (++count == kPollInstructions) {
      count = 0;
      if (watchdog::poll()) return false;
    }
    if (m.pc < m.code_begin || m.pc >= m.code_end) {
      fail(m, "instruction outside the code");
      break;
    }
    const uint32_t start = m.pc;
    m.fast = m.pc + kMaxInstruction <= m.code_end;
    uint8_t op = at8(m, m.pc++);
    if (op == 0x3E) {  // segment prefix without effect
      if (!fetch_ok(m, 1)) break;
      op = at8(m, m.pc++);
    }
    switch (op) {
      case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBE: {  // mov r32, imm32
        if (!fetch_ok(m, 4)) break;
        m.r[op - 0xB8] = at32(m, m.pc);
        m.pc += 4;
        break;
      }
      case 0x8B: {  // mov r32, r/m32
        RM o;
        const int reg = modrm(m, o);
        if (reg >= 0) m.r[reg] = get(m, o);
        break;
      }
      case 0x89: {  // mov r/m32, r32
        RM o;
        const int reg = modrm(m, o);
        if (reg < 0) break;
        if (o.mem) *o.mem = m.r[reg];
        else m.r[o.reg] = m.r[reg];
        break;
      }
      case 0x03: case 0x0B: case 0x23: case 0x2B: case 0x33: case 0x3B: {  // alu r32, r/m32
        RM o;
        const int reg = modrm(m, o);
        if (reg >= 0) alu(m, op >> 3, &m.r[reg], get(m, o));
        break;
      }
      case 0x05: case 0x0D: case 0x25: case 0x2D: case 0x35: {  // alu eax, imm32
        if (!fetch_ok(m, 4)) break;
        const uint32_t v = at32(m, m.pc);
        m.pc += 4;
        alu(m, op >> 3, &m.r[EAX], v);
        break;
      }
      case 0x81: case 0x83: {  // alu r/m32, imm32 / imm8
        RM o;
        const int sub = modrm(m, o);
        if (sub < 0) break;
        const uint32_t n = op == 0x81 ? 4 : 1;
        if (!fetch_ok(m, n)) break;
        const uint32_t v = op == 0x81 ? at32(m, m.pc) : uint32_t(int32_t(int8_t(at8(m, m.pc))));
        m.pc += n;
        alu(m, sub, o.mem ? o.mem : &m.r[o.reg], v);
        break;
      }
      case 0x85: {  // test r/m32, r32
        RM o;
        const int reg = modrm(m, o);
        if (reg < 0) break;
        const uint32_t a = get(m, o);
        set_flags(m, Flags::logic, a, m.r[reg], a & m.r[reg]);
        break;
      }
      case 0x69: {  // imul r32, r/m32, imm32
        RM o;
        const int reg = modrm(m, o);
        if (reg < 0 || !fetch_ok(m, 4)) break;
        const uint32_t v = at32(m, m.pc);
        m.pc += 4;
        m.r[reg] = get(m, o) * v;
        m.kind = Flags::undefined;
        break;
      }
      case 0x0F: {
        if (!fetch_ok(m, 1)) break;
        const uint8_t op2 = at8(m, m.pc++);
        if (op2 == 0xAF) {  // imul r32, r/m32
          RM o;
          const int reg = modrm(m, o);
          if (reg < 0) break;
          m.r[reg] = m.r[reg] * get(m, o);
          m.kind = Flags::undefined;
        } else if (op2 >= 0x84 && op2 <= 0x8F) {  // jcc rel32
          if (!fetch_ok(m, 4)) break;
          const int32_t d = int32_t(at32(m, m.pc));
          m.pc += 4;
          const int c = condition(m, op2 & 0xF);
          if (c > 0) jump(m, m.pc + uint32_t(d));
        } else {
          fail(m, "unknown instruction");
        }
        break;
      }
      case 0xF7: {
        RM o;
        const int sub = modrm(m, o);
        if (sub < 0) break;
        uint32_t* dst = o.mem ? o.mem : &m.r[o.reg];
        if (sub == 3) {  // neg
          const uint32_t a = *dst;
          *dst = 0u - a;
          set_flags(m, Flags::neg, a, 0, *dst);
        } else if (sub == 7) {  // idiv: EDX:EAX / r/m32
          const int64_t dividend = int64_t((uint64_t(m.r[EDX]) << 32) | m.r[EAX]);
          const int64_t divisor = int32_t(*dst);
          if (divisor == 0) { fail(m, "division by zero"); break; }
          const int64_t q = dividend / divisor;
          if (q < INT32_MIN || q > INT32_MAX) { fail(m, "division overflow"); break; }
          m.r[EAX] = uint32_t(int32_t(q));
          m.r[EDX] = uint32_t(int32_t(dividend % divisor));
          m.kind = Flags::undefined;
        } else {
          fail(m, "unknown instruction");
        }
        break;
      }
      case 0x99:  // cdq
        m.r[EDX] = int32_t(m.r[EAX]) < 0 ? 0xFFFFFFFFu : 0;
        break;
      case 0x74: case 0x75: case 0x7C: case 0x7D: case 0x7E: case 0x7F: case 0xEB: {
        if (!fetch_ok(m, 1)) break;
        const int8_t d = int8_t(at8(m, m.pc++));
        const int c = op == 0xEB ? 1 : condition(m, op & 0xF);
        if (c > 0) jump(m, m.pc + uint32_t(int32_t(d)));
        break;
      }
      case 0xE9: {  // jmp rel32
        if (!fetch_ok(m, 4)) break;
        const int32_t d = int32_t(at32(m, m.pc));
        m.pc += 4;
        jump(m, m.pc + uint32_t(d));
        break;
      }
      case 0xE8: {  // call a handler stub
        if (!fetch_ok(m, 4)) break;
        const int32_t d = int32_t(at32(m, m.pc));
        m.pc += 4;
        const int stub = stub_at(m.pc + uint32_t(d));
        if (stub < 0) { fail(m, "call of something that is not a handler"); break; }
        CallRegs regs{int32_t(m.r[EAX]), int32_t(m.r[EBX]), int32_t(m.r[ECX]),
                      int32_t(m.r[EDX]), int32_t(m.r[ESI]), m.r[EDI]};
        m.r[EAX] = uint32_t(stub_target(stub)(regs));
        m.kind = Flags::undefined;
        if (watchdog::stop_requested()) return false;
        break;
      }
      case 0xC3:
        return true;
      default:
        m.pc = start;
        fail(m, "unknown instruction");
        break;
    }
  }
  return false;
}

}  // namespace brain
