// Code generation of brains: x86-64 machine code in brain memory. The byte templates are those
// of the 32-bit reference wherever the 64-bit encoding means the same; kTemplates names every
// template with its bytes, and for the few whose 64-bit form differs (absolute temporaries,
// handler calls, the division guard) the reference bytes they replace. Handlers are reached
// through stubs in the brain_stubs block and one adapter onto the C++ calling convention.
#pragma once
#include <cstdint>
#include <string_view>

#include "brain/functions.h"

namespace brain {

// Brain memory layout: code, then the label table of the brain being compiled.
constexpr uint32_t kBrainMemoryBytes = 524288;
constexpr uint32_t kCodeBytes = 522240;
constexpr uint32_t kLabelTableBytes = 2048;
constexpr int kMaxLabels = 102;     // (2048 - 4) / 20
constexpr int kLabelBytes = 16;
constexpr int kLabelEntryBytes = 20;
constexpr int kTemporaryCount = 1024;
static_assert(kCodeBytes + kLabelTableBytes == kBrainMemoryBytes);
static_assert(4 + kMaxLabels * kLabelEntryBytes <= int(kLabelTableBytes));

// Argument registers in call order.
enum Reg : int { kEax = 0, kEbx = 1, kEcx = 2, kEdx = 3, kEsi = 4 };

enum class OperandKind : int { error = -1, constant = 0, variable = 1, element = 2, temporary = 3 };
struct Operand {
  OperandKind kind = OperandKind::error;
  int32_t value = 0;   // constant; variable byte offset; element displacement; temporary number
  bool negate = false; // written with unary minus (variables and temporaries only)
};

enum class BinaryOp : int { div, mul, sub, add, eq, ne, lt, gt, le, ge, bit_or, bit_and, bit_xor };

// 32-bit field appended after a template's bytes.
enum class Field : uint8_t { none, i32, d32, a32, r32 };

enum class T : int {
  // per register (argument order EAX, EBX, ECX, EDX, ESI)
  load_constant, load_variable, load_temporary, element_base, element_add, negate,
  // statements
  store_variable, store_temporary, call, ret, if_test, else_jump, goto_jump,
  // division
  sign_extend, idiv_ecx, divide_guarded, divide_by_zero, divide_by_minus_one,
  // arithmetic with EAX
  imul_constant, imul_variable, imul_temporary,
  sub_constant, sub_variable, sub_temporary,
  add_constant, add_variable, add_temporary,
  or_constant, or_variable, or_temporary, or_ebx,
  and_constant, and_variable, and_temporary, and_ebx,
  xor_constant, xor_variable, xor_temporary, xor_ebx,
  // comparisons
  copy_to_ebx, compare_constant, compare_variable, compare_temporary,
  je_2, jne_2, jl_2, jg_2, jle_2, jge_2, clear_eax,
  count
};

struct Template {
  std::string_view name;
  uint8_t prefix_len;
  uint8_t prefix[4];
  uint8_t reg[5];        // the register byte per argument register; all 0 for no register byte
  uint8_t suffix_len;
  uint8_t suffix[24];
  Field field;
  std::string_view reference;  // reference bytes this template replaces; empty when identical
  std::string_view meaning;
};
extern const Template kTemplates[int(T::count)];
inline const Template& tmpl(T t) { return kTemplates[int(t)]; }

// The reference's register text: register names, then per argument register the load-constant
// opcodes, load-variable bytes, element-address bytes (two groups), load-temporary bytes and
// negate bytes. The per-register columns of kTemplates agree with it (checked at start-up).
inline constexpr std::string_view kRegisterText =
    "eax|ebx|ecx|edx|esi|184|187|185|186|190|135|159|143|151|183|199|223|207|215|247|192|195|193|"
    "194|198|5|29|13|21|53|216|219|217|218|222";
bool register_text_agrees();

// Writes code at the emission point inside [begin, limit) of brain memory. All positions are
// absolute 32-bit addresses. When the code would pass the limit nothing more is written and
// full() turns true.
class Emitter {
 public:
  void reset(uint32_t begin, uint32_t limit);
  uint32_t pos() const { return pos_; }
  void set_pos(uint32_t p);
  uint32_t limit() const { return limit_; }
  void set_limit(uint32_t l) { limit_ = l; }
  bool full() const { return full_; }
  void clear_full() { full_ = false; }

  // Keep EAX instead of reloading the temporary that was just stored from it.
  void set_reuse_accumulator(bool on) { reuse_ = on; }
  // Forget what EAX holds (a jump may land here).
  void forget_accumulator() { acc_at_ = 0; }

  void load(Reg r, const Operand& o);     // argument load, with the negation it carries
  void store_variable(int32_t offset);
  void store_temporary(int n);
  void negate_accumulator();
  void call(int stub);
  void ret();
  uint32_t open_if();                     // returns the position just after the jump
  uint32_t open_else();
  void patch(uint32_t after_jump, uint32_t target);
  void binary(BinaryOp op, const Operand& right);  // EAX := EAX op right
  uint32_t goto_placeholder(const uint8_t label[kLabelBytes]);
  void resolve_goto(uint32_t at, uint32_t target);

 private:
  bool room(uint32_t n);
  void byte(uint8_t b) { *reinterpret_cast<uint8_t*>(uintptr_t(pos_++)) = b; }
  void word(uint32_t w);
  void put(T t, Reg r = kEax);
  void put(T t, Reg r, int32_t value);
  void put(T t, int32_t value) { put(t, kEax, value); }
  void operand_field(T t, const Operand& o);  // the field a variable or temporary form takes
  T form(T constant_form, const Operand& o);   // constant / variable / temporary form of an op

  uint32_t begin_ = 0, pos_ = 0, limit_ = 0;
  bool full_ = false;
  bool reuse_ = true;
  uint32_t acc_at_ = 0;  // EAX equals temporary acc_temp_ while pos_ == acc_at_
  int acc_temp_ = -1;
};

// Absolute address of temporary n.
uint32_t temporary_address(int n);
// Code address of stub s (a handler call target) and the stub a call target names (-1: none).
uint32_t stub_address(int stub);
int stub_at(uint32_t address);

// The handler a stub calls (the table inside the brain_stubs block, which both backends use).
Handler stub_target(int stub);
// Replaces the handler of one stub and returns the one it had; for tests that need a handler
// of a family that is not built yet.
Handler replace_stub_handler(int stub, Handler h);

// Writes the entry trampoline, the adapter, the stubs and their handler table into the
// brain_stubs block and makes it executable. Idempotent. False when the arena is missing.
bool codegen_init();

// Runs compiled code natively: EDI = element, the other registers 0, then calls entry.
void native_enter(uint32_t entry, uint32_t element);
// For the watchdog's signal: the exit stub when pc lies in the code of brain memory while a
// native brain runs (moving pc there leaves the innermost brain as its return would), else 0.
uint64_t native_exit_for(uint64_t pc);

// Brain memory protection (W^X).
void brain_memory_writable();
void brain_memory_executable();

}  // namespace brain
