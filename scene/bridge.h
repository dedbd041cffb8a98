// The scene bridge: turns the loaded project into renderer objects and keeps them in step with
// the element states. Built once after object initialisation, updated and drawn once per drawn
// tick, released at the end of the run.
//
//   install()           at start-up: the 3D aspect loaders, the scene follow-up steps and the
//                       overlay's camera projector
//   build_scene()       follow-up step "scene" of the state pass (registered by install)
//   render_tick(p)      one complete picture: scene update, every camera, overlay, debug bar,
//                       presented unless p is false
//   release_scene()     end of the run
#pragma once
#include <cstdint>
#include <string>

#include "renderer/renderer.h"

namespace scene {

void install();

void build_scene();
void release_scene();
bool scene_built();

// Updates the scene from the element states and draws it into the back buffer; presents it
// (flip) when `present` is true. Without a built scene only the 2D parts are drawn.
void render_tick(bool present = true);
// The update half of the render tick alone (frames, fills, visibility, placement).
void update_scene();

// Element index of the active camera: the first element that is on and shows a camera (-1).
int active_camera();
void find_active_camera();

// The 3D background ("hood") is built this run.
bool hood_built();

// Renderer objects other subsystems reach.
constexpr int kSplineAnimations = 50;
renderer::Animation* spline_animation(int i);  // 0..49; nullptr without a scene
renderer::Frame* spline_frame(int i);
renderer::Frame* main_scene();
renderer::Frame* sorted_scene();
renderer::Frame* backdrop_scene();
renderer::Device* device();
// Object frame, light and viewport of aspect object n (nullptr when it has none).
renderer::Frame* object_frame(int n);
renderer::Light* object_light(int n);
renderer::Viewport* object_viewport(int n);
// The camera viewport of an element that shows a camera.
renderer::Viewport* camera_viewport(uint32_t element);

// Quality word bits read by the scene.
namespace quality {
constexpr uint32_t normal_display = 1u << 2;  // clear: test mode
constexpr uint32_t filtering = 1u << 3;
constexpr uint32_t fog = 1u << 4;
constexpr uint32_t dither = 1u << 5;
constexpr uint32_t specular = 1u << 6;
constexpr uint32_t high_quality_textures = 1u << 7;
constexpr uint32_t background_3d = 1u << 8;
}  // namespace quality

// A 3D background image file of exactly this size is the placeholder meaning "none".
constexpr int64_t kPlaceholderImageBytes = 12342;
inline constexpr const char* kDefaultBackgroundImage = "bckgrnds/bkgr000_.bmp";
// The project's 3D background image, or the default one when that file is missing.
std::string background_image();

// Picking: the element under the mouse pointer now (element value, 0 for none), and the ray of
// visual_ray.
int32_t picked_element();
int32_t cast_visual_ray(int32_t element, int32_t target);

}  // namespace scene
