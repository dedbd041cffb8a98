// The studio's projects: every project file in the kit folders of "projects/" with its
// description and element count, and the file jobs on them (new, copy, rename, delete). A
// project always travels with its collision file, and no job reaches outside "projects/".
#pragma once
#include <string>
#include <vector>

namespace tools::studio {

struct ProjectInfo {
  std::string path;         // full path of the .prj file
  std::string kit;          // its folder below "projects/"
  std::string name;         // file name without ".prj"
  std::string description;  // line 1 without its ';'
  int elements = 0;         // element lines, counted as the loader counts them
};

// base + "projects/".
std::string projects_folder();
// The projects of every kit folder, sorted by kit and name (kit folders that lead outside
// "projects/" are left out).
std::vector<ProjectInfo> list_projects();
// Description and element count of the project file at path.
ProjectInfo read_project_info(const std::string& path);

// True when path names a file in a kit folder of "projects/" (one level down), after every
// symbolic link of its folders and every ".." is followed.
bool inside_projects(const std::string& path);

// The file name a typed name gives ("" when it holds no letter or digit).
std::string project_file_name(const std::string& typed);

// The jobs answer the new project's path, or "" after a message box that says why.
// New: a copy of "projects/myprj/default.prj" and its .col as short_name(typed) beside it, in
// the user's own kit "myprj".
std::string project_new(const std::string& typed);
// Copy and Rename keep the project in its kit folder under the new name.
std::string project_copy(const std::string& from, const std::string& typed);
std::string project_rename(const std::string& from, const std::string& typed);
// Asks the toolkit's question; on " YES " removes the project and its .col. True when gone.
bool project_delete(const std::string& path);

}  // namespace tools::studio
