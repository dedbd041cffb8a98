// The built-in function table, built once from brain/function_list.h.
#include "brain/functions.h"

#include <algorithm>
#include <array>

#include "brain/function_list.h"

namespace brain {

namespace {

#define ZUVEL_IS_BUILT_built true
#define ZUVEL_IS_BUILT_pending false

// Builds the text at compile time: marks 1 and 0 with name abs and one argument give "1|abs|1|0|",
// and the zeroed array supplies the padding. Each number must be a single digit, since it is
// written as one character.
constexpr std::array<char, 32> descriptor(int mark1, std::string_view name, int argc, int mark2) {
  std::array<char, 32> d{};
  size_t n = 0;
  d[n++] = char('0' + mark1);
  d[n++] = '|';
  for (char c : name) d[n++] = c;
  d[n++] = '|';
  d[n++] = char('0' + argc);
  d[n++] = '|';
  d[n++] = char('0' + mark2);
  d[n++] = '|';
  return d;
}

// The 7 stands for three digits and four bars, and 31 leaves room for the closing NUL, so a name
// may have up to 24 characters.
constexpr bool fits(std::string_view name) { return name.size() + 7 <= 31; }

struct Row {
  std::array<char, 32> descriptor;
  std::string_view name;
  int argc;
  Family family;
  std::string_view handler_name;
  bool built;
  std::string_view args;
  std::string_view text;
};

#define ZUVEL_ROW(m1, name, argc, m2, family, handler, status, args, text)                       \
  Row{descriptor(m1, name, argc, m2), name, argc, Family::family, #handler,                      \
      ZUVEL_IS_BUILT_##status, args, text},
const Row kRows[] = {ZUVEL_BRAIN_FUNCTIONS(ZUVEL_ROW)};
#undef ZUVEL_ROW
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kFunctionCount);

#define ZUVEL_FITS(m1, name, argc, m2, family, handler, status, args, text) \
  &&fits(name) && argc <= 5
static_assert(true ZUVEL_BRAIN_FUNCTIONS(ZUVEL_FITS), "descriptor longer than 31 characters");
#undef ZUVEL_FITS

Handler bound_or_pending(Handler h) { return h ? h : &pending_handler; }

void build();

constexpr std::string_view kFamilyNames[] = {
    "locals",     "globals",   "position", "rotation",  "velocity",    "spin",
    "credits",    "pocket",    "identity", "arithmetic", "angles",     "run_control",
    "date_time",  "ports",     "motion",   "ground",    "collisions",  "tracks",
    "scene",      "sprites",   "sound",    "input",     "network"};
// Checks only the count; the order of the names must be kept in step with the Family enum by hand.
static_assert(sizeof(kFamilyNames) / sizeof(kFamilyNames[0]) == size_t(Family::count));

constexpr FileInstruction kFileInstructions[kFileInstructionCount] = {
    {"run(", FileHandler::run_program, 0, false, false,
     "runs the command line as a program and waits until it ends"},
    {"run_task(", FileHandler::run_program, 1, false, false,
     "runs the command line as a program and goes on at once"},
    {"play(", FileHandler::play_media, 0, true, true,
     "plays a video or audio clip and waits until it ends (the file must exist)"},
    {"play_task(", FileHandler::play_media, 1, true, true,
     "plays a video or audio clip while the game goes on (the file must exist)"},
    {"globals_save(", FileHandler::globals_save, -1, true, false,
     "writes the globals of the range globals_io_set chose, one decimal value a line"},
    {"globals_load(", FileHandler::globals_load, -1, true, false,
     "reads the globals of the range globals_io_set chose, one decimal value a line"},
};

#define ZUVEL_FILE_ROW(handler, family, status) \
  {#handler, Family::family, &pending_handler, ZUVEL_IS_BUILT_##status},
constexpr FileHandlerInfo kFileHandlers[int(FileHandler::count)] = {
    ZUVEL_BRAIN_FILE_HANDLERS(ZUVEL_FILE_ROW)};
#undef ZUVEL_FILE_ROW
#define ZUVEL_COUNT(handler, family, status) +1
static_assert(0 ZUVEL_BRAIN_FILE_HANDLERS(ZUVEL_COUNT) == int(FileHandler::count));
#undef ZUVEL_COUNT

// The tables as built from the rows and the bound handlers (built on first use, rebuilt after
// a binding; reset() keeps the binding).
struct FunctionTables {
  Function table[kFunctionCount] = {};
  FileHandlerInfo file_table[int(FileHandler::count)] = {};
  bool ready = false;
  HandlerBinding bound{};  // zero until bind_handlers: every row calls pending_handler
  void reset() { ready = false; }
};
constinit FunctionTables g_tables;

void build() {
  if (g_tables.ready) return;
  for (int i = 0; i < kFunctionCount; ++i) {
    const Row& r = kRows[i];
    Function& f = g_tables.table[i];
    for (size_t k = 0; k < 32; ++k) f.descriptor[k] = r.descriptor[k];
    f.name = r.name;
    f.arg_count = r.argc;
    f.family = r.family;
    f.handler_name = r.handler_name;
    f.handler = r.built ? bound_or_pending(g_tables.bound.functions[i]) : &pending_handler;
    f.built = r.built;
    f.args = r.args;
    f.text = r.text;
  }
  for (int i = 0; i < int(FileHandler::count); ++i) {
    g_tables.file_table[i] = kFileHandlers[i];
    if (g_tables.file_table[i].built) g_tables.file_table[i].handler = bound_or_pending(g_tables.bound.files[i]);
  }
  g_tables.ready = true;
}

}  // namespace

std::string_view family_name(Family f) {
  const int i = int(f);
  return i >= 0 && i < int(Family::count) ? kFamilyNames[i] : std::string_view("?");
}

const Function& function(int index) {
  build();
  return g_tables.table[index];
}

int find_function(std::string_view name) {
  // Row numbers sorted by name, built once; names are unique.
  static const std::array<int16_t, kFunctionCount> sorted = [] {
    std::array<int16_t, kFunctionCount> a{};
    // Row numbers are sorted instead of the rows, because a row's position is also its stub
    // number. The names come from kRows, so no build() is needed first.
    for (int i = 0; i < kFunctionCount; ++i) a[size_t(i)] = int16_t(i);
    std::sort(a.begin(), a.end(), [](int16_t x, int16_t y) { return kRows[x].name < kRows[y].name; });
    return a;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [](int16_t r, std::string_view n) { return kRows[r].name < n; });
  // The search stops at the first name not less than the wanted one, which may be a different name
  // or the end, hence both tests.
  return it != sorted.end() && kRows[*it].name == name ? *it : -1;
}

int function_index(std::string_view name) { return find_function(name); }

const FileInstruction& file_instruction(int index) { return kFileInstructions[index]; }

const FileHandlerInfo& file_handler(FileHandler h) {
  build();
  return g_tables.file_table[int(h)];
}

Handler stub_handler(int stub) {
  if (stub >= 0 && stub < kFunctionCount) return function(stub).handler;
  if (stub >= kFileStubBase && stub < kStubCount) return file_handler(FileHandler(stub - kFileStubBase)).handler;
  return &pending_handler;
}

void bind_handlers(const HandlerBinding& binding) {
  g_tables.bound = binding;
  g_tables.ready = false;  // the tables are rebuilt with the bound handlers on their next use
}

int32_t pending_handler(const CallRegs&) { return 0; }

}  // namespace brain
