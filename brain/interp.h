// The portable brain backend: an interpreter of the x86 instructions the code generator emits,
// executing the very bytes in brain memory. It runs brains on machines that are not x86-64 and
// checks the code generator on those that are. A brain the watchdog stops returns at once.
#pragma once
#include <cstdint>
#include <string>

namespace brain {

// Runs the compiled brain at entry with EDI = element and the other registers 0, until its
// return. Returns false (and stops the brain there) when the code does something the generator
// never emits: an unknown instruction, a memory operand outside the element's state and the
// temporaries, a jump outside the code, a call that is not a handler stub, a faulting division
// (or when the watchdog asked it to stop; then interp_fault() is empty).
bool interp_run(uint32_t entry, uint32_t element);

// Description of the last fault (empty when none happened since the last call).
const std::string& interp_fault();

}  // namespace brain
