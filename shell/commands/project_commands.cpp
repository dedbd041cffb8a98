// Sub-commands of the project model: `zuvel inspect FILE` (by extension; other file kinds add a
// line to kInspectors) and `zuvel project resave IN.prj OUT.prj`.
#include <cstdio>
#include <optional>
#include <string>

#include "core/files.h"
#include "core/strings.h"
#include "project/aspect3d.h"
#include "project/element.h"
#include "project/project_file.h"
#include "shell/commands/commands.h"
#include "shell/commands/inspect_3d.h"
#include "shell/session.h"
#include "formats/wav.h"
#include "core/config.h"

namespace shell {
namespace {

void print_field(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Description, element count, then one line per element: index, name, type name, aspect,
// sound and brain path, separated by TABs. Nothing is written to disk.
int inspect_project(const std::string& path) {
  if (!core::file_exists(path)) {
    std::fprintf(stderr, "zuvel: cannot open the project %s\n", path.c_str());
    return 1;
  }
  project::project_load(path, project::BrainCopies::none);
  std::printf("description: ");
  print_field(project::current_project().description);
  std::printf("\nelements: %d\n", project::element_count());
  for (int i = 0; i <= project::elements().last; ++i) {
    const int type = core::to_int(project::line_field(i, project::field::type));
    std::printf("%d\t", i);
    print_field(project::line_field(i, project::field::name));
    std::printf("\t");
    const std::string_view type_name = project::element_type_name(type);
    if (type_name.empty()) std::printf("type %d", type);
    else print_field(type_name);
    for (int f : {project::field::aspect, project::field::sound, project::field::brain}) {
      std::printf("\t");
      print_field(project::line_path(i, f));
    }
    std::printf("\n");
  }
  return 0;
}

struct Inspector {
  const char* extension;  // lower case, with the dot
  int (*run)(const std::string& path);
};
const Inspector kInspectors[] = {
    {".prj", inspect_project},
    {".wav", [](const std::string& path) { return formats::inspect_wav(path.c_str()); }},
    {".3ds", inspect_3ds},
    {".x", inspect_x},
    {".a3d", inspect_shape},
    {".v3d", inspect_visual},
};

std::string lower_extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return ext;
}

}  // namespace

int cmd_inspect(CommandContext& ctx) {
  if (ctx.args.size() != 1) {
    std::fprintf(stderr, "usage: zuvel inspect FILE\n");
    return 2;
  }
  const std::string& path = ctx.args[0];
  const std::string ext = lower_extension(path);
  // The model, picture or sound named here is read wherever it is; a project's own resources
  // still come from the base folder.
  std::optional<core::ReadAnywhere> named;
  if (ext != ".prj") named.emplace();
  for (const Inspector& in : kInspectors)
    if (ext == in.extension) return in.run(path);
  std::fprintf(stderr, "zuvel: inspect does not know files of the kind '%s'\n", ext.c_str());
  return 2;
}

int cmd_project_resave(CommandContext& ctx) {
  if (ctx.args.size() != 2) {
    std::fprintf(stderr, "usage: zuvel project resave IN.prj OUT.prj\n");
    return 2;
  }
  if (!ctx.base.empty()) core::config().base = ctx.base;
  const std::string& in = ctx.args[0];
  const std::string& out = ctx.args[1];
  if (!core::file_exists(in)) {
    std::fprintf(stderr, "zuvel: cannot open the project %s\n", in.c_str());
    return 1;
  }
  project::project_load(in);
  if (project::current_project().load_faults > 0) {
    std::fprintf(stderr, "zuvel: %s is not saved: %s did not load whole (see above)\n", out.c_str(), in.c_str());
    return 1;
  }
  if (!project::project_save(out)) {
    std::fprintf(stderr, "zuvel: cannot write the project %s: %s (the files on disk were left as they were)\n",
                 out.c_str(), core::last_write_error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace shell
