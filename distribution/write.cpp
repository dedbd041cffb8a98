// The distribution's file writes and reads: whole files through the safe save, CR LF text out
// and text lines in.
#include "distribution/write.h"

#include "core/files.h"

namespace dist {

// Moves whole files and text between memory and disk for the distribution code. Text is joined or
// split entirely in memory, so both writers end in save_file, and a copy holds the complete source
// before its target is written.
bool save_file(const std::string& path, std::string_view bytes) {
  return core::write_whole(path, bytes.data(), bytes.size());
}

bool read_shipped_file(const std::string& path, std::string& bytes) {
  return core::read_whole(path, bytes, kMaxShippedFile);
}

bool copy_shipped_file(const std::string& source, const std::string& target) {
  std::string bytes;
  // A failed read skips the save, so the target is not touched.
  return read_shipped_file(source, bytes) && save_file(target, bytes);
}

bool save_text(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return save_file(path, text);
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.emplace_back(l);
    // Stepping past the line end stops the loop after a final newline without adding an empty
    // line: "a\n\nb\n" gives "a", "" and "b".
    at = end + 1;
  }
  return lines;
}

}  // namespace dist
