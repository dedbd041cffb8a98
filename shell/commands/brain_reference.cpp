// The reference of the brain language: `zuvel brain functions [NAME]` and the Markdown page
// `zuvel brain reference` writes (docs/brain-reference.md), both made from the one function
// table, the file-instruction table, the compiler's messages and the scan-code table.
#include "shell/commands/brain_reference.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "brain/compiler.h"
#include "brain/functions.h"
#include "core/files.h"
#include "platform/scancodes.h"

namespace shell {

namespace {

// Heading of each family in the reference, in the order of the brain::Family enum.
constexpr std::string_view kFamilyTitles[] = {
    "Brain variables and state words", "Globals", "Position", "Rotation", "Velocity", "Spin",
    "Credits (score)", "Pocket bytes, signals and flags", "Identity and queries", "Arithmetic",
    "Angles", "Run control", "Date and time", "Hardware ports", "Motion and physics",
    "Ground and boundary", "Collisions and visibility", "Tracks, splines and races",
    "Scene, lights, fog and visuals", "Sprites and counters", "Sound and media", "Input",
    "Network"};
// The titles are indexed by the integer value of the family, so a family added without a title
// would make reference_markdown read past the array. This check compares the counts only; keeping
// the titles in enum order is up to whoever edits either list.
static_assert(sizeof(kFamilyTitles) / sizeof(kFamilyTitles[0]) == size_t(brain::Family::count));

// The other names of the function at index i (rows that share its handler).
std::vector<std::string_view> aliases_of(int i) {
  // The scan covers the whole table, so names before and after i are both found, in table order.
  // The views own no characters and depend on the table's names staying in place.
  std::vector<std::string_view> out;
  const brain::Function& f = brain::function(i);
  for (int k = 0; k < brain::kFunctionCount; ++k)
    if (k != i && brain::function(k).handler_name == f.handler_name) out.push_back(brain::function(k).name);
  return out;
}

// The separator goes in only once s holds text, so "a" and "b" with ", " give "a, b", one name
// gives itself and an empty list gives an empty string.
std::string joined(const std::vector<std::string_view>& names, std::string_view sep) {
  std::string s;
  for (std::string_view n : names) {
    if (!s.empty()) s += sep;
    s += n;
  }
  return s;
}

// The match is on the exact argument name as the function table spells it. The same eight names
// are written out in the "Built-in functions" text of reference_markdown, so a new element
// argument name belongs in both places; missing here, example_of would declare it as a number
// variable.
bool is_element_arg(std::string_view a) {
  return a == "e" || a == "t" || a == "e1" || a == "e2" || a == "from" || a == "to" ||
         a == "parent" || a == "camera";
}

// Cuts at a comma followed by a blank: "e, n" gives "e" and "n", while "a,b" stays one piece. An
// empty argument text gives an empty list, so a function without arguments gets an example with
// empty brackets.
std::vector<std::string> split_args(std::string_view args) {
  std::vector<std::string> out;
  while (!args.empty()) {
    const size_t comma = args.find(", ");
    out.emplace_back(args.substr(0, comma));
    // The last piece has no separator after it. Without the break, npos + 2 would wrap round to 1,
    // dropping one character and cutting up the last argument again.
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 2);
  }
  return out;
}

// A call as a brain would write it: elements become element and element#1, numbers become
// variables of the same name, declared above it.
std::string example_of(const brain::Function& f) {
  // Declarations and call grow side by side in one pass over the arguments, because the
  // declarations must come out above the call. For a function f with arguments "e, n, t" decl
  // becomes "var n" and call becomes "f(element, n, element#1)".
  std::string decl, call = std::string(f.name) + "(";
  bool first_element = true;
  const std::vector<std::string> args = split_args(f.args);
  for (size_t k = 0; k < args.size(); ++k) {
    if (k) call += ", ";
    if (is_element_arg(args[k])) {
      // Only the first element argument is the running element; the second and later ones are all
      // written element#1, so a call with two elements shows two different ones.
      call += first_element ? "element" : "element#1";
      first_element = false;
    } else {
      decl += "var " + args[k] + "\n";
      call += args[k];
    }
  }
  call += ")";
  // A '1' at the start of the descriptor makes the example store the value. The variable result is
  // then declared too, since a brain can assign only to declared variables. Both forms end in a
  // newline, which the line loop of function_page needs.
  const bool yields = f.descriptor[0] == '1';
  return decl + (yields ? "var result\nresult = " + call : call) + "\n";
}

// The argument text is used as the table has it, so the lists, the single page and the Markdown
// rows show one spelling.
std::string signature(const brain::Function& f) {
  return std::string(f.name) + "(" + std::string(f.args) + ")";
}

// Appends one row such as "| a | b |". The number of cells is not checked against the header, so a
// caller must pass as many as its table has columns; an empty cell still gets its bars. A cell
// must not contain a line break, which would end the row early.
void add_table_row(std::string& md, const std::vector<std::string>& cells) {
  md += "|";
  for (const std::string& c : cells) {
    std::string cell;
    // A bare '|' inside a cell would start another column, so it is written with a backslash
    // before it.
    for (char ch : c) cell += ch == '|' ? std::string("\\|") : std::string(1, ch);
    md += " " + cell + " |";
  }
  md += "\n";
}

// Keys by set-1 code, named as SDL names them; keys sending the E0 prefix share the code of
// their keypad twin.
std::map<int, std::vector<std::string>> keys_by_code() {
  // An ordered map makes the key table come out by rising code, whatever order SDL numbers its
  // keys in. Names under one code keep SDL's order.
  std::map<int, std::vector<std::string>> keys;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const platform::ScanCode code = platform::scan_code_of(sc);
    // Code 0 is taken as "no set-1 code", so such keys get no row.
    if (code.code == 0) continue;
    const char* name = SDL_GetScancodeName(SDL_Scancode(sc));
    // SDL gives an empty string, not null, for a scancode without a name; those would leave blank
    // entries in the list.
    if (!name || !*name) continue;
    keys[code.code].push_back(name);
  }
  return keys;
}

}  // namespace

std::string function_line(int i) {
  const brain::Function& f = brain::function(i);
  char head[64];
  // The widths are minimums: a signature of up to 40 characters and a family name of up to 12 make
  // a head of 54 characters, inside the 64. The family name is printed with an explicit length
  // because a view need not end in a zero byte. The description is added outside the buffer, so
  // its length has no limit here.
  std::snprintf(head, sizeof head, "%-40s %-12.*s ", signature(f).c_str(),
                int(brain::family_name(f.family).size()), brain::family_name(f.family).data());
  return head + std::string(f.text);
}

// The index must be a valid one; cmd_brain_functions turns away the negative result of
// find_function before it calls this. The text ends with a newline, so it can be printed as it is.
std::string function_page(int i) {
  const brain::Function& f = brain::function(i);
  std::string s = signature(f) + "\n  " + std::string(f.text) + "\n";
  s += "  family: " + std::string(brain::family_name(f.family)) + "\n";
  const std::vector<std::string_view> aliases = aliases_of(i);
  if (!aliases.empty()) s += "  also: " + joined(aliases, ", ") + "\n";
  if (!f.built) s += "  not built yet: does nothing and returns 0\n";
  s += "example:\n";
  std::string ex = example_of(f);
  // Indents the example line by line. This relies on example_of ending its last line with a
  // newline: find would otherwise return npos, nl + 1 would wrap to 0 and the loop would start
  // over without end.
  for (size_t at = 0; at < ex.size();) {
    const size_t nl = ex.find('\n', at);
    s += "  " + ex.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  return s;
}

// The page is built in memory as one string and carries no date or path, so unchanged tables give
// the same text. cmd_brain_reference relies on that when it compares the page with the old file
// and skips the write.
std::string reference_markdown() {
  std::string md;
  md += "# The brain language\n\n";
  md += "Made by `zuvel brain reference` from the engine's own tables at every build; edit the "
        "tables, not this page. `zuvel brain functions NAME` shows one function with an "
        "example.\n\n";

  // From here to the operators the text is written by hand, limits and numbers included, so a
  // change in the language has to be carried over here. File instructions, functions, key codes
  // and part of the compile messages are taken from the tables.
  md += "## A brain\n\n";
  md += "A brain is a text file (`.brn`), one statement per line, run from its first line to "
        "its last once a tick (30 ticks a second) for every element that uses it and is on. "
        "Lines are read without case (`X` and `x` are one name), `;` starts a comment that runs "
        "to the end of the line (a `;` cannot appear inside a statement), blanks and tabs at "
        "both ends are dropped. The only value is the signed 32-bit integer.\n\n";

  md += "## Declarations\n\n";
  // The limit of 127 also stands in the "128 or more declarations" row below and in the loop of
  // cmd_brain_run that prints the variables.
  md += "Each declaration makes one variable of the element, anywhere in the file, at most 127 "
        "a brain; `local(e, n)` reads the n-th (from 0) of another element. Parameters are "
        "variables whose value is set per element (in the project's element line, field 35); "
        "the comment lines right after a parameter describe it. `= value` gives the starting "
        "value.\n\n";
  md += "| line begins with | declares | value written as |\n|---|---|---|\n";
  add_table_row(md, {"`var `", "a variable", "a number, with a unit if wanted (`var v = 2ms`)"});
  add_table_row(md, {"`userele `", "a parameter holding an element", "the element's index"});
  add_table_row(md, {"`userint `", "a parameter holding a whole number", "a decimal number"});
  add_table_row(md, {"`usermet `", "a parameter in metres", "metres (`2.5`)"});
  add_table_row(md, {"`userdeg `", "a parameter in degrees", "degrees"});
  add_table_row(md, {"`uservel `", "a parameter in metres per second", "metres per second"});
  add_table_row(md, {"`userspi `", "a parameter in revolutions per minute", "turns a minute"});
  md += "\n`user` and the kind word are written together (`userint laps = 3`); `user int` is no "
        "declaration. Names may not begin with `element`.\n\n";

  md += "## Statements\n\n";
  md += "| statement | meaning |\n|---|---|\n";
  add_table_row(md, {"`x = expression`", "stores the value in variable x (only a declared "
                                         "variable can be assigned)"});
  add_table_row(md, {"`function(arguments)`", "calls a built-in function for its effect"});
  add_table_row(md, {"`if expression`", "runs the lines up to the matching `else` or `endif` "
                                        "when the value is not 0 (`if` needs a blank after it)"});
  add_table_row(md, {"`else`", "the other branch of the open `if`"});
  add_table_row(md, {"`endif`", "closes the open `if` (`end if` works too)"});
  add_table_row(md, {"`name:`", "a label, at most 16 characters"});
  add_table_row(md, {"`goto name`", "goes on at the label (a label the brain never defines is "
                                    "reported and the goto jumps to the end of the brain)"});
  add_table_row(md, {"`run(\"...\")` and the other file instructions", "below"});
  md += "\n";

  md += "## Numbers and units\n\n";
  // These figures hang together: 512 angle units times 360 degrees is 184320 a turn, and 512000 /
  // 512 makes 1000 coarse units to the metre.
  md += "Positions are in position units, 512000 to the metre (y is up); coarse units are "
        "position units / 512. Angles are in angle units, 512 to the degree (184320 a turn); "
        "rotation x is pitch, y heading, z roll. Velocities are position units per tick, spins "
        "angle units per tick; a tick is 1/30 second. Scales are per mille, colours 0 to 255. "
        "Functions that test something give -1 for true and 0 for false; comparisons give 1 "
        "and 0; any value but 0 counts as true.\n\n";
  md += "A number may carry a unit; its digits may then have a decimal point with up to three "
        "decimals. Without a unit a number is a whole number (`1.5` is no number).\n\n";
  md += "| suffix | unit | value | example |\n|---|---|---|---|\n";
  add_table_row(md, {"`mt`", "metres", "position units", "`1.5mt` = 768000"});
  add_table_row(md, {"`dg`", "degrees", "angle units", "`90dg` = 46080"});
  // 512000 / 30 is 17066.67 position units per tick for one metre per second. The example is 20
  // times the rounded 17067, which is 341340, not the 341333 of the exact quotient.
  add_table_row(md, {"`ms`", "metres per second", "position units per tick", "`20ms` = 341340"});
  // One turn a minute is 184320 / 1800 ticks = 102.4 angle units per tick, so six make 614.4,
  // shown as the whole number 614.
  add_table_row(md, {"`rm`", "revolutions per minute", "angle units per tick", "`6rm` = 614"});
  md += "\n";

  md += "## Element references\n\n";
  md += "An element is a value like any other (the address of its state); functions take it as "
        "their `e` or `t` argument.\n\n";
  md += "| written | element |\n|---|---|\n";
  add_table_row(md, {"`element`", "the element whose brain runs"});
  add_table_row(md, {"`element#2`", "the element two places after it in the project"});
  add_table_row(md, {"`element#-1`", "the element just before it (`element#0` is no name)"});
  add_table_row(md, {"`first_element()`, `last_element()`, `element_index(e, n)`",
                     "element 0, the last element, the element n places after e"});
  add_table_row(md, {"a `userele` parameter", "the element whose index the project sets"});
  md += "\nA function that finds no element returns 0.\n\n";

  md += "## Operators\n\n";
  // Division coming before multiplication matters with whole numbers: by this order 7*3/2 is
  // 7*[3/2] = 7*1 = 7, where working from left to right would give 10.
  md += "Round brackets are for calls only; group with square brackets: `x = 2 + [3 * y]`. "
        "Operators are worked in this order, each left to right, before the next: `/`, `*`, "
        "`-`, `+`, `=`, `<>` (or `><`), `<`, `>`, `<=` (or `=<`), `>=` (or `=>`), ` or `, "
        "` and `, ` xor `. So `a*b/c` is `a*[b/c]` and `a-b+c` is `[a-b]+c`; group to be "
        "sure. `/` truncates toward zero; comparisons give 1 or 0; ` and `, ` or `, ` xor ` "
        "work bit by bit and need a blank on each side. A `-` in front of a value, call or "
        "group negates it.\n\n";

  md += "## File instructions\n\n";
  md += "Statements with a file name or command line in double quotes, the prefix written "
        "exactly (no blank before `(`). `./` in a file name is the base folder.\n\n";
  md += "| statement | effect |\n|---|---|\n";
  for (int i = 0; i < brain::kFileInstructionCount; ++i) {
    const brain::FileInstruction& fi = brain::file_instruction(i);
    // The row adds the quoted name and the closing bracket, so the prefix in the table has to
    // include its opening bracket: "run(" is shown as run("...").
    add_table_row(md, {"`" + std::string(fi.prefix) + "\"...\")`", std::string(fi.text)});
  }
  md += "\n`run(` and `run_task(` start a program only when allowed: with a display the engine "
        "asks once per project and command line, without one it needs `--allow-run`.\n\n";

  md += "## Built-in functions\n\n";
  md += "Argument names: `e`, `t`, `e1`, `e2`, `from`, `to`, `parent`, `camera` are elements, "
        "the others numbers. A function is called with exactly its number of arguments.\n\n";
  // The whole table is scanned once per family, so functions of one family need not stand together
  // in it. Rows are gathered apart from md so that a family without rows gets no heading.
  for (int fam = 0; fam < int(brain::Family::count); ++fam) {
    std::string rows;
    for (int i = 0; i < brain::kFunctionCount; ++i) {
      const brain::Function& f = brain::function(i);
      if (int(f.family) != fam) continue;
      const std::vector<std::string_view> aliases = aliases_of(i);
      // An alias is listed once, under the first of its names.
      bool later = false;
      // The search for an earlier name ignores the family. When names of one handler lie in
      // different families, the row therefore stands in the section of the first name alone, with
      // the others in its last column.
      for (int k = 0; k < i; ++k) later = later || brain::function(k).handler_name == f.handler_name;
      if (later) continue;
      std::string also;
      for (std::string_view a : aliases) also += (also.empty() ? "`" : ", `") + std::string(a) + "`";
      add_table_row(rows, {"`" + signature(f) + "`", std::string(f.text), also});
    }
    if (rows.empty()) continue;
    md += "### " + std::string(kFamilyTitles[fam]) + "\n\n";
    md += "| function | does or returns | also named |\n|---|---|---|\n" + rows + "\n";
  }

  md += "## Compile messages\n\n";
  md += "The first error ends the brain's compilation: the element's brain then does nothing. "
        "In the engine the message box shows `'NAME' brain ERROR!`, the line (lower-cased, "
        "without its comment) with its number in brackets, and the message; on the command "
        "line `zuvel brain check` and `zuvel check` print `file:line: message`.\n\n";
  md += "| message | cause |\n|---|---|\n";
  // Puts the message in quotes and copies it into the page at once, so a temporary string may be
  // passed, as some rows below do.
  auto msg_row = [&](std::string_view text, const char* cause) {
    add_table_row(md, {"\"" + std::string(text) + "\"", cause});
  };
  // Messages with a placeholder such as NAME are typed out here and must be kept in step with the
  // compiler by hand; rows that use brain::msg follow its constants.
  msg_row("Brain not found (NAME)!", "the brain file does not exist");
  msg_row(brain::msg::too_many_variables, "128 or more declarations");
  msg_row(brain::msg::unknown_instruction, "a line with a double quote that is none of the file "
                                    "instructions");
  msg_row(brain::msg::file_not_found, "`play(` or `play_task(` names a file that does not exist");
  msg_row(brain::msg::label_too_long, "a label or goto of more than 16 characters");
  msg_row(brain::msg::label_defined, "the same label twice");
  msg_row(brain::msg::brackets, "a bracket left open, closed twice, or crossed (`[(])`)");
  msg_row(brain::msg::if_nesting, "an `else` or `endif` without an open `if`, or an `if` never closed");
  msg_row("Unknown symbol 'NAME'!", "a name that is no number, element reference or declared "
                                    "variable (`1.5` without a unit, a misspelt variable)");
  msg_row("Unknown function/instruction 'NAME'!", "a call to a name that is no built-in "
                                                  "function");
  msg_row(brain::msg::square_expected, "round brackets used for grouping");
  msg_row("'NAME' requires N parameter(s)!", "a call with the wrong number of arguments");
  msg_row("Unknown parameter 'TEXT'!", "an argument that is no value");
  msg_row(brain::msg::element_left, "an element reference on the right of an operator");
  msg_row(std::string(brain::msg::operand_expected) + "TEXT", "an operator with nothing after it");
  msg_row(brain::msg::not_assignable, "an assignment to something that is no declared variable");
  msg_row(brain::msg::too_many_labels, "more than 102 labels in one brain");
  msg_row(brain::msg::too_many_temporaries, "a statement too long to compile");
  msg_row(brain::msg::memory_full, "the project's brains do not fit in brain memory");
  msg_row(brain::msg::file_too_large, "a brain file too large to read");
  md += "\nA `goto` to a label the brain never defines is not an error: it is named as a "
        "warning (\"Label 'NAME' is never defined: the goto jumps to the end of the brain\").\n\n";

  md += "## Key scan codes\n\n";
  md += "`keyboard(code)` is true while the key with that PC (set 1) scan code is down: the "
        "arrows are up 72, down 80, left 75, right 77. Keys that share a code with a keypad "
        "key (the arrows and keypad 8, 2, 4, 6) are the same key to a brain.\n\n";
  md += "| code | keys |\n|---|---|\n";
  for (const auto& [code, names] : keys_by_code()) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    add_table_row(md, {std::to_string(code), list});
  }
  md += "\n";

  md += "## Joystick values\n\n";
  md += "| function | value |\n|---|---|\n";
  // The centred example, worked through: with axis 0, a = 100 and b = 0, q is 1000 * (0 - 100) /
  // 2000 = -50, and taking away b leaves -50.
  add_table_row(md, {"`joy1_x(a, b)` (and `y`, `z`, `joy2_...`)",
                     "the axis mapped between a and b: a at full right or down, b at full left "
                     "or up, the middle when centred; `joy1_x(0, 100)` is 50 centred. When a > b "
                     "the value is q - b with q = (1000 - axis)(b - a)/2000, so `joy1_x(100, 0)` "
                     "is -50 centred"});
  // Button n sits at bit (n + 4) mod 32: button 0 at bit 4 (16), button 28 back at bit 0 (1) and
  // button 31 at bit 3 (8).
  add_table_row(md, {"`joy_b(m)`, `joy2_b(m)`",
                     "buttons AND mask: 16 tests button 0, 32 button 1, 64 button 2 ... ; mask "
                     "bits 1, 2, 4, 8 test buttons 28 to 31"});
  // East is a quarter turn clockwise from north: 90 degrees * 512 = 46080.
  add_table_row(md, {"`joy1_dir1()` ... `joy1_dir4()`",
                     "hat 1 to 4: -1 centred, else the direction in angle units clockwise from "
                     "north (east 46080)"});
  add_table_row(md, {"`joy1_xr()`, `joy1_yr()`, `joy1_zr()`", "rotations as the device gives "
                                                              "them"});
  md += "\nWithout a joystick every value is 0 (axes give the middle of a..b).\n";
  return md;
}

}  // namespace shell
