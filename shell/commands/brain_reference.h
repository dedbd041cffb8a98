// The reference of the brain language, made from the function table and the compiler's tables.
#pragma once
#include <string>

namespace shell {

// One line of `zuvel brain functions`: "distance_xz(e, t)  motion  horizontal distance ...".
std::string function_line(int index);
// `zuvel brain functions NAME`: the function, its family, aliases and an example call.
std::string function_page(int index);
// The whole reference as Markdown (docs/brain-reference.md).
std::string reference_markdown();

}  // namespace shell
