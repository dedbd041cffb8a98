// Process entry of the engine.
#include "shell/engine.h"

int main(int argc, char** argv) { return shell::main(argc, argv); }
