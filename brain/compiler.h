// The brain compiler: reads brain files line by line and rewrites each statement text until
// nothing but one operand is left, emitting x86 code for every piece it reduces (see
// brain/codegen_x64.h). Compiles all brains of a project into brain memory, sharing the code of
// identical brain files, and reports failing brains with the system's messages.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brain {

// Messages (the system's own texts, used exactly as they stand).
namespace msg {
inline constexpr std::string_view too_many_variables = "Too many variables defined!";
inline constexpr std::string_view unknown_instruction = "Unknown instruction!";
inline constexpr std::string_view file_not_found = "File not found!";
inline constexpr std::string_view label_too_long = "Labels can't be longer than 16 characters";
inline constexpr std::string_view label_defined = "Label already defined";
inline constexpr std::string_view brackets = "Brackets nesting error!";
inline constexpr std::string_view if_nesting = "If...endif nesting error!";
inline constexpr std::string_view square_expected =
    "Square brackets '[' exected but round brackets '(' found instead!";
inline constexpr std::string_view element_left = "Variable 'element' must be left operand";
inline constexpr std::string_view operand_expected = "Variable (or value, or function) expected: ";
// Limits of this engine.
inline constexpr std::string_view memory_full = "Brain memory full!";
inline constexpr std::string_view too_many_labels = "Too many labels (more than 102)!";
inline constexpr std::string_view too_many_temporaries =
    "Too many temporaries (more than 1024) in one statement!";
inline constexpr std::string_view not_assignable = "Only a brain variable can be assigned!";
inline constexpr std::string_view file_too_large = "Brain file too large!";
}  // namespace msg

// One compile message in the terminal's terms: the brain file's line (1-based; 0 for messages
// about the whole file), that line as written, and the message.
struct Diagnostic {
  bool error = false;        // false: a warning
  int line = 0;
  std::string statement;
  std::string message;
};

// The terminal form: "path:23: message" and the line as written below it, indented; "path:
// message" for a message about the whole file. Ends with a line break.
std::string terminal_text(std::string_view path, const Diagnostic& d);

// What the compiler kept of one element's brain.
struct BrainInfo {
  uint32_t entry = 0;        // first code byte (element state word 21)
  uint32_t end = 0;          // one past the brain's final C3
  uint32_t checksum = 0;     // wrapping sum of the file's 32-bit words; 0 when missing
  int share = -1;            // element whose compiled code this element uses
  bool failed = false;
  std::string error;         // message box text of a failing brain, "" when it compiled
  std::vector<std::string> warnings;
  std::vector<Diagnostic> diagnostics;  // the error and the warnings, by line
  int statements = 0;        // lines compiled, declarations, labels and blank lines not counted
  int variables = 0;         // declared names
  int backward_gotos = 0;    // gotos to labels at or before the goto (loops)
  std::vector<uint32_t> gotos;  // positions of the goto jumps (each followed by 11 label bytes)
};

// Receives the message box text of a failing brain ("'Car' brain ERROR!|x = spedd (5)|...").
// The default shows the engine's message box with " OK ".
using ErrorReporter = void (*)(std::string_view text);
void set_error_reporter(ErrorReporter r);
// Receives warnings (a goto to a label the brain never defines); default standard error.
void set_warning_reporter(ErrorReporter r);

void set_editor_mode(bool on);
bool editor_mode();
// Set when any brain of the last compiled project failed.
bool brain_error_flag();

// Folder that "./" in play and globals file names stands for (ends with '/'). Defaults to the
// engine session's base folder (also after an empty text).
void set_base_folder(std::string_view base);

// Keep EAX instead of reloading a temporary just stored from it (on by default; off emits the
// plain templates).
void set_reuse_accumulator(bool on);

// Compiles the brains of elements 0..last_element (lines from the element line slots, field 1
// the name, field 4 the brain path; "-" is no brain): refills brain memory from its start, sets
// every element's brain entry (state word 21), reports each failing brain, resets the tick
// counter. Brain memory is writable during the compilation and executable afterwards.
void compile_all_brains(int last_element);
// The same for the loaded project (elements 0 to its last element index).
void compile_all_brains();

// Last compiled project.
int compiled_last_element();
const BrainInfo& brain_info(int element);

// True when address is the first byte of a brain of the last compilation.
bool valid_entry(uint32_t address);

// The wrapping sum of the little-endian 32-bit words of bytes (trailing 1 to 3 bytes ignored).
uint32_t brain_checksum(std::string_view bytes);

// The value of a constant operand as brains write it: a number, optionally with a unit suffix
// ("mt", "dg", "ms", "rm") and up to three decimals before it. False when text is no number.
bool constant_value(std::string_view text, int32_t& value);
// The initial value of a plain brain variable: its constant value, 0 for an empty text or any
// text that is no number.
int32_t operand_word(const char* text);
int32_t operand_word_view(std::string_view text);

// The declared names of a brain file, in declaration order (the k-th lives at byte 1020 - 4k).
struct DeclaredVariable {
  int kind;          // 0 var, 1 ele, 2 int, 3 met, 4 deg, 5 vel, 6 spi
  std::string name;
  std::string value; // text after the first '=', up to a second '=', trimmed
};
std::vector<DeclaredVariable> declared_variables(std::string_view file_bytes);

}  // namespace brain
