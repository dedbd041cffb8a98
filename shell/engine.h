// Engine process: command line, start-up, run-mode dispatch and shutdown.
#pragma once
#include <string>

namespace shell {

int main(int argc, char** argv);

// The studio in the configured base folder, opening project first when it is not empty; the
// process status.
int run_studio(const std::string& project);

}  // namespace shell
