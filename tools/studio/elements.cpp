// The studio's element jobs: new elements by type, duplicates, deleting, moving, element files.
#include "tools/studio/elements.h"

#include "core/files.h"
#include "core/strings.h"
#include "overlay/image.h"
#include "project/aspect3d.h"
#include "project/brainfile.h"
#include "project/element.h"
#include "project/project_file.h"
#include "scene/visual.h"
#include "simulation/track.h"

namespace tools::studio {

namespace field = project::field;

// Each type's default aspect is the file its loader falls back to; a boundary names the map
// built from the default 3DS model.
const NewElement kNewElements[kNewElementTypes] = {
    {project::kCamera, "Camera", project::kDefaultCamera, "160/120/479/359/0/20&40/7"},
    {project::kShape3D, "Shape", project::kDefaultShape, ""},
    {project::kFlatShape, "Flat shape", overlay::kDefaultImage, ""},
    {project::kShadow, "Shadow", project::kDefaultShape, ""},
    {project::kSprite, "Sprite", overlay::kDefaultSprite, "0/0/639/479/32x32"},
    {project::kFrame, "Frame", overlay::kDefaultFrame, ""},
    {project::kBackground, "Background", overlay::kDefaultBackground, "160/120/479/359/256x256"},
    {project::kCounter, "Counter", overlay::kDefaultCounter, "1/0/0"},
    {project::kTrack, "Track", sim::kDefaultTrack, ""},
    {project::kLight, "Light", "", "3/255-255-255/1000"},
    {project::kVisual, "Visual", scene::kDefaultVisual, ""},
    {project::kBoundary, "Boundary", "3dsfiles/default_.m3d", ""},
};

// Starts from the default camera line and replaces only name, aspect, type and type settings; the
// other fields stay those of the camera. A type missing from the table gets the camera line
// unchanged.
std::string new_element_line(int type) {
  std::string line(project::default_camera_line("./").view());
  for (const NewElement& e : kNewElements) {
    if (e.type != type) continue;
    // Only a type with an aspect gets the "./" prefix; a light's aspect field is emptied, which
    // removes the camera's.
    const std::string aspect = *e.aspect ? std::string("./") + e.aspect : "";
    const std::pair<int, std::string> fields[] = {{field::name, e.name},
                                                  {field::aspect, aspect},
                                                  {field::type, std::to_string(type)},
                                                  {field::type_settings, e.settings}};
    for (const auto& [n, value] : fields) line = core::field_set(line, n, value, '|').str();
  }
  return line;
}

int add_element(int type, int at) {
  const int count = project::element_count();
  // An index outside 0..count appends instead of failing.
  if (at < 0 || at > count) at = count;
  return project::element_insert(new_element_line(type), at) ? at : -1;
}

int duplicate_element(int i) {
  if (i < 0 || i > project::elements().last) return -1;
  // Line and brain path are copied into strings of their own before the insertion changes the list
  // they come from.
  const std::string line(project::element_line(i).view());
  const std::string brain(project::line_path(i, field::brain).view());
  if (!project::element_insert(line, i + 1)) return -1;
  // The copy edits a brain of its own, not the original's.
  if (brain != "-" && !brain.empty()) {
    // The new element already stands at i + 1 and still names the original's brain until this
    // field is replaced. A brain field of "-" or an empty one is kept as it is.
    const std::string copy(project::make_private_copy(brain).view());
    project::line_field_set(i + 1, field::brain, project::path_to_file(copy).view());
  }
  return i + 1;
}

int delete_element(int i) {
  // The only remaining element is refused, so this job never empties the list.
  if (i < 0 || i > project::elements().last || project::element_count() <= 1) return -1;
  if (!project::element_delete(i)) return -1;
  // The last index is already the one after the deletion: deleting 4 from 0..4 answers 3, while
  // deleting 1 answers 1, now the following element.
  return i > project::elements().last ? project::elements().last : i;
}

int move_element(int i, int delta) {
  const int last = project::elements().last;
  // Moving 2 down gives to = 3 and asks for the place before 4; once the old place closes, the
  // element stands at 3. Moving 2 up asks for the place before 1.
  const int to = i + delta;
  if (i < 0 || i > last || to < 0 || to > last || delta == 0) return -1;
  // element_move names the place before which the element lands, counted before the move.
  if (!project::element_move(i, delta > 0 ? to + 1 : to)) return -1;
  return to;
}

int load_elements(const std::string& path, int at) {
  project::ElementList& list = project::elements();
  const int before = project::element_count();
  if (at < 0 || at > before) at = before;
  // elements_load takes no index, so the place is handed over through the selection.
  list.selection_first = list.selection_last = at;
  project::elements_load(path, false);
  // Success is judged by the count: a file that adds no element answers -1, though the selection
  // has been moved.
  if (project::element_count() == before) return -1;
  return list.selection_first;
}

bool save_elements(const std::string& path, int first, int last, std::string_view description) {
  return project::elements_save(path, first, last, description) != 0;
}

}  // namespace tools::studio
