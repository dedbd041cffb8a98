// An independent look at generated code: capstone decodes a brain from its first byte to its
// final C3 and every instruction must be one the generator means to emit, touching only the
// element's brain variables, the temporaries, handler stubs and the brain's own code.
#pragma once
#include <capstone/capstone.h>

#include <set>
#include <string>
#include <vector>

#include "brain/codegen_x64.h"
#include "brain/compiler.h"

namespace brain_test {

// Walks the machine code of one compiled brain with capstone and reports whether each instruction
// keeps to the permitted mnemonics, registers, memory ranges and branch targets. check_brain takes
// the byte range and goto positions from brain_info, so the element must have been compiled first,
// and hands them to check_code. The walk goes on after a broken rule, so the listing stays
// complete, but ends at a byte that does not decode.
struct Decoded {
  std::vector<std::string> lines;  // "mnemonic op_str"
  std::string problem;             // empty when the code is as it should be
};

// entry/end: the brain's bytes; gotos: positions of goto jumps (11 label bytes follow each).
inline Decoded check_code(uint32_t entry, uint32_t end, const std::vector<uint32_t>& gotos) {
  Decoded d;
  csh h;
  if (cs_open(CS_ARCH_X86, CS_MODE_64, &h) != CS_ERR_OK) {
    d.problem = "capstone";
    return d;
  }
  // Operands are read through insn->detail, which capstone fills only with this option on.
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  cs_insn* insn = cs_malloc(h);
  const std::set<std::string> allowed = {"mov", "add", "sub", "imul", "or", "and", "xor",
                                         "cmp", "test", "neg", "cdq", "idiv", "je", "jne",
                                         "jl", "jg", "jle", "jge", "jmp", "call", "ret"};
  const std::set<uint32_t> goto_at(gotos.begin(), gotos.end());
  const uint32_t temps = brain::temporary_address(0);
  uint64_t address = entry;
  const uint8_t* code = static_cast<const uint8_t*>(arena::pointer(entry));
  size_t size = end - entry;
  std::string last;
  auto problem = [&](const std::string& what) {
    // Only the first broken rule is kept, since later ones may just follow from it.
    if (d.problem.empty()) d.problem = what + " at +" + std::to_string(uint32_t(insn->address) - entry) +
                                       ": " + insn->mnemonic + " " + insn->op_str;
  };
  while (size > 0) {
    // This must be looked up before decoding, because cs_disasm_iter moves address on to the next
    // instruction.
    const bool is_goto = goto_at.count(uint32_t(address)) != 0;
    if (!cs_disasm_iter(h, &code, &size, &address, insn)) {
      d.problem = "undecodable byte at +" + std::to_string(uint32_t(address) - entry);
      break;
    }
    d.lines.push_back(std::string(insn->mnemonic) + (insn->op_str[0] ? " " : "") + insn->op_str);
    last = insn->mnemonic;
    if (!allowed.count(insn->mnemonic)) problem("unexpected instruction");
    const cs_x86& x = insn->detail->x86;
    for (int i = 0; i < x.op_count; ++i) {
      const cs_x86_op& op = x.operands[i];
      if (op.type == X86_OP_MEM) {
        // Variables are the 127 words at offsets 516 to 1020 from RDI.
        const bool variable = op.mem.base == X86_REG_RDI && op.mem.index == X86_REG_INVALID &&
                              op.mem.disp >= 516 && op.mem.disp <= 1020 && op.mem.disp % 4 == 0;
        // Temporaries are reached by absolute address, with no base or index register: 1024 words
        // from temps on.
        const bool temporary = op.mem.base == X86_REG_INVALID && op.mem.index == X86_REG_INVALID &&
                               op.mem.disp >= temps && op.mem.disp <= temps + 4092 &&
                               (op.mem.disp - temps) % 4 == 0;
        if (!variable && !temporary) problem("memory outside the variables and temporaries");
        if (op.size != 4) problem("not a 32-bit access");
      } else if (op.type == X86_OP_REG) {
        const x86_reg r = op.reg;
        if (r != X86_REG_EAX && r != X86_REG_EBX && r != X86_REG_ECX && r != X86_REG_EDX &&
            r != X86_REG_ESI && r != X86_REG_EDI)
          problem("unexpected register");
      } else if (op.type == X86_OP_IMM) {
        const std::string m = insn->mnemonic;
        if (m == "call" && brain::stub_at(uint32_t(op.imm)) < 0) problem("call of no stub");
        // The first letter covers jmp and the conditional jumps alike; end itself is already
        // outside.
        if (m[0] == 'j' && (uint64_t(op.imm) < entry || uint64_t(op.imm) >= end))
          problem("jump outside the brain");
      }
    }
    // Variables are addressed through RDI, so loading EDI would redirect each later access to
    // them.
    if (last == "mov" && x.op_count == 2 && x.operands[0].type == X86_OP_REG &&
        x.operands[0].reg == X86_REG_EDI)
      problem("EDI changed");
    if (is_goto) {
      if (std::string(insn->mnemonic) != "jmp" || insn->size != 5) problem("goto is no jmp");
      // Label bytes are data and would decode as nonsense. The skip is capped at what is left, as
      // size is unsigned and would wrap round below 0.
      const size_t skip = 11 < size ? 11 : size;
      code += skip;
      size -= skip;
      address += skip;
    }
  }
  // An empty range ends here too, since last is then still empty.
  if (d.problem.empty() && last != "ret") d.problem = "brain does not end in ret";
  cs_free(insn, 1);
  cs_close(&h);
  return d;
}

inline Decoded check_brain(int element) {
  const brain::BrainInfo& info = brain::brain_info(element);
  return check_code(info.entry, info.end, info.gotos);
}

}  // namespace brain_test
