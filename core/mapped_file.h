// A resource file (core/files.h: read only from the resource folders, at most max_bytes) mapped
// into memory read-only for the length of one operation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/files.h"

namespace core {

class MappedFile {
 public:
  explicit MappedFile(const char* path, int64_t max_bytes = kMaxWholeFile);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // nullptr when the file is missing, empty, larger than max_bytes, not a regular file, outside
  // the resource folders or cannot be mapped.
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace core
