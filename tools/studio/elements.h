// The studio's element jobs on the loaded project: new elements of every type, duplicates,
// deleting and moving, loading element files into the list and saving a range of elements as
// an element file. Every job goes through the list operations of the project model, so brain
// references to elements and the collision map follow the elements.
#pragma once
#include <string>
#include <string_view>

namespace tools::studio {

// The element types the studio offers, in its menu order (type 4 is never offered).
struct NewElement {
  int type;
  const char* name;      // name of the new element
  const char* aspect;    // its default aspect below the base folder ("" for none)
  const char* settings;  // field 37
};
inline constexpr int kNewElementTypes = 12;
extern const NewElement kNewElements[kNewElementTypes];

// The system's default element line made into an element of type (a camera line for types
// the studio does not offer).
std::string new_element_line(int type);

// Each job answers the index of the element it leaves current, or -1 when nothing changed.
// A new element of type at index at (0..count).
int add_element(int type, int at);
// A copy of element i, with its own copy of the brain, right after it.
int duplicate_element(int i);
// Removes element i (the current element stays within the list).
int delete_element(int i);
// Moves element i one place up (delta -1) or down (+1).
int move_element(int i, int delta);
// Inserts the elements of an element (or project) file at index at; they become the
// selection.
int load_elements(const std::string& path, int at);

// Writes elements first..last as an element file: the project file form holding only them,
// their brains, and element references counted from the first of them. False when it cannot
// be written (core::last_write_error says why).
bool save_elements(const std::string& path, int first, int last, std::string_view description);

}  // namespace tools::studio
