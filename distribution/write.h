// How the distribution writes its files: whole files in one step, text with CR LF line ends,
// and text read back with CR LF or a lone LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dist {

bool save_file(const std::string& path, std::string_view bytes);
// Program and library files are larger than anything the engine loads: read up to 1 GiB.
constexpr int64_t kMaxShippedFile = int64_t(1) << 30;
bool read_shipped_file(const std::string& path, std::string& bytes);
// A shipped file copied whole (a safe save). False when it cannot be read or written.
bool copy_shipped_file(const std::string& source, const std::string& target);
// Each line followed by CR LF.
bool save_text(const std::string& path, const std::vector<std::string>& lines);
// Lines of a text without their CR LF or LF; a last line without a line end counts.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace dist
