// Templates, emitters, handler stubs and the native entry of compiled brains.
#include "brain/codegen_x64.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brain/functions.h"
#include "brain/watchdog.h"
#include "core/arena.h"

namespace brain {

namespace {
// Turns brain operations into x86-64 machine code and builds the fixed block of code through which
// that machine code is entered, calls handlers and is stopped. The Emitter copies byte templates
// to its current position, appends a 32-bit field where one is needed and later fills in jump
// distances. A call in a brain reaches a small stub that loads its slot number and jumps to one
// shared adapter, which finds the C++ handler in a table. The trampoline records its stack pointer
// in g_codegen, and the exit stub uses it to drop a running brain. codegen_init must have
// succeeded before native_enter is used.
constexpr uint8_t R0[5] = {0, 0, 0, 0, 0};
}  // namespace

// Five zeros mark a template without a register byte, which the emitter detects by comparing with
// R0. Otherwise the bytes stand in the order EAX, EBX, ECX, EDX, ESI. Rows are found by their T
// value, so they must keep the order of that enumeration; form() and binary() also rely on the
// constant, variable, temporary and EBX forms being neighbours.
#define NOREG {0, 0, 0, 0, 0}
// name, prefix, register byte, suffix, field, reference bytes where they differ, meaning.
const Template kTemplates[int(T::count)] = {
    {"load-constant", 0, {}, {0xB8, 0xBB, 0xB9, 0xBA, 0xBE}, 0, {}, Field::i32, "", "mov r32, i32"},
    {"load-variable", 2, {0x3E, 0x8B}, {0x87, 0x9F, 0x8F, 0x97, 0xB7}, 0, {}, Field::d32, "",
     "mov r32, [edi + d32]"},
    {"load-temporary", 2, {0x3E, 0x8B}, {0x04, 0x1C, 0x0C, 0x14, 0x34}, 1, {0x25}, Field::a32,
     "3E 8B m a32 (m = 05 1D 0D 15 35)",
     "mov r32, [a32]; ModRM rm=101 means RIP-relative in 64-bit mode, SIB 25 is the absolute form"},
    {"load-element-address", 1, {0x8B}, {0xC7, 0xDF, 0xCF, 0xD7, 0xF7}, 0, {}, Field::none, "",
     "mov r32, edi"},
    {"load-element-address (add)", 1, {0x81}, {0xC0, 0xC3, 0xC1, 0xC2, 0xC6}, 0, {}, Field::i32, "",
     "add r32, i32 (the element displacement)"},
    {"negate-register", 1, {0xF7}, {0xD8, 0xDB, 0xD9, 0xDA, 0xDE}, 0, {}, Field::none, "", "neg r32"},

    {"store-variable", 0, {}, NOREG, 3, {0x3E, 0x89, 0x87}, Field::d32, "", "mov [edi + d32], eax"},
    {"temporary", 0, {}, NOREG, 4, {0x3E, 0x89, 0x04, 0x25}, Field::a32, "3E A3 a32",
     "mov [a32], eax; A3 takes a 64-bit address in 64-bit mode"},
    {"call", 0, {}, NOREG, 1, {0xE8}, Field::r32, "E8 r32 (to the handler)",
     "call the handler's stub in the arena; the stub enters the handler through the adapter"},
    {"return", 0, {}, NOREG, 1, {0xC3}, Field::none, "", "ret"},
    {"if", 0, {}, NOREG, 5, {0x83, 0xF8, 0x00, 0x0F, 0x84}, Field::r32, "",
     "cmp eax, 0; jz r32 (patched by endif or else)"},
    {"else", 0, {}, NOREG, 1, {0xE9}, Field::r32, "", "jmp r32 (patched by endif)"},
    {"goto", 0, {}, NOREG, 1, {0xE9}, Field::r32,
     "the 16 label bytes stay in the code when the label is never defined",
     "jmp r32 over the remaining 11 label bytes; to the brain's final C3 when the brain never "
     "defines the label"},

    {"divide: sign extend", 0, {}, NOREG, 1, {0x99}, Field::none, "", "cdq"},
    {"divide", 0, {}, NOREG, 2, {0xF7, 0xF9}, Field::none, "", "idiv ecx"},
    {"divide (guarded)", 0, {}, NOREG, 23,
     {0x85, 0xC9, 0x74, 0x0E, 0x83, 0xF9, 0xFF, 0x74, 0x05, 0x99, 0xF7, 0xF9,
      0xEB, 0x09, 0xF7, 0xD8, 0xEB, 0x05, 0xB8, 0xFF, 0xFF, 0xFF, 0x7F},
     Field::none, "99 F7 F9",
     "test ecx, ecx; jz zero; cmp ecx, -1; je minus; cdq; idiv ecx; jmp done; minus: neg eax; "
     "jmp done; zero: mov eax, 2147483647; done:"},
    {"divide by constant 0", 0, {}, NOREG, 5, {0xB8, 0xFF, 0xFF, 0xFF, 0x7F}, Field::none,
     "99 F7 F9", "mov eax, 2147483647"},
    {"divide by constant -1", 0, {}, NOREG, 2, {0xF7, 0xD8}, Field::none, "99 F7 F9",
     "neg eax (-2147483648 stays -2147483648)"},

    {"multiply constant", 0, {}, NOREG, 2, {0x69, 0xC0}, Field::i32, "", "imul eax, eax, i32"},
    {"multiply variable", 0, {}, NOREG, 4, {0x3E, 0x0F, 0xAF, 0x87}, Field::d32, "",
     "imul eax, [edi + d32]"},
    {"multiply temporary", 0, {}, NOREG, 5, {0x3E, 0x0F, 0xAF, 0x04, 0x25}, Field::a32,
     "3E 0F AF 05 a32", "imul eax, [a32]"},
    {"subtract constant", 0, {}, NOREG, 1, {0x2D}, Field::i32, "", "sub eax, i32"},
    {"subtract variable", 0, {}, NOREG, 3, {0x3E, 0x2B, 0x87}, Field::d32, "", "sub eax, [edi + d32]"},
    {"subtract temporary", 0, {}, NOREG, 4, {0x3E, 0x2B, 0x04, 0x25}, Field::a32, "3E 2B 05 a32",
     "sub eax, [a32]"},
    {"add constant", 0, {}, NOREG, 1, {0x05}, Field::i32, "", "add eax, i32"},
    {"add variable", 0, {}, NOREG, 3, {0x3E, 0x03, 0x87}, Field::d32, "", "add eax, [edi + d32]"},
    {"add temporary", 0, {}, NOREG, 4, {0x3E, 0x03, 0x04, 0x25}, Field::a32, "3E 03 05 a32",
     "add eax, [a32]"},
    {"or constant", 0, {}, NOREG, 1, {0x0D}, Field::i32, "", "or eax, i32"},
    {"or variable", 0, {}, NOREG, 3, {0x3E, 0x0B, 0x87}, Field::d32, "", "or eax, [edi + d32]"},
    {"or temporary", 0, {}, NOREG, 4, {0x3E, 0x0B, 0x04, 0x25}, Field::a32, "3E 0B 05 a32",
     "or eax, [a32]"},
    {"or ebx", 0, {}, NOREG, 2, {0x0B, 0xC3}, Field::none, "", "or eax, ebx"},
    {"and constant", 0, {}, NOREG, 1, {0x25}, Field::i32, "", "and eax, i32"},
    {"and variable", 0, {}, NOREG, 3, {0x3E, 0x23, 0x87}, Field::d32, "", "and eax, [edi + d32]"},
    {"and temporary", 0, {}, NOREG, 4, {0x3E, 0x23, 0x04, 0x25}, Field::a32, "3E 23 05 a32",
     "and eax, [a32]"},
    {"and ebx", 0, {}, NOREG, 2, {0x23, 0xC3}, Field::none, "", "and eax, ebx"},
    {"xor constant", 0, {}, NOREG, 1, {0x35}, Field::i32, "", "xor eax, i32"},
    {"xor variable", 0, {}, NOREG, 3, {0x3E, 0x33, 0x87}, Field::d32, "", "xor eax, [edi + d32]"},
    {"xor temporary", 0, {}, NOREG, 4, {0x3E, 0x33, 0x04, 0x25}, Field::a32, "3E 33 05 a32",
     "xor eax, [a32]"},
    {"xor ebx", 0, {}, NOREG, 2, {0x33, 0xC3}, Field::none, "", "xor eax, ebx"},

    {"compare: copy", 0, {}, NOREG, 2, {0x8B, 0xD8}, Field::none, "", "mov ebx, eax"},
    {"compare constant", 0, {}, NOREG, 2, {0x81, 0xFB}, Field::i32, "", "cmp ebx, i32"},
    {"compare variable", 0, {}, NOREG, 3, {0x3E, 0x3B, 0x9F}, Field::d32, "", "cmp ebx, [edi + d32]"},
    {"compare temporary", 0, {}, NOREG, 4, {0x3E, 0x3B, 0x1C, 0x25}, Field::a32, "3E 3B 1D a32",
     "cmp ebx, [a32]"},
    {"je over 2", 0, {}, NOREG, 2, {0x74, 0x02}, Field::none, "", "je +2"},
    {"jne over 2", 0, {}, NOREG, 2, {0x75, 0x02}, Field::none, "", "jne +2"},
    {"jl over 2", 0, {}, NOREG, 2, {0x7C, 0x02}, Field::none, "", "jl +2"},
    {"jg over 2", 0, {}, NOREG, 2, {0x7F, 0x02}, Field::none, "", "jg +2"},
    {"jle over 2", 0, {}, NOREG, 2, {0x7E, 0x02}, Field::none, "", "jle +2"},
    {"jge over 2", 0, {}, NOREG, 2, {0x7D, 0x02}, Field::none, "", "jge +2"},
    {"compare: false", 0, {}, NOREG, 2, {0x33, 0xC0}, Field::none, "", "xor eax, eax"},
};
#undef NOREG

// Walks the fields of the text separated by bars and compares each decimal value with the register
// byte in the table. Field 17, for example, is group (17 - 5) / 5 = 2 and register 2, the ECX byte
// of element_base, 0xCF or 207.
bool register_text_agrees() {
  // Six groups of five decimal values after the five register names.
  const T groups[6] = {T::load_constant, T::load_variable, T::element_base,
                       T::element_add,   T::load_temporary, T::negate};
  std::string_view s = kRegisterText;
  int field = 0;
  size_t at = 0;
  // The last field has no bar after it; it ends at the end of the text, and at then passes the
  // size and stops the loop.
  while (at <= s.size()) {
    size_t bar = s.find('|', at);
    if (bar == std::string_view::npos) bar = s.size();
    const std::string_view item = s.substr(at, bar - at);
    if (field >= 5) {
      int v = 0;
      for (char c : item) v = v * 10 + (c - '0');
      const int g = (field - 5) / 5, r = (field - 5) % 5;
      // A 36th field would index past the six groups.
      if (g >= 6) return false;
      int mine = kTemplates[int(groups[g])].reg[r];
      // The load-temporary group is the reference's RIP-less absolute ModRM (rm = 101); ours
      // uses rm = 100 with SIB 25, one less in the ModRM byte.
      if (groups[g] == T::load_temporary) mine += 1;
      if (mine != v) return false;
    }
    ++field;
    at = bar + 1;
  }
  // Five names and thirty values; a text that is cut short fails here even when all its values
  // matched.
  return field == 35;
}

// ---- Emitter -------------------------------------------------------------------------------------

void Emitter::reset(uint32_t begin, uint32_t limit) {
  begin_ = pos_ = begin;
  limit_ = limit;
  full_ = false;
  acc_at_ = 0;
}

// What was noted about EAX holds only for code that directly follows the store, so moving
// elsewhere discards it.
void Emitter::set_pos(uint32_t p) {
  pos_ = p;
  acc_at_ = 0;
}

// Reserves space for a whole instruction or for none of it. Once something did not fit, full_
// stays set until reset, so shorter templates that would still fit are refused too and the code
// has no gap in the middle. Ending exactly at limit_ is allowed.
bool Emitter::room(uint32_t n) {
  if (full_ || pos_ + n > limit_) {
    full_ = true;
    return false;
  }
  return true;
}

// Low byte first, as the processor reads immediates and displacements: 0x12345678 is written 78 56
// 34 12. The callers have already reserved the four bytes.
void Emitter::word(uint32_t w) {
  byte(uint8_t(w));
  byte(uint8_t(w >> 8));
  byte(uint8_t(w >> 16));
  byte(uint8_t(w >> 24));
}

// For a template without a field. The length is checked before the first byte is written, so a
// full buffer does not end in half an instruction; r matters only when the template has register
// bytes.
void Emitter::put(T t, Reg r) {
  const Template& m = tmpl(t);
  const bool has_reg = std::memcmp(m.reg, R0, 5) != 0;
  const uint32_t n = m.prefix_len + (has_reg ? 1 : 0) + m.suffix_len;
  if (!room(n)) return;
  for (int i = 0; i < m.prefix_len; ++i) byte(m.prefix[i]);
  if (has_reg) byte(m.reg[r]);
  for (int i = 0; i < m.suffix_len; ++i) byte(m.suffix[i]);
}

// Same as above with the 32-bit field last, counted in the room check. A field is an immediate, a
// displacement from EDI, an absolute address or a jump distance, depending on the template.
void Emitter::put(T t, Reg r, int32_t value) {
  const Template& m = tmpl(t);
  const bool has_reg = std::memcmp(m.reg, R0, 5) != 0;
  const uint32_t n = m.prefix_len + (has_reg ? 1 : 0) + m.suffix_len + 4;
  if (!room(n)) return;
  for (int i = 0; i < m.prefix_len; ++i) byte(m.prefix[i]);
  if (has_reg) byte(m.reg[r]);
  for (int i = 0; i < m.suffix_len; ++i) byte(m.suffix[i]);
  word(uint32_t(value));
}

// Temporaries are four bytes each, so number 3 lies 12 bytes into the block. The absolute
// addressing form sign-extends its 32-bit field, so the block has to lie in the low 2 GiB to be
// reached this way.
uint32_t temporary_address(int n) {
  return arena::address32(arena::block(arena::Block::temporaries)) + 4u * uint32_t(n);
}

// The word that goes into an instruction's field: an address for a temporary, and the value
// unchanged for the other kinds, which for a variable is its offset from EDI.
static int32_t operand_word(const Operand& o) {
  return o.kind == OperandKind::temporary ? int32_t(temporary_address(o.value)) : o.value;
}

// Leaves the operand in register r, negated afterwards where a variable or temporary asks for it;
// negate is not looked at for constants and elements. An element yields its address, EDI plus a
// displacement, and not the contents found there.
void Emitter::load(Reg r, const Operand& o) {
  switch (o.kind) {
    case OperandKind::constant:
      put(T::load_constant, r, o.value);
      return;
    case OperandKind::variable:
      put(T::load_variable, r, o.value);
      if (o.negate) put(T::negate, r);
      return;
    case OperandKind::temporary:
      // Omits the load when the last bytes emitted stored this same temporary from EAX, because
      // the value is still there. Any instruction in between moves pos_ away from acc_at_ and so
      // cancels the shortcut.
      if (!(reuse_ && r == kEax && acc_at_ == pos_ && acc_at_ != 0 && acc_temp_ == o.value))
        put(T::load_temporary, r, operand_word(o));
      // Needed even when the load was omitted, since EAX then holds the value as stored, without
      // the sign change.
      if (o.negate) put(T::negate, r);
      return;
    case OperandKind::element:
      put(T::element_base, r);
      put(T::element_add, r, o.value);
      return;
    case OperandKind::error:
      return;
  }
}

void Emitter::store_variable(int32_t offset) { put(T::store_variable, offset); }

void Emitter::store_temporary(int n) {
  put(T::store_temporary, int32_t(temporary_address(n)));
  // Taken after the store is emitted, so it matches pos_ only until the next byte.
  acc_at_ = pos_;
  acc_temp_ = n;
}

void Emitter::negate_accumulator() { put(T::negate, kEax); }

void Emitter::call(int stub) {
  const Template& m = tmpl(T::call);
  if (!room(m.suffix_len + 4u)) return;
  byte(m.suffix[0]);
  // The distance counts from the end of the five-byte call. The opcode has already moved pos_ by
  // one: for a call at 0x1000 and a stub at 0x2000 the word is 0x2000 - 0x1005 = 0xFFB.
  word(stub_address(stub) - (pos_ + 4));
}

void Emitter::ret() { put(T::ret); }

// Emits the jump with a zero distance and returns the address just after it, which is the form
// patch() takes as its first argument.
uint32_t Emitter::open_if() {
  put(T::if_test, 0);
  return pos_;
}

uint32_t Emitter::open_else() {
  put(T::else_jump, 0);
  return pos_;
}

// The distance field is the last four bytes before after_jump: a jump ending at 0x1010 with target
// 0x1030 gets 0x20 written at 0x100C. A target further back wraps to a negative distance.
void Emitter::patch(uint32_t after_jump, uint32_t target) {
  const uint32_t d = target - after_jump;
  std::memcpy(arena::pointer(after_jump - 4), &d, 4);
  // The jump may land at the current position, where EAX can hold something else than on the path
  // that falls through, so the next load must not be omitted.
  acc_at_ = 0;
}

T Emitter::form(T constant_form, const Operand& o) {
  // The three forms of each operator follow each other in the template order.
  if (o.kind == OperandKind::variable) return T(int(constant_form) + 1);
  if (o.kind == OperandKind::temporary) return T(int(constant_form) + 2);
  return constant_form;
}

// The left operand is in EAX and the result replaces it. A negated right operand is folded into
// the arithmetic or the comparison where an identity allows it; division and the bitwise operators
// load it into a register instead. EBX, ECX and EDX can be overwritten on the way.
void Emitter::binary(BinaryOp op, const Operand& right) {
  const bool neg = right.negate && (right.kind == OperandKind::variable ||
                                    right.kind == OperandKind::temporary);
  const bool is_const = right.kind == OperandKind::constant;
  const int32_t w = operand_word(right);
  switch (op) {
    case BinaryOp::div:
      if (is_const) {
        put(T::load_constant, kEcx, right.value);
        // idiv faults on a zero divisor and on -2147483648 / -1. A constant divisor lets both
        // cases be settled here; for other operands the guarded template tests ECX at run time.
        if (right.value == 0) {
          put(T::divide_by_zero);
        } else if (right.value == -1) {
          put(T::divide_by_minus_one);
        } else {
          // idiv divides the pair EDX:EAX, so the sign of EAX must be spread into EDX first.
          put(T::sign_extend);
          put(T::idiv_ecx);
        }
      } else {
        load(kEcx, right);
        put(T::divide_guarded);
      }
      return;
    case BinaryOp::mul:
      put(form(T::imul_constant, right), w);
      // a * -b equals -(a * b), so negating the product is enough.
      if (neg) put(T::negate, kEax);
      return;
    case BinaryOp::sub:
    case BinaryOp::add: {
      const T base = op == BinaryOp::sub ? T::sub_constant : T::add_constant;
      // Uses a + -b = -(-a + b), and likewise for subtraction, which spares a second register. For
      // 10 - -3, EAX goes from 10 to -10, then -13, then 13.
      if (neg) put(T::negate, kEax);
      put(form(base, right), w);
      if (neg) put(T::negate, kEax);
      return;
    }
    case BinaryOp::bit_or:
    case BinaryOp::bit_and:
    case BinaryOp::bit_xor: {
      const T base = op == BinaryOp::bit_or    ? T::or_constant
                     : op == BinaryOp::bit_and ? T::and_constant
                                               : T::xor_constant;
      if (neg) {
        load(kEbx, right);  // load and negate into EBX
        // The bitwise operators have no such identity for a changed sign. The EBX form is the
        // fourth of its group, three after the constant form.
        put(T(int(base) + 3));
      } else {
        put(form(base, right), w);
      }
      return;
    }
    case BinaryOp::eq:
    case BinaryOp::ne:
    case BinaryOp::lt:
    case BinaryOp::gt:
    case BinaryOp::le:
    case BinaryOp::ge: {
      // The result starts as 1 in EAX, and the two-byte clearing instruction is jumped over when
      // the relation holds. The left operand moves to EBX first because EAX is about to be
      // overwritten.
      put(T::copy_to_ebx);
      put(T::load_constant, kEax, 1);
      // Negates the left side instead of the right, which mirrors the ordering: a < -b becomes -a
      // > b. With a = -5 and b = 3 the test is 5 > 3, so jg is taken and the 1 stays. Equality and
      // inequality need no mirrored jump.
      if (neg) put(T::negate, kEbx);
      put(is_const ? T::compare_constant
                   : right.kind == OperandKind::variable ? T::compare_variable
                                                         : T::compare_temporary,
          w);
      T j = T::je_2;
      switch (op) {
        case BinaryOp::eq: j = T::je_2; break;
        case BinaryOp::ne: j = T::jne_2; break;
        case BinaryOp::lt: j = neg ? T::jg_2 : T::jl_2; break;
        case BinaryOp::gt: j = neg ? T::jl_2 : T::jg_2; break;
        case BinaryOp::le: j = neg ? T::jge_2 : T::jle_2; break;
        default: j = neg ? T::jle_2 : T::jge_2; break;
      }
      put(j);
      put(T::clear_eax);
      return;
    }
  }
}

// Reserves the space for a goto whose target is not known yet, filled with the label itself, and
// returns its address for resolve_goto. A return of 0 means that there was no room.
uint32_t Emitter::goto_placeholder(const uint8_t label[kLabelBytes]) {
  if (!room(kLabelBytes)) return 0;
  const uint32_t at = pos_;
  for (int i = 0; i < kLabelBytes; ++i) byte(label[i]);
  return at;
}

// Overwrites the first five label bytes with a jump; the rest is not executed, as the jump is
// unconditional. With at = 0x2000 and target = 0x2100 the distance is 0x2100 - 0x2005 = 0xFB.
void Emitter::resolve_goto(uint32_t at, uint32_t target) {
  uint8_t* p = static_cast<uint8_t*>(arena::pointer(at));
  p[0] = tmpl(T::goto_jump).suffix[0];
  const uint32_t d = target - (at + 5);
  std::memcpy(p + 1, &d, 4);
}

// ---- Stubs, adapter and entry --------------------------------------------------------------------

namespace {

// Byte offsets within the stub block: trampoline, exit stub, adapter, the stubs 16 bytes apart,
// then the table of handler pointers. The assertions below keep each part from running into the
// next.
constexpr uint32_t kTrampolineAt = 0;
constexpr uint32_t kExitAt = 96;
constexpr uint32_t kAdapterAt = 128;
constexpr uint32_t kStubsAt = 256;
constexpr uint32_t kStubBytes = 16;
constexpr uint32_t kHandlerTableAt = 6144;
// Leaves space for at most (6144 - 256) / 16 = 368 stubs.
static_assert(kStubsAt + kStubCount * kStubBytes <= kHandlerTableAt);
static_assert(kHandlerTableAt + kStubCount * 8 <= 65536);

// The code generator's state: the stack pointer of the innermost entry running a brain (0:
// none; each entry keeps the one it replaced on its own stack, so an execute inside a brain
// nests and unwinds entry by entry), and whether the handler stubs are written.
struct CodegenState {
  uint64_t entry_frame = 0;
  bool stubs_ready = false;
  // Also clears stubs_ready, so the next codegen_init writes the whole block again.
  void reset() { *this = CodegenState{}; }
};
// Its address is copied into the trampoline and the exit stub, so the object must stay in one
// place for as long as they are used.
constinit CodegenState g_codegen;

// push rbx/rbp/r12-r15; push the outer entry's frame and make this one current (which also
// aligns the stack); r12 := entry; edi := element; clear the argument registers; call the
// brain; at kTrampolineResume put the outer frame back and restore.
constexpr uint32_t kFrameSlot1 = 12;   // imm64 of the first mov r11, &g_codegen.entry_frame
// The instruction after call r12: a brain that returns arrives here, and so does the exit stub.
constexpr uint32_t kTrampolineResume = 44;
constexpr uint32_t kFrameSlot2 = 46;   // imm64 of the second
// The zero runs are filled with the address of entry_frame by codegen_init. The seven pushes and
// the return address make 64 bytes, which puts the stack on a 16-byte boundary at the call.
constexpr uint8_t kTrampoline[] = {
    0x53, 0x55, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57,  // push rbx rbp r12 r13 r14 r15
    0x49, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0,                          // mov r11, &g_codegen.entry_frame
    0x41, 0xFF, 0x33,                                            // push qword [r11]
    0x49, 0x89, 0x23,                                            // mov [r11], rsp
    0x49, 0x89, 0xFC,                                            // mov r12, rdi
    0x89, 0xF7,                                                  // mov edi, esi
    0x31, 0xC0, 0x31, 0xDB, 0x31, 0xC9, 0x31, 0xD2, 0x31, 0xF6,  // xor eax ebx ecx edx esi
    0x41, 0xFF, 0xD4,                                            // call r12
    0x49, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0,                          // resume: mov r11, &g_codegen.entry_frame
    0x41, 0x8F, 0x03,                                            // pop qword [r11]
    0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C, 0x5D, 0x5B,  // pop r15 r14 r13 r12 rbp rbx
    0xC3,                                                        // ret
};
// Ties the hand-counted offsets to the bytes, so inserting an instruction without adjusting them
// does not compile.
static_assert(kTrampoline[kTrampolineResume] == 0x49 && kTrampoline[kFrameSlot1 - 1] == 0xBB &&
              kTrampoline[kFrameSlot2 - 1] == 0xBB);
static_assert(sizeof(kTrampoline) <= kExitAt - kTrampolineAt);

// The exit stub a stopped brain is moved to: the stack of the innermost entry, then its resume.
constexpr uint32_t kExitFrameSlot = 2;
// entry_frame holds RSP as it was just after the outer frame was pushed. Reloading it drops
// everything the brain and its calls put on the stack, and the pop at resume finds the outer frame
// on top, just as after a normal return.
constexpr uint8_t kExit[] = {
    0x49, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0,  // mov r11, &g_codegen.entry_frame
    0x49, 0x8B, 0x23,                    // mov rsp, [r11]
    0xE9, 0, 0, 0, 0,                    // jmp resume
};
static_assert(sizeof(kExit) <= kAdapterAt - kExitAt);

// Entered from a stub with the handler slot in r11d: stores the five argument registers and
// EDI into a CallRegs block on an aligned stack, calls handler(block), leaves through the exit
// stub when the watchdog asks the brain to stop, else reloads EBX..EDI from the block (EAX
// keeps the result) and returns to the brain.
constexpr uint8_t kAdapterHead[] = {
    0x55,                    // push rbp
    0x48, 0x89, 0xE5,        // mov rbp, rsp
    0x48, 0x83, 0xEC, 0x20,  // sub rsp, 32
    0x48, 0x83, 0xE4, 0xF0,  // and rsp, -16
    0x89, 0x04, 0x24,        // mov [rsp], eax
    0x89, 0x5C, 0x24, 0x04,  // mov [rsp+4], ebx
    0x89, 0x4C, 0x24, 0x08,  // mov [rsp+8], ecx
    0x89, 0x54, 0x24, 0x0C,  // mov [rsp+12], edx
    0x89, 0x74, 0x24, 0x10,  // mov [rsp+16], esi
    0x89, 0x7C, 0x24, 0x14,  // mov [rsp+20], edi
    0x48, 0x89, 0xE7,        // mov rdi, rsp
    0x48, 0xB8,              // mov rax, imm64 (the handler table)
};
// R11 still holds the slot, since the head leaves it alone. R10 is loaded only after the call
// because a C++ function may overwrite it.
constexpr uint8_t kAdapterCall[] = {
    0x42, 0xFF, 0x14, 0xD8,  // call [rax + r11*8]
    0x49, 0xBA,              // mov r10, imm64 (the watchdog's stop flag)
};
constexpr uint8_t kAdapterCheck[] = {
    0x41, 0x80, 0x3A, 0x00,  // cmp byte [r10], 0
    0x0F, 0x85,              // jne exit (r32 follows)
};
// Restoring RSP from RBP undoes the alignment step, whatever number of bytes that dropped.
constexpr uint8_t kAdapterTail[] = {
    0x8B, 0x5C, 0x24, 0x04,  // mov ebx, [rsp+4]
    0x8B, 0x4C, 0x24, 0x08,  // mov ecx, [rsp+8]
    0x8B, 0x54, 0x24, 0x0C,  // mov edx, [rsp+12]
    0x8B, 0x74, 0x24, 0x10,  // mov esi, [rsp+16]
    0x8B, 0x7C, 0x24, 0x14,  // mov edi, [rsp+20]
    0x48, 0x89, 0xEC,        // mov rsp, rbp
    0x5D,                    // pop rbp
    0xC3,                    // ret
};
// The pieces with their three filled-in fields come to 97 bytes, and 128 are available.
static_assert(sizeof(kAdapterHead) + 8 + sizeof(kAdapterCall) + 8 + sizeof(kAdapterCheck) + 4 +
                  sizeof(kAdapterTail) <=
              kStubsAt - kAdapterAt);


uint8_t* stubs_block() { return arena::block(arena::Block::brain_stubs); }

// Changes the rights of the whole block. A failure aborts at once, because the writes or the jumps
// that follow would fault anyway.
void protect_stubs(int prot) {
  if (mprotect(stubs_block(), arena::block_size(arena::Block::brain_stubs), prot) != 0) {
    std::perror("zuvel: mprotect");
    std::abort();
  }
}

}  // namespace

uint32_t stub_address(int stub) {
  return arena::address32(stubs_block()) + kStubsAt + uint32_t(stub) * kStubBytes;
}

// The inverse of stub_address. With the block at address B, B + 304 gives stub 3, while B + 310
// gives -1 because it is not the start of a stub.
int stub_at(uint32_t address) {
  const uint32_t first = arena::address32(stubs_block()) + kStubsAt;
  // Must come before the subtraction, which would wrap for a lower address.
  if (address < first) return -1;
  const uint32_t off = address - first;
  if (off % kStubBytes != 0 || off / kStubBytes >= uint32_t(kStubCount)) return -1;
  return int(off / kStubBytes);
}

// Writes the block once; later calls return true straight away. It returns false only when the
// arena cannot be set up.
bool codegen_init() {
  if (g_codegen.stubs_ready) return true;
  if (!arena::ready() && !arena::init()) return false;
  uint8_t* b = stubs_block();
  protect_stubs(PROT_READ | PROT_WRITE);
  // 0xCC is the breakpoint instruction, so a stray jump into an unused part traps instead of
  // running on.
  std::memset(b, 0xCC, arena::block_size(arena::Block::brain_stubs));
  std::memcpy(b + kTrampolineAt, kTrampoline, sizeof(kTrampoline));
  const uint64_t frame = uint64_t(uintptr_t(&g_codegen.entry_frame));
  std::memcpy(b + kTrampolineAt + kFrameSlot1, &frame, 8);
  std::memcpy(b + kTrampolineAt + kFrameSlot2, &frame, 8);
  std::memcpy(b + kExitAt, kExit, sizeof(kExit));
  std::memcpy(b + kExitAt + kExitFrameSlot, &frame, 8);
  // Both ends lie in the same block, so offsets suffice: 44 - (96 + 18) = -70, stored as a wrapped
  // unsigned value.
  const uint32_t to_resume = (kTrampolineAt + kTrampolineResume) - uint32_t(kExitAt + sizeof(kExit));
  std::memcpy(b + kExitAt + sizeof(kExit) - 4, &to_resume, 4);
  uint8_t* a = b + kAdapterAt;
  std::memcpy(a, kAdapterHead, sizeof(kAdapterHead));
  a += sizeof(kAdapterHead);
  const uint64_t table = uint64_t(uintptr_t(b + kHandlerTableAt));
  std::memcpy(a, &table, 8);
  a += 8;
  std::memcpy(a, kAdapterCall, sizeof(kAdapterCall));
  a += sizeof(kAdapterCall);
  const uint64_t stop = uint64_t(uintptr_t(watchdog::stop_flag()));
  std::memcpy(a, &stop, 8);
  a += 8;
  std::memcpy(a, kAdapterCheck, sizeof(kAdapterCheck));
  a += sizeof(kAdapterCheck);
  // Measured from the end of the four-byte field, at offset 200, so the distance is 96 - 200 =
  // -104.
  const uint32_t to_exit = kExitAt - uint32_t(a + 4 - b);
  std::memcpy(a, &to_exit, 4);
  a += 4;
  std::memcpy(a, kAdapterTail, sizeof(kAdapterTail));
  const uint32_t adapter = arena::address32(b + kAdapterAt);
  for (int s = 0; s < kStubCount; ++s) {
    uint8_t* p = b + kStubsAt + s * kStubBytes;
    const uint32_t at = stub_address(s);
    p[0] = 0x41;  // mov r11d, s
    p[1] = 0xBB;
    std::memcpy(p + 2, &s, 4);
    p[6] = 0xE9;  // jmp adapter
    // The two instructions take 6 + 5 = 11 bytes, and the jump counts from their end; for stub 0
    // that is 128 - (256 + 11) = -139.
    const uint32_t d = adapter - (at + 11);
    std::memcpy(p + 7, &d, 4);
    const Handler h = stub_handler(s);
    // The pointer sits in the table and not in the stub, so a handler can be exchanged without
    // changing any code.
    std::memcpy(b + kHandlerTableAt + s * 8, &h, 8);
  }
  protect_stubs(PROT_READ | PROT_EXEC);
  g_codegen.stubs_ready = true;
  return true;
}

// Builds the stubs on first use. A number out of range, or a failed set-up, yields
// pending_handler.
Handler stub_target(int stub) {
  if (stub < 0 || stub >= kStubCount || !codegen_init()) return &pending_handler;
  Handler h;
  std::memcpy(&h, stubs_block() + kHandlerTableAt + stub * 8, 8);
  return h;
}

Handler replace_stub_handler(int stub, Handler h) {
  // Runs before the write because it may build the block, which would otherwise overwrite the new
  // entry later.
  const Handler old = stub_target(stub);
  if (stub < 0 || stub >= kStubCount) return old;
  // The block cannot be executed until the second call, so no other thread may be running a brain
  // meanwhile.
  protect_stubs(PROT_READ | PROT_WRITE);
  std::memcpy(stubs_block() + kHandlerTableAt + stub * 8, &h, 8);
  protect_stubs(PROT_READ | PROT_EXEC);
  return old;
}

void native_enter(uint32_t entry, uint32_t element) {
  using Enter = void (*)(uint64_t, uint64_t);
  // The trampoline takes the code address in RDI and the element in ESI and passes the element on
  // in EDI. Control comes back here both when the brain returns and when the exit stub ends it.
  reinterpret_cast<Enter>(stubs_block() + kTrampolineAt)(entry, element);
}

// Tells where a stopped brain may be sent: the exit stub, or 0 when pc must be left alone. Only a
// pc inside brain code qualifies; in a handler, dropping the stack would abandon C++ frames
// halfway, and that case is left to the adapter's check of the stop flag.
uint64_t native_exit_for(uint64_t pc) {
  if (!g_codegen.stubs_ready || g_codegen.entry_frame == 0) return 0;
  const uint64_t code = uint64_t(uintptr_t(arena::block(arena::Block::brain_memory)));
  if (pc < code || pc >= code + kCodeBytes) return 0;
  return uint64_t(uintptr_t(stubs_block() + kExitAt));
}

void brain_memory_writable() { arena::brain_memory_writable(); }
void brain_memory_executable() { arena::brain_memory_executable(); }

}  // namespace brain
