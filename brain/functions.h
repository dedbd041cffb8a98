// The built-in functions of the brain language: the 340-entry table (descriptor text, name,
// argument count, family, handler), the four file-instruction handlers, the register block a
// handler receives, and the placeholder that pending families call until their handlers land.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brain/function_list.h"
#include "core/arena.h"

namespace brain {

// Registers at a handler call. Arguments 1 to 5 arrive in EAX, EBX, ECX, EDX, ESI (in that
// order), EDI holds the current element. The handler's result becomes EAX; the other registers
// are as they were before the call. The adapter of the code generator fills this block from the
// machine registers, and the interpreter from its own register file.
struct CallRegs {
  int32_t eax, ebx, ecx, edx, esi;
  uint32_t edi;
};
static_assert(offsetof(CallRegs, eax) == 0 && offsetof(CallRegs, ebx) == 4 &&
              offsetof(CallRegs, ecx) == 8 && offsetof(CallRegs, edx) == 12 &&
              offsetof(CallRegs, esi) == 16 && offsetof(CallRegs, edi) == 20 &&
              sizeof(CallRegs) == 24);

using Handler = int32_t (*)(const CallRegs&);

// The state an element argument names, or nullptr when the value is not exactly the address of
// an element state (setters then do nothing, getters return 0).
inline uint32_t* element_arg(int32_t value) { return arena::element_state(uint32_t(value)); }

enum class Family : int {
  locals, globals, position, rotation, velocity, spin, credits, pocket, identity, arithmetic,
  angles, run_control, date_time, ports, motion, ground, collisions, tracks, scene, sprites,
  sound, input, network,
  count
};
std::string_view family_name(Family f);

struct Function {
  char descriptor[32];       // "1|abs|1|0|", NUL-padded
  std::string_view name;
  int arg_count;             // 0 to 5
  Family family;
  std::string_view handler_name;  // aliases share one handler
  Handler handler;           // pending_handler while the family is not built
  bool built;
  std::string_view args;     // argument names as a brain writes them: "e, t"
  std::string_view text;     // what it does or returns, with units
};

constexpr int kFunctionCount = 340;
const Function& function(int index);
// Index of the function with exactly this name, -1 when there is none.
int find_function(std::string_view name);

// Index of a function by name, for callers that know it exists (checked at start-up).
int function_index(std::string_view name);

// File instructions: statements with a quoted file name, compiled to a call of one of these
// handlers with the address of the NUL-terminated name in EAX (and the task flag in EBX for the
// run and play forms).
enum class FileHandler : int {
#define ZUVEL_FILE_ENUM(handler, family, status) handler,
  ZUVEL_BRAIN_FILE_HANDLERS(ZUVEL_FILE_ENUM)
#undef ZUVEL_FILE_ENUM
  count
};
struct FileInstruction {
  std::string_view prefix;  // "run(", written exactly, no blank before '('
  FileHandler handler;
  int task;                 // value loaded into EBX: 0 or 1; -1 when EBX is not loaded
  bool rewrite_paths;       // '\' -> '/', "./" -> base folder
  bool must_exist;          // the text between the first two quotes names an existing file
  std::string_view text;    // what it does, for the brain reference
};
constexpr int kFileInstructionCount = 6;
const FileInstruction& file_instruction(int index);

struct FileHandlerInfo {
  std::string_view name;
  Family family;
  Handler handler;
  bool built;
};
const FileHandlerInfo& file_handler(FileHandler h);

// Handler slots as the code generator's stubs number them: the 340 functions, then the file
// handlers.
constexpr int kFileStubBase = kFunctionCount;
constexpr int kStubCount = kFunctionCount + int(FileHandler::count);
Handler stub_handler(int stub);
inline int file_stub(FileHandler h) { return kFileStubBase + int(h); }

// The handlers of the built rows, defined by the families' own folders and bound once by the
// program above them all (shell/function_handlers.cpp); until then every row calls
// pending_handler. Indexed like the table and like FileHandler.
struct HandlerBinding {
  Handler functions[kFunctionCount];
  Handler files[int(FileHandler::count)];
};
void bind_handlers(const HandlerBinding& binding);

// The handler of every row whose family is not built yet: does nothing and returns 0.
int32_t pending_handler(const CallRegs& regs);

// The validated text of a file instruction: the NUL-terminated name the compiler stored, or
// nullptr when the address is not one of those names.
const char* file_instruction_text(int32_t address);

// Handlers written in this folder (rows with status built).
int32_t fn_execute(const CallRegs& regs);

}  // namespace brain
