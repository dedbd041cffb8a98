// Engine process: command line, start-up, run-mode dispatch and shutdown.
#pragma once

namespace shell {

int main(int argc, char** argv);

}  // namespace shell
