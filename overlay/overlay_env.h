// What the overlay needs from the rest of the engine, in one place: file reading, the folders,
// the project's element count, the mouse pointer and room in the project data pool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace overlay {

// A resource file whole (core/files.h: from the resource folders, no larger than the project
// data pool); false when it cannot be read.
bool read_file(std::string_view path, std::string& out);
// True when read_file can read it (a file too large for the pool counts as missing).
bool file_present(std::string_view path);

// Base folder and data folder, each ending with '/'.
std::string base_folder();
std::string data_folder();

// Index of the project's last element (-1 for none).
int last_element_index();

// Mouse pointer in screen pixels.
void pointer_position(int& x, int& y);

// Room in the project data pool (reset by each aspect pass); nullptr when the pool is full.
uint8_t* pool_take(size_t bytes);

}  // namespace overlay
