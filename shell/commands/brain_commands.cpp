// `zuvel brain check|dump|run|functions|reference`: the brain compiler and executor on one brain file,
// compiled as the brain of element 0 ("Test") of a one-element project.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "project/brainfile.h"
#include "brain/codegen_x64.h"
#include "brain/compiler.h"
#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/project_file.h"
#include "project/objects.h"
#include "shell/commands/brain_reference.h"
#include "shell/commands/commands.h"

namespace shell {

namespace {

// The default element line (a camera) named "Test", with path as its brain.
std::string test_line(const std::string& base, const std::string& path) {
  return "Test|" + base +
         "cameras/default_.03d|./sounds/null_.wav|" + path +
         "|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|"
         "0|1|0|1/1/2/1020|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378";
}

// Compiles FILE as element 0's brain. Returns false (after printing the error text) when it
// does not compile.
// One-element project: element 0 is the default camera line named "Test" with path as brain.
void make_test_project(shell::CommandContext& ctx, const std::string& path) {
  core::strings_init();
  brain::set_base_folder(ctx.base);
  project::elements().last = 0;
  // Field 4 holds paths as a project file does ("./" is the base folder): the file named on
  // the command line goes in as the absolute path it names from here.
  const std::string file = std::filesystem::absolute(path).lexically_normal().string();
  core::assign(project::element_line(0), test_line(ctx.base, project::path_to_file(file).str()));
}

void ignore(std::string_view) {}

// Compiles the test project; prints the brain's messages in the terminal form on standard error
// (path as the user gave it). False when the brain does not compile.
bool compile_test(const std::string& path) {
  brain::set_error_reporter(&ignore);
  brain::set_warning_reporter(&ignore);
  brain::compile_all_brains();
  brain::set_error_reporter(nullptr);
  brain::set_warning_reporter(nullptr);
  const brain::BrainInfo& info = brain::brain_info(0);
  for (const brain::Diagnostic& d : info.diagnostics) std::fputs(brain::terminal_text(path, d).c_str(), stderr);
  return !info.failed;
}

bool choose_backend(shell::CommandContext& ctx) {
  if (brain::select_backend(ctx.brain_backend)) return true;
  std::fprintf(stderr, "zuvel: brain backend '%s' is not available here\n",
               ctx.brain_backend.c_str());
  return false;
}

int usage(const char* text) {
  std::fprintf(stderr, "usage: zuvel %s\n", text);
  return 2;
}

// The brain path goes into field 4 of the element line, which cannot hold a '|'.
bool usable_path(const std::string& path) {
  if (path.find('|') == std::string::npos) return true;
  std::fprintf(stderr, "zuvel: a brain path cannot contain '|': %s\n", path.c_str());
  return false;
}

}  // namespace

int cmd_brain_check(shell::CommandContext& ctx) {
  if (ctx.args.size() != 1) return usage("brain check FILE");
  if (!usable_path(ctx.args[0])) return 2;
  make_test_project(ctx, ctx.args[0]);
  if (!compile_test(ctx.args[0])) return 1;
  const brain::BrainInfo& info = brain::brain_info(0);
  std::printf("ok: %d statement%s, %d variable%s\n", info.statements,
              info.statements == 1 ? "" : "s", info.variables, info.variables == 1 ? "" : "s");
  return 0;
}

int cmd_brain_dump(shell::CommandContext& ctx) {
  if (ctx.args.size() != 1) return usage("brain dump FILE");
  if (!usable_path(ctx.args[0])) return 2;
  make_test_project(ctx, ctx.args[0]);
  if (!compile_test(ctx.args[0])) return 1;
  const brain::BrainInfo& info = brain::brain_info(0);
  std::string out;
  out.reserve((info.end - info.entry) * 3);
  char hex[4];
  for (uint32_t a = info.entry; a < info.end; ++a) {
    std::snprintf(hex, sizeof hex, "%02X", *static_cast<const uint8_t*>(arena::pointer(a)));
    if (!out.empty()) out += ' ';
    out += hex;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

int cmd_brain_run(shell::CommandContext& ctx) {
  std::string path;
  long passes = 1;
  for (size_t i = 0; i < ctx.args.size(); ++i) {
    const std::string& a = ctx.args[i];
    if (a == "--passes" && i + 1 < ctx.args.size()) {
      char* end = nullptr;
      passes = std::strtol(ctx.args[++i].c_str(), &end, 10);
      if (!end || *end || passes < 0) return usage("brain run FILE [--passes N]");
    } else if (path.empty()) {
      path = a;
    } else {
      return usage("brain run FILE [--passes N]");
    }
  }
  if (path.empty()) return usage("brain run FILE [--passes N]");
  if (!usable_path(path)) return 2;
  if (!choose_backend(ctx)) return 2;
  make_test_project(ctx, path);
  // The state pass without random spreads; the parameter list comes from the brain's header.
  project::read_declarations(0);
  project::InitOptions options;
  options.random_start = false;
  project::init_states(options, &brain::operand_word);
  if (!compile_test(path)) return 1;
  for (long p = 0; p < passes; ++p) brain::run_brains();
  std::string bytes;
  core::read_whole(path, bytes);
  const std::vector<brain::DeclaredVariable> decls = brain::declared_variables(bytes);
  const uint32_t* s = arena::state_of(0);
  // Values as the brain's author writes them: an element parameter as its element's index.
  for (size_t k = 0; k < decls.size() && k < 127; ++k) {
    const uint32_t v = s[project::variable_byte(int(k)) / 4];
    const int index = decls[k].kind == 1 ? arena::element_index(v) : -1;
    if (index >= 0) std::printf("%s=%d\n", decls[k].name.c_str(), index);
    else std::printf("%s=%d\n", decls[k].name.c_str(), int32_t(v));
  }
  return 0;
}

int cmd_brain_functions(shell::CommandContext& ctx) {
  bool pending_only = false;
  std::string name;
  for (const std::string& a : ctx.args) {
    if (a == "--pending") pending_only = true;
    else if (name.empty() && a[0] != '-') name = a;
    else return usage("brain functions [NAME] [--pending]");
  }
  if (!name.empty()) {
    // Brains are read without case, so the name is too.
    std::string lower = name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    const int i = brain::find_function(lower);
    if (i < 0) {
      std::fprintf(stderr, "zuvel: no built-in function '%s' (zuvel brain functions lists them)\n",
                   name.c_str());
      return 1;
    }
    std::fputs(function_page(i).c_str(), stdout);
    return 0;
  }
  for (int i = 0; i < brain::kFunctionCount; ++i) {
    const brain::Function& f = brain::function(i);
    if (pending_only && f.built) continue;
    std::printf("%s%s\n", function_line(i).c_str(), f.built ? "" : " (pending)");
  }
  if (pending_only) {
    for (int i = 0; i < brain::kFileInstructionCount; ++i) {
      const brain::FileInstruction& fi = brain::file_instruction(i);
      const brain::FileHandlerInfo& h = brain::file_handler(fi.handler);
      if (h.built) continue;
      const std::string text = "\"" + std::string(fi.prefix) + "\"";
      std::printf("%-40s %-12.*s %.*s (pending)\n", text.c_str(), int(brain::family_name(h.family).size()),
                  brain::family_name(h.family).data(), int(fi.text.size()), fi.text.data());
    }
  }
  return 0;
}

// Writes the reference page to --output FILE (only when its text changed), else prints it.
int cmd_brain_reference(shell::CommandContext& ctx) {
  std::string output;
  for (size_t i = 0; i < ctx.args.size(); ++i) {
    if (ctx.args[i] == "--output" && i + 1 < ctx.args.size()) output = ctx.args[++i];
    else return usage("brain reference [--output FILE]");
  }
  const std::string md = reference_markdown();
  if (output.empty()) {
    std::fputs(md.c_str(), stdout);
    return 0;
  }
  std::string old;
  if (core::read_whole(output, old) && old == md) return 0;
  if (!core::write_whole(output, md.data(), md.size(), core::Flush::to_disk)) {
    std::fprintf(stderr, "zuvel: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace shell
