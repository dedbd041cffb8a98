// How the distribution writes its files: whole files in one step, text with CR LF line ends,
// and text read back with CR LF or a lone LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dist {

bool save_file(const std::string& path, std::string_view bytes);
// Each line followed by CR LF.
bool save_text(const std::string& path, const std::vector<std::string>& lines);
// Lines of a text without their CR LF or LF; a last line without a line end counts.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace dist
