// Media clips (video and audio files, whatever FFmpeg decodes): a blocking clip plays in the
// media window rectangle, repeat-count times, until it ends or any input arrives; a media task
// plays in the background while the game runs and is drawn into the back buffer each frame.
// Clip audio plays through the audio device.
#pragma once
#include <cstdint>

namespace sound {

// Media window position and size, and how often a blocking clip repeats.
struct MediaWindow {
  int x = 0, y = 0;
  int width = 640, height = 480;
  int repeat = 1;
};
MediaWindow& media_window();
// Position back to (0, 0): done at each object initialisation (and so at each run start).
void media_window_reset();

// Play media: nothing for an empty path or a file that cannot be opened for reading, or one
// FFmpeg cannot decode. Closes any media task and waits until input is released first.
// task = false blocks until the clip has played its passes or input ends it.
void play_media(const char* path, bool task);

// The media task: true while its clip is still playing.
bool media_task_playing();
// True while a media task window is open (playing or showing its last picture).
bool media_task_open();
void media_task_close();
// Once per drawn frame, before presenting: advances the task's clip and draws its current
// picture into the back buffer at the media window rectangle it was started with.
void media_task_frame();

// Before a blocking clip, the frame elements are redrawn into the screen; the overlay
// installs the routine that does it (none until then).
void set_media_frame_redraw(void (*redraw)());

}  // namespace sound
