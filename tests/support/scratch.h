// Scratch folders of the tests: every test that writes files writes them into a folder of its
// own below the system's temporary folder, never into the working folder or the shared base.
#pragma once
#include <filesystem>

namespace testing_support {

// The running test's folder for `prefix`: made fresh and empty at the test's first call, the
// same folder at later calls. Its name holds the prefix, the process and the test's number in
// the process, in lower case (brains lower-case the paths they name). When the test program ends the folders of
// tests that passed are removed; a failed test's folder stays for a look, and
// ZUVEL_KEEP_SCRATCH=1 keeps them all.
std::filesystem::path scratch_folder(const char* prefix = "zuvel-");

// The running test's scratch folder for `prefix`, made ready to be the base folder: at its first
// call the default and system files of the pristine base (names with '_' before the extension,
// outside data/) are copied in, so loaders that fall back find their defaults. A project's
// resources are read only from its base folder, so fixtures of loading tests live here.
std::filesystem::path scratch_base(const char* prefix = "zuvel-base-");

}  // namespace testing_support
