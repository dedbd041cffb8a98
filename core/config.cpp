// The process settings record and the base and data folders read from it.
#include "core/config.h"

#include "core/files.h"

namespace core {

Config& config() {
  static Config c;
  return c;
}

std::string base_folder() {
  std::string b = config().base;
  if (b.empty()) b = current_folder().str();
  if (!b.empty() && b.back() != '/') b += '/';
  return b;
}

std::string data_folder() {
  std::string d = config().data;
  if (d.empty()) d = base_folder() + "data/";
  if (d.back() != '/') d += '/';
  return d;
}

}  // namespace core
