// `zuvel check`: the problems of a project, each with its place.
#pragma once
#include <string>
#include <vector>

namespace shell {

struct Problem {
  std::string file;  // the project, its collision file or a brain file
  int line = 0;      // 1-based; 0 for a problem of the whole file
  std::string message;
};

// Reads the project at path as play would (element lines, project line, brain sections,
// collision file, brains compiled) and lists what play would take a default for, skip or
// refuse. Loads the project into the element list on the way; writes nothing the user keeps.
std::vector<Problem> check_project(const std::string& path);

// "file:line: message" (or "file: message"), ended by a line break.
std::string problem_text(const Problem& p);

}  // namespace shell
