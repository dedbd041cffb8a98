// State shared by the files of the scene bridge: the scene roots, the per-object tables, the
// hood, the animations, and the view settings as the scene reads them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/bridge.h"
#include "renderer/renderer.h"
#include "scene/visual.h"
#include "project/objects.h"

namespace scene {

// The bridge works in the renderer's objects throughout.
using namespace renderer;

struct SceneState {
  bool built = false;
  std::unique_ptr<Device> device;  // made once, kept across runs
  FramePtr backdrop, main, sorted;

  // Per aspect object.
  std::vector<FramePtr> frame = std::vector<FramePtr>(project::kObjects);
  std::vector<TexturePtr> decal = std::vector<TexturePtr>(project::kObjects);
  std::vector<LightPtr> light = std::vector<LightPtr>(project::kObjects);
  std::vector<ViewportPtr> viewport = std::vector<ViewportPtr>(project::kObjects);
  std::vector<MeshPtr> colour_mesh = std::vector<MeshPtr>(project::kObjects);
  std::vector<MeshPtr> mesh = std::vector<MeshPtr>(project::kObjects);  // shape meshes
  std::vector<int> framed;  // objects that have a frame, in object order
  // Frame -> object, for picking (kept sorted by frame address).
  std::vector<std::pair<const Frame*, int>> frame_owner;

  TextureCache textures;

  bool hood = false;
  FramePtr hood_frame[2];
  MeshPtr hood_mesh[2];

  AnimationPtr pose;
  std::array<AnimationPtr, kSplineAnimations> spline{};
  std::array<FramePtr, kSplineAnimations> spline_frame{};

  // Unscaled bounding box of each visual element (maxima then minima, coarse units).
  std::array<std::array<int32_t, 6>, 256> visual_box{};
  std::array<bool, 256> has_visual_box{};

  int active_camera = -1;
  PickList picks;  // reused by picking
};
SceneState& state();

// View settings as used by the scene.
float clipping_distance();  // metres, at least 1
int closeness();            // 1..100; any other value is used as 100
uint32_t background_rgb();  // 0xRRGGBB
uint32_t quality_word();

// Object number an element state word names, or -1.
int object_of(uint32_t address);
// The current aspect object of an element state (nullptr when the word names no object).
uint32_t* current_object(const uint32_t* st);
int current_object_number(const uint32_t* st);

// Registers a frame made for object n.
void add_object_frame(int n, FramePtr frame);
// The object whose frame this is (-1).
int frame_object(const Frame* f);
void sort_frame_owners();

// The 16-bit screen pixel of a 0xRRGGBB colour.
uint16_t screen_pixel(uint32_t rgb);

}  // namespace scene
