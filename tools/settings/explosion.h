// The explosion generator: a visual's first part cut into its triangles, which fly apart frame
// by frame as an explosion script (.exp) says; each frame is written as a 3DS file beside the
// part's source and the visual is rewritten to show them in turn.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// name=min/max lines of an explosion script, with the values used when a line is missing.
struct ExplosionScript {
  int velocity[2] = {500, 500};
  int air_density[2] = {480, 480};
  int spin[2] = {3000, 3000};
  int dummy[2] = {510, 510};
  int gravity[2] = {0, 0};
  int x_angle[2] = {-90, 90};
  int z_angle[2] = {-90, 90};
  int frames[2] = {1, 30};
};
ExplosionScript parse_explosion_script(std::string_view text);

// The default script (LF line ends) written when data/current.exp is missing.
extern const char* const kDefaultExplosionScript;

// Most triangles a generated file can hold (its 16-bit vertex count holds 3 per triangle).
constexpr int kMaxExplosionTriangles = 21845;

enum class ExplosionResult { done, refused, would_overwrite };

// Generates the frames of the visual's first part and rewrites the visual. Refused (nothing
// written, *message says why) for a visual without a part, a missing or unusable part source,
// more than kMaxExplosionTriangles triangles or frames outside 1..999. When a frame file exists
// already and overwrite is false, nothing is written and would_overwrite is answered.
ExplosionResult generate_explosion(const std::string& visual_path, const ExplosionScript& script,
                                   bool overwrite, std::string* message);

// Run mode 8: visual, script in the text editor, confirmation, generation.
void run_explosion_generator();

}  // namespace tools
