// Read-only memory mapping of a whole file, released when the mapping object goes.
#include "core/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"

namespace core {

// Maps a regular file of 1 to max_bytes bytes for reading and unmaps it on destruction. Every
// failure leaves data_ null and size_ zero, which the destructor tests. The descriptor is closed
// even on success, because a mapping outlives the descriptor it was made from.
MappedFile::MappedFile(const char* path, int64_t max_bytes) {
  if (!path || !*path) return;
  const int fd = core::open_resource(path);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > max_bytes) {
    core::report_too_large(path, max_bytes);
  } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<const uint8_t*>(p);
      size_ = size_t(st.st_size);
    }
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace core
