// The text-rewriting brain compiler. A statement is lower-cased, cut at ';', trimmed, its word
// operators, unary minus signs and comparison digraphs replaced by one-byte codes and its blanks
// removed; then the innermost reducible piece is compiled, its value stored in temporary N and
// the piece replaced by "@N", until one operand is left.
#include "brain/compiler.h"

#include <cstdio>
#include <cstring>

#include "project/brainfile.h"
#include "brain/codegen_x64.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "core/config.h"
#include "platform/messages.h"
#include "project/project_file.h"

namespace brain {

namespace {

// Operator codes inside the compiler.
constexpr char kUnary = '\xD1';
// Each operator becomes one byte, so scans can go character by character. The sign and
// negative-element codes are left out of is_operator on purpose: they belong to the operand they
// precede and must not split it.
constexpr char kOr = '\xF5';
constexpr char kXor = '\xF8';
constexpr char kLessEqual = '\xA3';
constexpr char kGreaterEqual = '$';
constexpr char kNotEqual = '!';
// Takes the place of '#' when a minus follows it: "element#-3" becomes "element\3", so the minus
// is not mistaken for a subtraction.
constexpr char kNegativeElement = '\\';

// Binary operators in the order they are reduced.
constexpr struct {
  // The table order is the precedence, and each entry is a level of its own. "5*3/2" reduces 3/2
  // to 1 first and then gives 5, because '/' stands before '*'. Moving an entry changes the result
  // of existing brains.
  char code;
  BinaryOp op;
} kPrecedence[] = {
    {'/', BinaryOp::div},       {'*', BinaryOp::mul},          {'-', BinaryOp::sub},
    {'+', BinaryOp::add},       {'=', BinaryOp::eq},           {kNotEqual, BinaryOp::ne},
    {'<', BinaryOp::lt},        {'>', BinaryOp::gt},           {kLessEqual, BinaryOp::le},
    {kGreaterEqual, BinaryOp::ge}, {kOr, BinaryOp::bit_or},    {'&', BinaryOp::bit_and},
    {kXor, BinaryOp::bit_xor},
};

inline bool is_operator(char c) {
  switch (c) {
    case '/': case '*': case '-': case '+': case '=': case kNotEqual: case '<': case '>':
    case kLessEqual: case kGreaterEqual: case kOr: case '&': case kXor:
      return true;
    default:
      return false;
  }
}
// Tells whether an argument still needs reducing before a call can take it as a single operand.
inline bool has_operator(std::string_view s) {
  for (char c : s)
    if (is_operator(c)) return true;
  return false;
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Lower case only, because lines are lower-cased before they are scanned. It bounds the backward
// search for a function name in front of '('.
inline bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}
inline bool starts_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

// Bottom entries of the if stack, which otherwise holds code addresses. An else or endif that
// finds the body marker on top has no open if and fails without popping it, so back() is valid
// throughout the statements.
constexpr uint32_t kSentinelBrain = 0xF1CAF1CA;
constexpr uint32_t kSentinelBody = 0xF1CAAC1F;
constexpr int kMaxLine = 1020;

// ---- Text helpers (the counted-string rules, on plain buffers) -----------------------------------

using core::to_int_view;
using core::trim_view;

// Thousandths: the integer part followed by the first three digits of the fraction.
int32_t thousandths(std::string_view s) {
  // Works on the text, not on a number: "1.5" becomes "1" + "500" = 1500, "2" becomes 2000, and
  // "0.1234" becomes "0123" = 123, cutting rather than rounding.
  const size_t dot = s.find('.');
  std::string t(s.substr(0, dot));
  std::string frac;
  if (dot != std::string_view::npos) {
    std::string_view rest = s.substr(dot + 1);
    // A second dot ends the fraction, so "1.2.3" is read as 1.2.
    frac = std::string(rest.substr(0, rest.find('.')));
  }
  // Padding first guarantees three digits for the cut below, even when there is no fraction at
  // all.
  frac += "000";
  t += frac.substr(0, 3);
  return to_int_view(t);
}

// Lower-cases A-Z and turns TAB into a blank.
void lower(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    else if (c == '\t') c = ' ';
  }
}
// Without a ';' find gives npos and the whole line stays. Quotes are not considered, so a ';'
// inside a quoted text also ends the line.
std::string_view cut_comment(std::string_view s) { return s.substr(0, s.find(';')); }
// One pass from left to right. Replaced text is not scanned again, so a replacement may contain
// the search text without looping.
void replace_all(std::string& s, std::string_view find, std::string_view repl) {
  if (s.empty() || find.empty() || s.find(find) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, find.size(), find) == 0) {
      out += repl;
      i += find.size();
    } else {
      out += s[i++];
    }
  }
  s.swap(out);
}
std::string name_part(std::string_view path) {
  const size_t p = path.find_last_of("\\/:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}
// Declaration test: "var " or "user" + kind word + blank. Returns the kind (0..6) and the
// prefix length, or -1.
int declaration_kind(std::string_view line, size_t& prefix) {
  // The prefix is written only when a kind is returned; callers must not read it after -1.
  if (starts_with(line, "var ")) {
    prefix = 4;
    return 0;
  }
  // "user" plus three letters fills indexes 0 to 6, so the blank sits at 7 and the name starts at
  // 8. An unknown kind word falls through to -1, and the line is then treated as a statement.
  if (starts_with(line, "user") && line.size() >= 8 && line[7] == ' ') {
    static constexpr std::string_view kinds[] = {"ele", "int", "met", "deg", "vel", "spi"};
    for (int k = 0; k < 6; ++k)
      if (line.substr(4, 3) == kinds[k]) {
        prefix = 8;
        return k + 1;
      }
  }
  return -1;
}

// ---- Compiler state ----------------------------------------------------------------------------

struct Symbol {
  std::string name;
  int kind;
  // Byte offset derived from the declaration's position in the file, counting from 0. It goes
  // unchanged into a variable operand.
  int32_t offset;
};

struct Goto {
  // Position returned by goto_placeholder. The jump is resolved only after the whole brain is
  // compiled, since its label may stand further down.
  uint32_t at;
  // Padded with blanks to the full 16 bytes, so that it can be compared with the label table by
  // memcmp.
  uint8_t label[kLabelBytes];
  int line;
  std::string text;
  std::string written;  // the line as the file has it
};

void default_error_reporter(std::string_view text) { platform::message(std::string(text), " OK "); }
void default_warning_reporter(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

// State of one compile run, plus settings that outlive it. Code grows up from code_begin while
// file texts grow down from the end of the code space; text_floor is the lowest byte taken by a
// text, and code has to stay below it.
struct Project {
  ErrorReporter error_reporter = &default_error_reporter;
  ErrorReporter warning_reporter = &default_warning_reporter;
  bool editor = false;
  bool error_flag = false;
  bool reuse_accumulator = true;
  bool base_set = false;
  std::string base;
  // -1 until the first run, which makes brain_info return the empty record for every element.
  int last = -1;
  BrainInfo info[arena::kElementCount];
  // Lets valid_entry check an address without searching all elements.
  std::vector<uint8_t> entries;        // bit per code byte: a brain starts here
  std::vector<uint32_t> texts;         // addresses of file instruction texts
  uint32_t code_begin = 0, text_floor = 0, text_top = 0;
};
Project g_project;

std::string base_folder() {
  if (g_project.base_set) return g_project.base;
  return core::base_folder();
}

// One instance compiles all brains in turn. A line goes from compile to statement, then for
// ordinary code through expression, which calls call and binary; these turn text into operands
// with resolve and emit through em. The first failure is kept in error and stops the line loop.
// Gotos are only collected here; compile_all_brains resolves them.
class BrainCompiler {
 public:
  // Compiles one brain at the emitter's position. file == nullptr: the file does not exist.
  void compile(const std::string* file, std::string_view path);
  // The brain of an element without one: a single return instruction.
  void compile_empty();

  // The caller must reset it to the start address and limit before each compile; compile itself
  // takes the position as it finds it.
  Emitter em;
  std::string error;
  std::string prefix;
  std::vector<std::string> warnings;
  std::vector<Goto> gotos;
  Diagnostic failure;        // the error in the terminal's terms
  int statements = 0;
  int variables = 0;
  uint32_t brain_begin = 0;
  // Address of the closing return, set when the body has compiled. Gotos to undefined labels are
  // sent here.
  uint32_t final_ret = 0;
  int backward_gotos = 0;

 private:
  void statement(std::string line);
  void file_instruction(const std::string& line);
  void label_definition(std::string_view label);
  void ordinary(std::string line);
  // Leaves the value in EAX. The optional flag tells whether a temporary was made for it: if true,
  // the result is also in the newest temporary; if false, the text was a single operand that was
  // just loaded.
  bool expression(std::string t, bool* reduced_out = nullptr);
  bool call(std::string_view text);
  bool binary(std::string_view left, BinaryOp op, std::string_view right);
  Operand resolve(std::string_view text);
  int new_temporary();
  // Keeps the first message, as later ones are mostly consequences of it. Returns false so that
  // callers can fail and leave in one statement.
  bool fail(std::string_view m) {
    if (error.empty()) error = m;
    return false;
  }
  static bool pad_label(std::string_view label, uint8_t out[kLabelBytes]);
  uint8_t* label_table() const;
  uint32_t store_text(std::string_view text);

  std::vector<Symbol> symbols_;
  // Addresses just after the pending conditional or else jumps, innermost last, above the two
  // markers.
  std::vector<uint32_t> ifs_;
  std::vector<std::pair<int, std::string>> if_lines_;  // line and text of each open if
  // Number handed out in the current statement; the newest temporary is this minus one, a relation
  // that expression depends on.
  int temporaries_ = 0;
  int line_number_ = 0;
  std::string line_text_;
  std::string written_;      // the current line as the file has it
};

uint8_t* BrainCompiler::label_table() const {
  // The table follows the code space: a 4-byte count, then entries of 20 bytes, each a 16-byte
  // name and a 4-byte absolute address.
  return arena::block(arena::Block::brain_memory) + kCodeBytes;
}

bool BrainCompiler::pad_label(std::string_view label, uint8_t out[kLabelBytes]) {
  // Exactly 16 characters still fit; there is no terminator. A longer label is refused rather than
  // cut, so two long names cannot become equal.
  if (label.size() > size_t(kLabelBytes)) return false;
  std::memset(out, ' ', kLabelBytes);
  std::memcpy(out, label.data(), label.size());
  return true;
}

int BrainCompiler::new_temporary() {
  // Numbers are not reused within a statement, so the limit applies to the reductions of one line,
  // not to those alive at once.
  if (temporaries_ >= kTemporaryCount) {
    fail(msg::too_many_temporaries);
    return -1;
  }
  return temporaries_++;
}

// File instruction texts live at the top of the code space, growing down towards the code.
uint32_t BrainCompiler::store_text(std::string_view text) {
  const uint32_t n = uint32_t(text.size()) + 1;
  // Asks for one byte more than the text so that the new limit cannot fall below the emission
  // point. With pos 100, floor 120 and 18 characters, n is 19 and 100 + 1 + 19 = 120 just fits:
  // the floor becomes 101 and the limit 100.
  if (g_project.text_floor < em.pos() + 1 + n) {
    fail(msg::memory_full);
    return 0;
  }
  g_project.text_floor -= n;
  std::memcpy(arena::pointer(g_project.text_floor), text.data(), text.size());
  static_cast<char*>(arena::pointer(g_project.text_floor))[text.size()] = 0;
  em.set_limit(g_project.text_floor - 1);  // one byte stays free for a failed brain's C3
  // Remembered so that file_instruction_text can recognise the address when the running brain
  // hands it back.
  g_project.texts.push_back(g_project.text_floor);
  return g_project.text_floor;
}

void BrainCompiler::compile_empty() {
  // The label table keeps the content of an earlier brain here. That does no harm because the goto
  // list is empty, so no label is looked up.
  error.clear();
  failure = Diagnostic{};
  statements = variables = 0;
  prefix.clear();
  warnings.clear();
  gotos.clear();
  backward_gotos = 0;
  brain_begin = em.pos();
  final_ret = em.pos();
  em.ret();
}

void BrainCompiler::compile(const std::string* file, std::string_view path) {
  error.clear();
  prefix.clear();
  warnings.clear();
  gotos.clear();
  symbols_.clear();
  ifs_.clear();
  if_lines_.clear();
  failure = Diagnostic{};
  statements = variables = 0;
  written_.clear();
  backward_gotos = 0;
  brain_begin = em.pos();
  // Clearing the count is enough: entries beyond it are not read.
  std::memset(label_table(), 0, 4);

  if (!file) {
    // Errors that concern the whole file return before failure is filled in. compile_all_brains
    // sees its empty message and builds a diagnostic without a line.
    error = "Brain not found (" + name_part(path) + ")!";
    return;
  }
  if (int64_t(file->size()) > project::kMaxBrainBytes) {
    error = msg::file_too_large;
    return;
  }
  ifs_.push_back(kSentinelBrain);

  // Declarations pass.
  {
    // All declarations are gathered before any statement, so a variable may be used above the line
    // that declares it.
    core::TextLines r(*file);
    std::string_view line;
    int k = 0;
    while (k < 128 && r.next_cut(line)) {
      std::string t(trim_view(cut_comment(line)));
      if (t.empty()) continue;
      lower(t);
      size_t p = 0;
      const int kind = declaration_kind(t, p);
      if (kind < 0) continue;
      std::string_view rest = std::string_view(t).substr(p);
      // Only the name counts here; a start value after '=' is left to declared_variables. Equal
      // names are both kept and both take a slot, but resolve finds the first.
      symbols_.push_back({std::string(trim_view(rest.substr(0, rest.find('=')))), kind, project::variable_byte(k)});
      ++k;
    }
    variables = k;
    // The loop ends on reaching 128, so the 128th declaration is already an error and 127 is the
    // most that compiles.
    if (k >= 128) {
      error = msg::too_many_variables;
      return;
    }
  }

  // Statements.
  ifs_.push_back(kSentinelBody);
  line_number_ = 0;
  core::TextLines r(*file);
  std::string_view cut;
  while (error.empty() && r.next_cut(cut)) {
    std::string raw(cut);
    // Kept in the file's own case and with its comment, less trailing blanks, so diagnostics can
    // quote the line as written.
    written_ = raw;
    while (!written_.empty() && (written_.back() == ' ' || written_.back() == '\t'))
      written_.pop_back();
    // Lower-cases the whole line, quoted texts included.
    lower(raw);
    // Counted before the empty-line test, so blank and comment-only lines keep the numbering in
    // step with the file.
    ++line_number_;
    std::string t(trim_view(cut_comment(raw)));
    prefix = t + " (" + std::to_string(line_number_) + ")|";
    if (t.empty()) continue;
    line_text_ = t;
    // An endif places a jump target here without emitting anything. Forgetting EAX at each new
    // line keeps a value known on one path from being assumed on the other.
    em.forget_accumulator();
    statement(std::move(t));
    // One test per line is enough, because a full emitter writes nothing more and the brain's code
    // is then given up.
    if (error.empty() && em.full()) error = msg::memory_full;
  }
  if (error.empty()) {
    // With every if closed, the body marker is on top again; anything else is the jump of an if
    // still waiting for its target.
    const uint32_t top = ifs_.back();
    ifs_.pop_back();
    if (top != kSentinelBody) {
      error = msg::if_nesting;
      // On the terminal the message names the if left open.
      failure.line = if_lines_.empty() ? line_number_ : if_lines_.back().first;
      failure.statement = if_lines_.empty() ? written_ : if_lines_.back().second;
      failure.message = std::string(msg::if_nesting) + " (this if is never closed)";
    } else {
      // Taken before the return is emitted, so it addresses the instruction itself.
      final_ret = em.pos();
      em.ret();
      if (em.full()) error = msg::memory_full;
    }
  }
  // An if left open has already filled in its own line, which is more useful than the last line
  // read here.
  if (!error.empty() && failure.message.empty()) {
    failure.line = line_number_;
    failure.statement = written_;
    failure.message = error;
  }
  failure.error = !error.empty();
  // The nesting error is kept bare: for an open if the prefix would name the last line of the
  // file. failure still carries the line in question.
  if (!error.empty() && error != msg::if_nesting) error = prefix + error;
}

void BrainCompiler::statement(std::string line) {
  const bool editor = g_project.editor;
  size_t p = 0;
  // Needs a non-empty line, which compile ensures. Declarations and label lines are not counted as
  // statements.
  if (declaration_kind(line, p) < 0 && line.back() != ':') ++statements;
  // a. File instructions.
  if (line.find('"') != std::string::npos) {
    // The quote test comes first, so any line with a quote is taken as a file instruction,
    // whatever it starts with.
    if (!editor) file_instruction(line);
    return;
  }
  // b. Declarations emit nothing.
  if (declaration_kind(line, p) >= 0) return;
  // c. goto
  if (starts_with(line, "goto ")) {
    if (editor) return;
    Goto g;
    if (!pad_label(std::string_view(line).substr(5), g.label)) {
      fail(msg::label_too_long);
      return;
    }
    g.at = em.goto_placeholder(g.label);
    // When memory ran out there is no placeholder to resolve, so the goto must not be recorded.
    // compile reports the full memory.
    if (em.full()) return;
    g.line = line_number_;
    g.text = line;
    g.written = written_;
    gotos.push_back(std::move(g));
    return;
  }
  // d. Label definitions.
  if (line.back() == ':') {
    label_definition(std::string_view(line).substr(0, line.size() - 1));
    return;
  }
  // e. Everything else.
  const std::string_view tail = ") editor";
  // Has to be found out before the next step strips the marker from the line.
  const bool ends_editor = line.size() >= tail.size() &&
                           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
  replace_all(line, tail, ")");
  if (editor) {
    // In editor mode only calls marked with the trailing word produce code; all other lines are
    // skipped.
    if (!ends_editor) return;
    call(line);
    // A marked call that cannot be compiled is dropped without failing the brain. In this mode
    // resolve already turns unknown symbols into 0.
    error.clear();
    return;
  }
  ordinary(std::move(line));
}

void BrainCompiler::label_definition(std::string_view label) {
  uint8_t name[kLabelBytes];
  if (!pad_label(label, name)) {
    fail(msg::label_too_long);
    return;
  }
  uint8_t* table = label_table();
  uint32_t count;
  std::memcpy(&count, table, 4);
  // The padded names are compared in full, so a second definition of a label is an error instead
  // of silently moving the target.
  for (uint32_t i = 0; i < count; ++i)
    if (std::memcmp(table + 4 + i * kLabelEntryBytes, name, kLabelBytes) == 0) {
      fail(msg::label_defined);
      return;
    }
  if (count >= uint32_t(kMaxLabels)) {
    fail(msg::too_many_labels);
    return;
  }
  uint8_t* e = table + 4 + count * kLabelEntryBytes;
  std::memcpy(e, name, kLabelBytes);
  // The label emits nothing: its address is that of whatever code comes next, or of the final
  // return when nothing does.
  const uint32_t at = em.pos();
  std::memcpy(e + kLabelBytes, &at, 4);
  ++count;
  std::memcpy(table, &count, 4);
  em.forget_accumulator();
}

void BrainCompiler::file_instruction(const std::string& line) {
  int which = -1;
  // The first matching prefix wins, so the table's order matters if one prefix begins with
  // another.
  for (int i = 0; i < kFileInstructionCount; ++i)
    if (starts_with(line, brain::file_instruction(i).prefix)) {
      which = i;
      break;
    }
  if (which < 0) {
    fail(msg::unknown_instruction);
    return;
  }
  const FileInstruction& fi = brain::file_instruction(which);
  std::string l = line;
  if (fi.rewrite_paths) {
    for (char& c : l)
      if (c == '\\') c = '/';
    replace_all(l, "./", base_folder());
  }
  // The quoted pieces, joined; an unterminated piece adds nothing.
  std::string text, first;
  int pieces = 0;
  // Quotes are taken in pairs: "a" x "b" gives the text ab with first = a. What stands between the
  // pairs is ignored.
  for (size_t at = l.find('"'); at != std::string::npos;) {
    const size_t close = l.find('"', at + 1);
    if (close == std::string::npos) break;
    const std::string piece = l.substr(at + 1, close - at - 1);
    if (pieces++ == 0) first = piece;
    text += piece;
    at = l.find('"', close + 1);
  }
  // Checked at compile time and on the first quoted piece only; the joined text need not be a file
  // name.
  if (fi.must_exist && !core::file_exists(first)) {
    fail(msg::file_not_found);
    return;
  }
  const uint32_t address = store_text(text);
  // store_text returns 0 when memory is full; that address must not reach the code.
  if (!error.empty()) return;
  // The handler gets the text's absolute address in EAX and, for instructions with a task number,
  // that number in EBX.
  em.load(kEax, {OperandKind::constant, int32_t(address), false});
  if (fi.task >= 0) em.load(kEbx, {OperandKind::constant, fi.task, false});
  em.call(file_stub(fi.handler));
}

void BrainCompiler::ordinary(std::string line) {
  // Must run before blanks are removed, since the blanks on both sides are what tell the operator
  // "or" from letters inside a name.
  replace_all(line, " and ", "&");
  replace_all(line, " or ", std::string_view(&kOr, 1));
  replace_all(line, " xor ", std::string_view(&kXor, 1));
  // Also tested while the blanks are present: "if x" is a condition, but a variable named "ifx" is
  // not.
  const bool is_if = starts_with(line, "if ");
  std::string t;
  t.reserve(line.size());
  for (char c : line)
    if (c != ' ') t += c;
  // Unary minus, and '#' '-' as the mark of a negative element reference.
  if (!t.empty()) {
    std::string u;
    u.reserve(t.size());
    u += t[0];
    for (size_t i = 1; i < t.size(); ++i) {
      // Looks at the rewritten text, not the source, so a mark placed one step earlier is seen
      // here.
      const char prev = u.back();
      const char c = t[i];
      if (c == '-' && prev == '#') {
        u.back() = kNegativeElement;
        continue;
      }
      // A minus after an operator, an opening bracket or a comma is a sign; after anything else it
      // subtracts. "a*-b" has a sign, "a-b" does not. This must precede the digraph step: in
      // "a<=-1" the previous character is still '=', whereas the one-byte code for "<=" is not in
      // the list.
      if (c == '-') {
        switch (prev) {
          case '=': case '<': case '>': case '/': case '*': case '-': case '+': case '(':
          case '[': case ',': case kOr: case '&': case kXor:
            u += kUnary;
            continue;
          default:
            break;
        }
      }
      u += c;
    }
    t.swap(u);
  }
  // Comparison digraphs.
  replace_all(t, "<=", std::string_view(&kLessEqual, 1));
  // Both spellings of each comparison give the same code. Being one byte, it no longer contains a
  // '=' that the assignment split below could find.
  replace_all(t, "=<", std::string_view(&kLessEqual, 1));
  replace_all(t, ">=", "$");
  replace_all(t, "=>", "$");
  replace_all(t, "<>", "!");
  replace_all(t, "><", "!");
  // Brackets.
  {
    // Checks pairing and kind for the whole line before any of its code is emitted; "(a[1)]" fails
    // although its counts match.
    char stack[kMaxLine + 8];
    int depth = 0;
    for (char c : t) {
      if (c == '(' || c == '[') {
        if (depth >= int(sizeof stack)) {
          fail(msg::brackets);
          return;
        }
        stack[depth++] = c;
      } else if (c == ')' || c == ']') {
        if (depth == 0 || stack[depth - 1] != (c == ')' ? '(' : '[')) {
          fail(msg::brackets);
          return;
        }
        --depth;
      }
    }
    if (depth != 0) {
      fail(msg::brackets);
      return;
    }
  }
  // Temporaries do not live past their statement, so each line starts again at number 0.
  temporaries_ = 0;

  if (is_if) {
    // Drops the "if", whose blank is already gone: "if a = 1" has become "ifa=1" and leaves "a=1".
    std::string cond = t.substr(2);
    // A minus at the start of a condition is a unary minus, as after '='.
    if (!cond.empty() && cond[0] == '-') cond[0] = kUnary;
    if (!expression(std::move(cond))) return;
    // The condition is in EAX now. The address kept here is that of the jump taken when it is
    // false, to be patched by the matching else or endif.
    ifs_.push_back(em.open_if());
    if_lines_.emplace_back(line_number_, written_);
    return;
  }
  if (t == "else") {
    // Emits the jump that ends the true part; the returned address is where the else part begins.
    // The if's own jump is patched to that address, and the new jump takes its place on the stack
    // until endif.
    const uint32_t after = em.open_else();
    const uint32_t open = ifs_.back();
    if (open == kSentinelBody) {
      fail(msg::if_nesting);
      return;
    }
    ifs_.pop_back();
    // The jump was not written, so there is nothing to patch.
    if (em.full()) return;
    em.patch(open, after);
    ifs_.push_back(after);
    return;
  }
  if (t == "endif") {
    const uint32_t open = ifs_.back();
    if (open == kSentinelBody) {
      fail(msg::if_nesting);
      return;
    }
    ifs_.pop_back();
    // Kept in step with the if stack: else swaps an address and leaves this list alone, endif
    // removes one entry from both.
    if (!if_lines_.empty()) if_lines_.pop_back();
    em.patch(open, em.pos());
    return;
  }
  // The first '=' assigns and the value ends before a second one. "x=a<=b" keeps its whole right
  // side because "<=" is already a single byte.
  const size_t eq = t.find('=');
  std::string_view value;
  if (eq != std::string::npos) {
    const size_t eq2 = t.find('=', eq + 1);
    value = std::string_view(t).substr(eq + 1, eq2 == std::string::npos ? std::string::npos
                                                                         : eq2 - eq - 1);
  }
  if (!value.empty()) {
    // The target is resolved first, so a wrong one is reported before any code for the value is
    // emitted.
    const Operand target = resolve(std::string_view(t).substr(0, eq));
    if (target.kind == OperandKind::error) return;
    if (target.kind != OperandKind::variable) {
      fail(msg::not_assignable);
      return;
    }
    if (!expression(std::string(value))) return;
    em.store_variable(target.value);
    return;
  }
  // No value to store: the line is compiled for its effect, typically a call, and what remains in
  // EAX is not used.
  expression(std::move(t));
}

// Each pass reduces one piece and starts over on the shortened text. "f(a+1)*2" becomes "f(@0)*2"
// by the argument group, "@1*2" by the call and "@2" by the multiplication. The last store leaves
// its value in EAX, so callers can use it directly.
bool BrainCompiler::expression(std::string t, bool* reduced_out) {
  bool reduced = false;
  for (;;) {
    if (!error.empty()) return false;
    // 1. An argument group holding an operator and no call.
    bool again = false;
    // A group runs to the next comma or ')'. One that contains '(' has to wait for its inner call:
    // in "f(1,g(2)+3)" first g(2) becomes @0, and the next pass finds "@0+3".
    for (size_t i = 0; i < t.size() && !again; ++i) {
      if (t[i] != '(' && t[i] != ',') continue;
      const size_t s = i + 1;
      size_t e = s;
      while (e < t.size() && t[e] != ',' && t[e] != ')') ++e;
      const std::string_view g = std::string_view(t).substr(s, e - s);
      if (g.find('(') != std::string_view::npos || !has_operator(g)) continue;
      if (!expression(std::string(g))) return false;
      // A group with an operator makes at least one temporary, so the newest one is its result.
      t.replace(s, e - s, "@" + std::to_string(temporaries_ - 1));
      again = true;
    }
    if (again) {
      reduced = true;
      continue;
    }
    // 2. The innermost call.
    const size_t close = t.find(')');
    if (close != std::string::npos) {
      // The first ')' with the nearest '(' before it is the innermost pair, so its arguments hold
      // no further call.
      const size_t open = t.rfind('(', close);
      if (open == std::string::npos) return fail(msg::brackets);
      // With no name before '(' the call gets an empty name and is refused: round brackets are for
      // arguments, square ones for grouping.
      size_t ns = open;
      while (ns > 0 && is_name_char(t[ns - 1])) --ns;
      const bool negate = ns > 0 && t[ns - 1] == kUnary;
      if (!call(std::string_view(t).substr(ns, close + 1 - ns))) return false;
      if (negate) em.negate_accumulator();
      const int n = new_temporary();
      if (n < 0) return false;
      // Stored at once, since the next call or load overwrites EAX.
      em.store_temporary(n);
      // The negation is applied here, so the unary minus goes with the call.
      const size_t from = negate ? ns - 1 : ns;
      t.replace(from, close + 1 - from, "@" + std::to_string(n));
      reduced = true;
      continue;
    }
    // 3. A square-bracket group.
    const size_t sq = t.find(']');
    if (sq != std::string::npos) {
      const size_t open = sq == 0 ? std::string::npos : t.rfind('[', sq - 1);
      if (open == std::string::npos) return fail(msg::brackets);
      bool inner = false;
      if (!expression(t.substr(open + 1, sq - open - 1), &inner)) return false;
      // A single operand in brackets, such as "[5]", was loaded without a temporary. One is made
      // here; otherwise the replacement below would name an older, unrelated value.
      if (!inner) {
        const int n = new_temporary();
        if (n < 0) return false;
        em.store_temporary(n);
      }
      t.replace(open, sq + 1 - open, "@" + std::to_string(temporaries_ - 1));
      reduced = true;
      continue;
    }
    // 4. Binary operations by precedence, left to right.
    for (const auto& p : kPrecedence) {
      // Takes the leftmost occurrence each time and searches again from the start, since the text
      // has changed. "10-4-3" becomes "@0-3" with @0 = 6, then 3.
      for (size_t at = t.find(p.code); at != std::string::npos; at = t.find(p.code)) {
        // Operands reach to the nearest operator on either side; a sign code does not stop the
        // scan and stays with its operand.
        size_t ls = at;
        while (ls > 0 && !is_operator(t[ls - 1])) --ls;
        size_t re = at + 1;
        while (re < t.size() && !is_operator(t[re])) ++re;
        if (re == at + 1)
          return fail(std::string(msg::operand_expected) + t.substr(ls, re - ls));
        if (!binary(std::string_view(t).substr(ls, at - ls), p.op,
                    std::string_view(t).substr(at + 1, re - at - 1)))
          return false;
        const int n = new_temporary();
        if (n < 0) return false;
        em.store_temporary(n);
        // Only now may the text change: binary was given views into it.
        t.replace(ls, re - ls, "@" + std::to_string(n));
        reduced = true;
      }
    }
    break;
  }
  if (reduced_out) *reduced_out = reduced;
  if (!reduced) {
    // Nothing was reduced, so the text is one operand and goes straight to EAX without a
    // temporary.
    const Operand o = resolve(t);
    if (o.kind == OperandKind::error) return false;
    em.load(kEax, o);
    return error.empty();
  }
  // A unary minus before the group that was the whole expression ("-[y + 1]").
  if (t.size() > 2 && t[0] == kUnary && t.compare(1, std::string::npos,
                                                  "@" + std::to_string(temporaries_ - 1)) == 0) {
    // EAX still holds the group's value from its store, so it can be negated in place. A new
    // temporary follows so that the newest one is again the result an outer expression refers to.
    // Inside a larger expression the sign is handled by resolve instead.
    em.negate_accumulator();
    const int n = new_temporary();
    if (n < 0) return false;
    em.store_temporary(n);
  }
  return error.empty();
}

bool BrainCompiler::call(std::string_view text) {
  const size_t open = text.find('(');
  const std::string_view name = text.substr(0, open);
  std::string args(open == std::string_view::npos ? std::string_view() : text.substr(open + 1));
  replace_all(args, ")", "");
  if (name.empty()) return fail(msg::square_expected);
  const int index = find_function(name);
  if (index < 0) return fail("Unknown function/instruction '" + std::string(name) + "'!");
  const Function& f = function(index);
  int count = 0;
  std::string_view parts[6];
  // "f()" has no arguments, while "f(,)" has two empty ones.
  if (!args.empty()) {
    size_t s = 0;
    for (;;) {
      const size_t c = args.find(',', s);
      // Counting goes on past six without storing, so the message below comes from a true count
      // and the array is not overrun.
      if (count < 6) parts[count] = std::string_view(args).substr(s, c == std::string::npos ? c : c - s);
      ++count;
      if (c == std::string::npos) break;
      s = c + 1;
    }
  }
  if (count != f.arg_count)
    return fail("'" + std::string(name) + "' requires " + std::to_string(f.arg_count) +
                " parameter(s)!");
  for (int i = 0; i < count; ++i) {
    const Operand o = resolve(parts[i]);
    if (o.kind == OperandKind::error) {
      // Set directly, not through fail, in order to replace the symbol message that resolve has
      // just recorded.
      error = "Unknown parameter '" + std::string(parts[i]) + "'!";
      return false;
    }
    em.load(Reg(i), o);
  }
  em.call(index);
  // Happens while compiling, not when the brain runs: the flag says that some brain uses this
  // function. compile_all_brains clears it at its start.
  if (name == "visual_picked") set_picking_flag(1);
  return true;
}

bool BrainCompiler::binary(std::string_view left, BinaryOp op, std::string_view right) {
  const Operand l = resolve(left);
  if (l.kind == OperandKind::error) return false;
  em.load(kEax, l);
  const Operand r = resolve(right);
  if (r.kind == OperandKind::error) return false;
  // An element is an address that has to be built in a register, and the arithmetic forms take
  // only constants, variables and temporaries on the right.
  if (r.kind == OperandKind::element) return fail(msg::element_left);
  em.binary(op, r);
  return true;
}

// Operands: element references, temporaries, numbers with unit suffixes, declared names.
bool number_value(std::string_view text, int32_t& value) {
  // A text converting to 0 is either zero or no number, hence the test for a leading 0. It comes
  // before the suffixes so that a variable such as "amt" is not read as a quantity in mt.
  const bool numeric = starts_with(text, "0") || starts_with(text, "-0") || to_int_view(text) != 0;
  if (!numeric) return false;
  if (text.size() >= 2) {
    const std::string_view suffix = text.substr(text.size() - 2);
    const std::string_view body = text.substr(0, text.size() - 2);
    // The suffixes name the units of the element line fields: one conversion for both.
    static constexpr struct {
      std::string_view suffix;
      project::Unit unit;
    } kSuffixes[] = {{"mt", project::Unit::position},
                     {"dg", project::Unit::rotation},
                     {"ms", project::Unit::velocity},
                     {"rm", project::Unit::spin}};
    for (const auto& u : kSuffixes) {
      if (suffix == u.suffix) {
        // "1.5mt" goes in as 1500 thousandths of the unit.
        value = project::convert_thousandths(u.unit, thousandths(body));
        return true;
      }
    }
  }
  const size_t n = text.size();
  // Judges the last two characters, or the only one: "-5" passes, "7k" does not although it starts
  // with a digit.
  const bool ok = n == 1 ? is_digit(text[0])
                         : is_digit(text[n - 1]) && (is_digit(text[n - 2]) || text[n - 2] == '-');
  if (!ok) return false;
  value = to_int_view(text);
  return true;
}

// Tries element references, temporaries, numbers and then declared names. Every path of the
// element branch returns, so a variable whose name begins with "element" is not found.
Operand BrainCompiler::resolve(std::string_view text) {
  Operand o;
  if (!text.empty() && text[0] == kUnary) {
    o.negate = true;
    text.remove_prefix(1);
  }
  const bool editor = g_project.editor;
  auto unknown = [&]() -> Operand {
    // The editor knows no variables or temporaries, so unresolved names stand for 0 and raise no
    // error.
    if (editor) return Operand{OperandKind::constant, 0, false};
    fail("Unknown symbol '" + std::string(text) + "'!");
    return Operand{};
  };
  if (starts_with(text, "element")) {
    // The bare word is the running element itself, at displacement 0.
    if (text.size() == 7) return Operand{OperandKind::element, 0, o.negate};
    const char mark = text[7];
    std::string_view digits = text.substr(8);
    if ((mark != '#' && mark != kNegativeElement) || digits.empty() || digits.size() > 3)
      return unknown();
    int n = 0;
    for (char c : digits) {
      if (!is_digit(c)) return unknown();
      n = n * 10 + (c - '0');
    }
    // Element references stay inside the 256 element states.
    if (n == 0 || n >= arena::kElementCount) return unknown();
    // The distance counts in whole element states: "#3" lies three states up, the negative mark
    // three states down. The sign of the reference is separate from the negation of the operand.
    return Operand{OperandKind::element, (mark == '#' ? n : -n) * arena::kStateBytes, o.negate};
  }
  if (!text.empty() && text[0] == '@') {
    std::string_view digits = text.substr(1);
    int n = 0;
    bool ok = !digits.empty() && digits.size() <= 4;
    for (size_t i = 0; ok && i < digits.size(); ++i) {
      if (!is_digit(digits[i])) ok = false;
      else n = n * 10 + (digits[i] - '0');
    }
    if (!ok || n >= kTemporaryCount) return unknown();
    if (editor) return Operand{OperandKind::constant, 0, false};
    return Operand{OperandKind::temporary, n, o.negate};
  }
  int32_t v = 0;
  // A sign before a constant is applied while compiling. The unsigned subtraction lets the
  // smallest integer wrap to itself, where a signed negation would overflow.
  if (number_value(text, v)) return Operand{OperandKind::constant, o.negate ? int32_t(0u - uint32_t(v)) : v, false};
  for (const Symbol& s : symbols_)
    if (s.name == text) {
      if (editor) return Operand{OperandKind::constant, 0, false};
      return Operand{OperandKind::variable, s.offset, o.negate};
    }
  return unknown();
}

BrainCompiler g_compiler;

void mark_entry(uint32_t address) {
  // The unsigned difference turns addresses below the code into large values, so one comparison
  // covers both ends. Offset 19 is bit 3 of byte 2.
  const uint32_t off = address - g_project.code_begin;
  if (off < kCodeBytes) g_project.entries[off >> 3] |= uint8_t(1u << (off & 7));
}

}  // namespace

// ---- Public interface ----------------------------------------------------------------------------

void set_error_reporter(ErrorReporter r) {
  // Null restores the default, so the pointer can be called without a test.
  g_project.error_reporter = r ? r : &default_error_reporter;
}
void set_warning_reporter(ErrorReporter r) {
  g_project.warning_reporter = r ? r : &default_warning_reporter;
}
void set_editor_mode(bool on) { g_project.editor = on; }
bool editor_mode() { return g_project.editor; }
bool brain_error_flag() { return g_project.error_flag; }
void set_base_folder(std::string_view base) {
  g_project.base = std::string(base);
  g_project.base_set = !base.empty();
}
// Takes effect with the next compile_all_brains, which passes it to the emitter.
void set_reuse_accumulator(bool on) { g_project.reuse_accumulator = on; }
int compiled_last_element() { return g_project.last; }

const BrainInfo& brain_info(int element) {
  static const BrainInfo none;
  if (element < 0 || element > g_project.last) return none;
  return g_project.info[element];
}

bool valid_entry(uint32_t address) {
  // Before the first compile there is no bit set to look into.
  if (g_project.entries.empty()) return false;
  const uint32_t off = address - g_project.code_begin;
  return off < kCodeBytes && (g_project.entries[off >> 3] >> (off & 7) & 1) != 0;
}

uint32_t brain_checksum(std::string_view bytes) {
  uint32_t sum = 0;
  // One to three bytes left at the end are not summed: a 10-byte file counts as two words. Equal
  // sums therefore do not prove equal files.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + i, 4);
    sum += w;
  }
  return sum;
}

bool constant_value(std::string_view text, int32_t& value) {
  return number_value(text, value);
}

int32_t operand_word_view(std::string_view text) {
  int32_t v = 0;
  // A text that is no number gives 0, the same as "0"; use constant_value to tell them apart.
  return number_value(text, v) ? v : 0;
}
int32_t operand_word(const char* text) { return operand_word_view(text ? text : ""); }

void compile_all_brains() { compile_all_brains(project::elements().last); }

std::vector<DeclaredVariable> declared_variables(std::string_view file_bytes) {
  std::vector<DeclaredVariable> out;
  core::TextLines r(file_bytes);
  std::string_view line;
  // Applies the same tests in the same order as the compiler's declarations pass, so the index in
  // this list is the variable's slot.
  while (out.size() < 128 && r.next_cut(line)) {
    std::string t(trim_view(cut_comment(line)));
    if (t.empty()) continue;
    lower(t);
    size_t p = 0;
    const int kind = declaration_kind(t, p);
    if (kind < 0) continue;
    const std::string_view rest = std::string_view(t).substr(p);
    const size_t eq = rest.find('=');
    DeclaredVariable d{kind, std::string(trim_view(rest.substr(0, eq))), {}};
    if (eq != std::string_view::npos) {
      const std::string_view v = rest.substr(eq + 1);
      // The start value stays text, lower-cased and trimmed, and ends before a second '='.
      d.value = std::string(trim_view(v.substr(0, v.find('='))));
    }
    out.push_back(std::move(d));
  }
  return out;
}

void compile_all_brains(int last_element) {
  if (last_element > arena::kElementCount - 1) last_element = arena::kElementCount - 1;
  codegen_init();
  // Must precede every write to code, texts or label table; the matching call at the end makes the
  // code runnable again.
  brain_memory_writable();
  Project& p = g_project;
  p.last = last_element;
  p.error_flag = false;
  set_picking_flag(0);
  uint8_t* memory = arena::block(arena::Block::brain_memory);
  p.code_begin = arena::address32(memory);
  p.text_top = p.text_floor = p.code_begin + kCodeBytes;
  p.entries.assign(kCodeBytes / 8, 0);
  p.texts.clear();

  enum class Source { none, missing, file };
  // The texts of all earlier elements are needed for the comparison below.
  static std::string files[arena::kElementCount];
  Source source[arena::kElementCount];

  BrainCompiler& c = g_compiler;
  c.em.set_reuse_accumulator(p.reuse_accumulator);
  uint32_t start = p.code_begin;
  for (int i = 0; i <= last_element; ++i) {
    BrainInfo& info = p.info[i];
    info = BrainInfo{};
    const std::string_view line = core::element_line(i).view();
    const std::string path(project::line_path(i, project::field::brain));
    const std::string_view name = core::field_view(line, 1, '|');
    files[i].clear();
    source[i] = path == "-" ? Source::none
                : core::read_whole(path, files[i]) ? Source::file
                                                   : Source::missing;
    info.checksum = source[i] == Source::file ? brain_checksum(files[i]) : 0;
    // Share with the last earlier element whose brain file is the same.
    int share = i;
    // The checksum is a quick filter and the full comparison decides. Elements without a brain
    // match each other and share one return instruction.
    for (int j = i - 1; j >= 0; --j)
      if (p.info[j].checksum == info.checksum && source[j] == source[i] &&
          (source[i] != Source::file || files[j] == files[i])) {
        share = j;
        break;
      }
    info.share = share;
    uint32_t* state = arena::state_of(i);
    if (share != i) {
      const BrainInfo& other = p.info[share];
      // The match may itself be a sharer, but its record is already complete. Nothing is emitted
      // or reported again, and the entry is already marked.
      info.entry = other.entry;
      info.end = other.end;
      info.failed = other.failed;
      info.error = other.error;
      info.warnings = other.warnings;
      info.diagnostics = other.diagnostics;
      info.statements = other.statements;
      info.variables = other.variables;
      info.backward_gotos = other.backward_gotos;
      info.gotos = other.gotos;
      state[project::word::brain_entry] = info.entry;
      continue;
    }
    const uint32_t texts_before = p.text_floor;
    const size_t text_count = p.texts.size();
    // The limit stays one byte under the texts, so a failed brain still has room for its return.
    c.em.reset(start, p.text_floor - 1);
    if (source[i] == Source::none) {
      c.compile_empty();
    } else {
      c.compile(source[i] == Source::file ? &files[i] : nullptr, path);
    }
    info.entry = start;
    info.statements = c.statements;
    info.variables = c.variables;
    if (!c.error.empty()) {
      // Messages about the whole file (missing, too large, too many variables) name no line.
      info.diagnostics.push_back(c.failure.message.empty() ? Diagnostic{true, 0, "", c.error}
                                                           : c.failure);
      p.error_flag = true;
      info.failed = true;
      info.error = "'" + std::string(name) + "' brain ERROR!|" + c.error;
      p.error_reporter(info.error);
      // Gives back the text space taken by the failed brain, together with its list entries.
      p.text_floor = texts_before;
      p.texts.resize(text_count);
      *static_cast<uint8_t*>(arena::pointer(start)) = 0xC3;
      // The partly written code is abandoned: a single return stands at the start, and the next
      // brain begins right behind it.
      start += 1;
      info.end = start;
    } else {
      // Gotos jump to their label; a goto to a label never defined jumps to the final C3.
      const uint8_t* table = arena::block(arena::Block::brain_memory) + kCodeBytes;
      uint32_t count;
      std::memcpy(&count, table, 4);
      for (const Goto& g : c.gotos) {
        uint32_t target = 0;
        bool found = false;
        for (uint32_t k = 0; k < count && source[i] == Source::file; ++k) {
          const uint8_t* e = table + 4 + k * kLabelEntryBytes;
          if (std::memcmp(e, g.label, kLabelBytes) == 0) {
            std::memcpy(&target, e + kLabelBytes, 4);
            found = true;
            break;
          }
        }
        if (!found) {
          // Not an error: the brain simply ends there, and a warning is recorded.
          target = c.final_ret;
          std::string label(reinterpret_cast<const char*>(g.label), kLabelBytes);
          // Removes the padding. For an all-blank label the search gives npos, and adding 1 makes
          // it 0, so everything is erased.
          label.erase(label.find_last_not_of(' ') + 1);
          c.warnings.push_back("'" + std::string(name) + "' brain WARNING!|" + g.text + " (" +
                               std::to_string(g.line) + ")|Label '" + label +
                               "' is never defined: the goto jumps to the end of the brain");
          info.diagnostics.push_back({false, g.line, g.written,
                                      "Label '" + label +
                                          "' is never defined: the goto jumps to the end of the brain"});
        } else if (target <= g.at) {
          // The label lies before its goto, so this jump can form a loop.
          ++c.backward_gotos;
        }
        c.em.resolve_goto(g.at, target);
        info.gotos.push_back(g.at);
      }
      start = c.em.pos();
      info.end = start;
      info.warnings = c.warnings;
      info.backward_gotos = c.backward_gotos;
      for (const std::string& w : info.warnings) p.warning_reporter(w);
    }
    mark_entry(info.entry);
    // The running element finds its code through this word; sharers get the same address.
    state[project::word::brain_entry] = info.entry;
  }
  set_tick_counter(0);
  start_run();
  brain_memory_executable();
}

std::string terminal_text(std::string_view path, const Diagnostic& d) {
  std::string s(path);
  if (d.line > 0) s += ":" + std::to_string(d.line);
  s += ": " + d.message + "\n";
  if (d.line > 0) s += "    " + d.statement + "\n";
  return s;
}

const char* file_instruction_text(int32_t address) {
  // Accepts only the exact start of a stored text; any other address gives null instead of being
  // read as a string.
  for (uint32_t a : g_project.texts)
    if (a == uint32_t(address)) return static_cast<const char*>(arena::pointer(a));
  return nullptr;
}

}  // namespace brain
