// The studio's projects: listing the kit folders of "projects/" and the file jobs on them.
#include "tools/studio/projects.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/config.h"
#include "core/files.h"
#include "core/strings.h"
#include "project/element.h"
#include "project/project_file.h"
#include "tools/browsers/browser.h"
#include "tools/browsers/browser_internal.h"
#include "tools/gui.h"

namespace tools::studio {
namespace {

namespace fs = std::filesystem;

// Enough of a project file for its description and every element line (257 lines of at most
// 1022 bytes); the brain sections after them are not read.
constexpr int64_t kInfoBytes = 300000;

// Relative to the base folder; project_new puts core::config().base in front of it.
constexpr const char* kStarter = "projects/myprj/default.prj";

void say(const std::string& text) { message_box(text, " OK ", ""); }

// Copy, rename and the name check all get the .col path here, so the pair is named by one rule.
std::string collision_of(const std::string& prj) {
  return std::string(project::collision_path(prj).view());
}

// The folder of path with every link and ".." followed; empty when it does not exist.
fs::path real_folder(const fs::path& path) {
  std::error_code ec;
  // Only the folder is resolved, so the file itself need not exist yet; project_new relies on this
  // when it tests a path before creating anything.
  fs::path folder = fs::canonical(path.parent_path(), ec);
  return ec ? fs::path() : folder;
}

bool exists_here(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link whose target is gone still counts as an
  // occupied name.
  return fs::symlink_status(core::resolve_path(path), ec).type() != fs::file_type::not_found &&
         !ec;
}

// The new project's path in folder for a typed name, or "" after saying why not.
std::string free_target(const std::string& folder, const std::string& typed) {
  const std::string name = project_file_name(typed);
  if (name.empty()) {
    say("A project name needs at least one letter or digit.");
    return "";
  }
  const std::string path = folder + name + ".prj";
  // A .col left without its project also blocks the name, since otherwise the new project would
  // take over or overwrite a collision map that is not its own.
  if (exists_here(path) || exists_here(collision_of(path))) {
    say("There is already a project named " + name + " in " + folder + "|Choose another name.");
    return "";
  }
  return path;
}

// Copies the project file and its collision file (when there is one); on a failure neither
// new file is left behind.
bool copy_project(const std::string& from, const std::string& to) {
  if (!core::copy_file(from, to)) {
    say(project::write_failure_text(to));
    return false;
  }
  const std::string col_from = collision_of(from);
  // A project without a .col is a normal case and copies as the .prj alone; only a failed copy of
  // an existing .col undoes the first step.
  if (core::file_exists(col_from) && !core::copy_file(col_from, collision_of(to))) {
    say(project::write_failure_text(collision_of(to)));
    core::delete_file(to);
    return false;
  }
  return true;
}

}  // namespace

std::string projects_folder() { return core::config().base + "projects/"; }

std::string project_file_name(const std::string& typed) {
  return core::ascii_lower(core::short_name(typed).view());
}

ProjectInfo read_project_info(const std::string& path) {
  ProjectInfo info;
  info.path = path;
  const std::string name(core::name_part(path).view());
  info.name = browser_detail::without_extension(name);
  const std::string folder(core::folder_part(path).view());
  // The folder ends in a slash, which is cut off so that its last part is the kit:
  // "projects/myprj/" gives "myprj". The test for an empty folder keeps size() - 1 from wrapping
  // round.
  info.kit = std::string(core::name_part(folder.substr(0, folder.empty() ? 0 : folder.size() - 1)).view());
  const int64_t size = std::min(core::file_size(path), kInfoBytes);
  std::string text(size_t(std::max<int64_t>(size, 0)), '\0');
  // An empty or unreadable file still answers its path, name and kit, with no description and 0
  // elements, so it stays in the list.
  if (size <= 0 || core::read_block(path, 0, size, text.data()) != 0) return info;
  core::TextLines lines(text);
  std::string_view line;
  // The lines ";Demo", "2", two element lines and then a line without a type give the description
  // "Demo" and 2 elements; the number on the count line itself is not used.
  bool counted = false;  // the count line after the description lines is passed over
  while (lines.next(line)) {
    if (!counted && !line.empty() && line[0] == ';') {
      info.description = std::string(line.substr(1));
      continue;
    }
    if (!counted) {
      counted = true;
      continue;
    }
    if (project::field_view(line, project::field::type).empty()) break;
    ++info.elements;
  }
  return info;
}

std::vector<ProjectInfo> list_projects() {
  std::vector<ProjectInfo> out;
  const std::string root = projects_folder();
  for (const browser_detail::Entry& kit : browser_detail::list_entries(root, "*.*")) {
    if (!kit.folder || kit.name == "." || kit.name == "..") continue;
    const std::string folder = root + kit.name + "/";
    for (const browser_detail::Entry& e : browser_detail::list_entries(folder, "*.prj")) {
      if (e.folder) continue;
      // Tested for each file, because a kit folder may be a link that leads elsewhere.
      if (!inside_projects(folder + e.name)) continue;
      out.push_back(read_project_info(folder + e.name));
    }
  }
  std::sort(out.begin(), out.end(), [](const ProjectInfo& a, const ProjectInfo& b) {
    return a.kit != b.kit ? a.kit < b.kit : a.name < b.name;
  });
  return out;
}

bool inside_projects(const std::string& path) {
  const fs::path file(core::resolve_path(path));
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  // The root is made canonical like the file's folder; if the base path itself held a link, the
  // two would otherwise never compare equal.
  const fs::path root = fs::canonical(projects_folder(), ec);
  if (ec) return false;
  const fs::path folder = real_folder(file);
  if (folder.empty()) return false;
  // With the root /b/projects, the folders /b/projects and /b/projects/kit pass, while
  // /b/projects/kit/sub fails because its parent is the kit and not the root.
  return folder == root || folder.parent_path() == root;
}

std::string project_new(const std::string& typed) {
  const std::string folder = projects_folder() + "myprj/";
  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, inside_projects cannot
  // resolve it and the next test answers "". The name new.prj only completes the path for that
  // test, and no such file is created.
  fs::create_directories(folder, ec);
  if (!inside_projects(folder + "new.prj")) {
    say("The folder " + folder + " lies outside the projects folder " + projects_folder());
    return "";
  }
  const std::string to = free_target(folder, typed);
  if (to.empty()) return "";
  const std::string starter = core::config().base + kStarter;
  if (core::file_exists(starter)) return copy_project(starter, to) ? to : "";
  // Without the starting project: the default camera project.
  project::project_load(to, project::BrainCopies::none);
  // Load and save work on the one current project shared by the program, so whatever was loaded
  // before is replaced. ElementsScreen::open loads its own project again.
  if (!project::project_save(to)) {
    say(project::write_failure_text(to));
    return "";
  }
  return to;
}

std::string project_copy(const std::string& from, const std::string& typed) {
  // This also covers the target, which free_target builds in the same folder as the source.
  if (!inside_projects(from) || !core::file_exists(from)) {
    say("The project " + from + " is not a project of " + projects_folder());
    return "";
  }
  const std::string to = free_target(std::string(core::folder_part(from).view()), typed);
  if (to.empty()) return "";
  return copy_project(from, to) ? to : "";
}

std::string project_rename(const std::string& from, const std::string& typed) {
  // exists_here rather than file_exists: a rename moves the directory entry, so even a link
  // without a target can be renamed.
  if (!inside_projects(from) || !exists_here(from)) {
    say("The project " + from + " is not a project of " + projects_folder());
    return "";
  }
  const std::string to = free_target(std::string(core::folder_part(from).view()), typed);
  if (to.empty()) return "";
  const fs::path prj_from(core::resolve_path(from)), col_from(core::resolve_path(collision_of(from)));
  std::error_code ec;
  // On POSIX a rename silently replaces an existing file, so free_target has to find the name
  // unused before this step.
  fs::rename(prj_from, to, ec);
  if (ec) {
    say("Cannot rename " + from + "|" + ec.message());
    return "";
  }
  if (exists_here(col_from.string())) {
    fs::rename(col_from, collision_of(to), ec);
    if (ec) {
      // The project file goes back to its old name so that it stays paired with its .col. The
      // second error code keeps ec intact for the message below.
      std::error_code back;
      fs::rename(to, prj_from, back);
      say("Cannot rename " + col_from.string() + "|" + ec.message());
      return "";
    }
  }
  return to;
}

bool project_delete(const std::string& path) {
  // Tested before the question is asked, so a path outside the folder never reaches the erasing
  // code.
  if (!inside_projects(path)) {
    say("Only the projects of " + projects_folder() + " can be erased here.");
    return false;
  }
  const std::string folder(core::folder_part(path).view());
  const std::string name(core::name_part(path).view());
  return browser_detail::ask_and_erase(folder, name);
}

}  // namespace tools::studio
