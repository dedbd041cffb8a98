// Reference figures for the renderer benchmark: the same scene drawn by the system's OpenGL
// (Mesa's software rasterizer when run with LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe,
// threads from LP_NUM_THREADS) into an off-screen RGB565 framebuffer of 640 x 480 (or --size
// W x H, the same view) with a depth buffer: fixed-function lighting (one directional light),
// linear fog, nearest texturing.
//
//   render-gl-reference SCENE.txt TEXTURE.ppm [FRAMES] [--size WxH] [--translucent]
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "formats/bitmap.h"

// Draws a list of lit, fogged, textured triangles repeatedly into an off-screen OpenGL framebuffer
// and prints how fast that went. The scene and the texture are read into memory first, then an EGL
// context without a window is made current, since GL calls need one. All state is set once before
// the loop, so a timed frame is only a clear, one draw call and a wait for completion. The exit
// status is 2 for bad arguments and 1 for input or GL set-up that fails.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render-gl-reference SCENE.txt TEXTURE.ppm [FRAMES] [--size WxH] [--translucent]\n");
    return 2;
  }
  int frames = 100, width = 640, height = 480;
  bool translucent = false;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--translucent")) translucent = true;
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "render-gl-reference: --size wants WxH (1 to 8192 each)\n");
        return 2;
      }
    }
    else frames = std::atoi(argv[i]);
  }
  core::ReadAnywhere anywhere;  // the scene and texture are files named on the command line
  FILE* f = std::fopen(argv[1], "r");
  int n = 0;
  if (!f || std::fscanf(f, "%d", &n) != 1) return 1;
  std::vector<float> pos, uv, nrm;
  std::vector<float> depth(n);
  for (int t = 0; t < n; ++t) {
    float v[24];
    for (float& x : v)
      if (std::fscanf(f, "%f", &x) != 1) return 1;
    // Each corner takes eight values, so corner 1 has its position in v[8] to v[10], its texture
    // coordinates in v[11] and v[12] and its normal in v[13] to v[15].
    for (int k = 0; k < 3; ++k) {
      pos.insert(pos.end(), {v[8 * k], v[8 * k + 1], v[8 * k + 2]});
      uv.insert(uv.end(), {v[8 * k + 3], v[8 * k + 4]});
      nrm.insert(nrm.end(), {v[8 * k + 5], v[8 * k + 6], v[8 * k + 7]});
    }
  }
  std::fclose(f);
  formats::Image tex;
  std::string err;
  if (!formats::load_image(argv[2], tex, &err)) return 1;
  // The cast comes before the multiplications so that the size is computed in size_t and not in
  // int.
  std::vector<uint8_t> texels(static_cast<size_t>(tex.width) * tex.height * 3);
  for (int y = 0; y < tex.height; ++y)
    for (int x = 0; x < tex.width; ++x) {
      uint32_t c = tex.rgb(x, y);
      uint8_t* o = &texels[(static_cast<size_t>(y) * tex.width + x) * 3];
      // Storing into a byte keeps the low eight bits of each shift: 0x336699 becomes 33, 66, 99,
      // the order GL_RGB expects.
      o[0] = c >> 16, o[1] = c >> 8, o[2] = c;
    }

  EGLDisplay dpy = EGL_NO_DISPLAY;
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // The surfaceless platform needs no window system; the entry point belongs to an extension and
  // so is looked up at run time.
  if (get_platform_display) dpy = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    std::fprintf(stderr, "render-gl-reference: no EGL display\n");
    return 1;
  }
  // EGL creates OpenGL ES contexts unless desktop OpenGL is bound before eglCreateContext.
  eglBindAPI(EGL_OPENGL_API);
  EGLint cfg_attr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg;
  EGLint ncfg = 0;
  eglChooseConfig(dpy, cfg_attr, &cfg, 1, &ncfg);
  EGLContext ctx = eglCreateContext(dpy, ncfg ? cfg : nullptr, EGL_NO_CONTEXT, nullptr);
  // The context is current without surfaces, so drawing needs the framebuffer object made below.
  if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    std::fprintf(stderr, "render-gl-reference: no GL context\n");
    return 1;
  }
  GLuint fbo, colour, depthrb;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depthrb);
  glBindRenderbuffer(GL_RENDERBUFFER, depthrb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthrb);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 1;
  glViewport(0, 0, width, height);

  GLuint tid;
  glGenTextures(1, &tid);
  glBindTexture(GL_TEXTURE_2D, tid);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tex.width, tex.height, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Half a metre at the front plane along the longer side, as the engine's viewport field.
  const double hx = width >= height ? 0.5 : 0.5 * width / height, hy = width >= height ? 0.5 * height / width : 0.5;
  // At 640 x 480 hx is 0.5 and hy 0.375; at 480 x 640 the two change places, so pixels stay
  // square.
  glFrustum(-hx, hx, -hy, hy, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  GLfloat dir[4] = {1, 1, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  // The position is transformed by the modelview matrix current at this call, hence the identity
  // loaded before it. The zero fourth component makes it a direction.
  glLightfv(GL_LIGHT0, GL_POSITION, dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  // With lighting on, the alpha of a vertex comes from the diffuse material, so this 0.5 is what
  // blending uses.
  GLfloat mat[4] = {1, 1, 1, translucent ? 0.5f : 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, mat);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // The fog share grows linearly from 0 at distance 10 to 1 at 45, so it is one half at 27.5.
  glFogf(GL_FOG_START, 10);
  glFogf(GL_FOG_END, 45);
  GLfloat fogc[4] = {0.5f, 0.5f, 0.6f, 1};
  glFogfv(GL_FOG_COLOR, fogc);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (translucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes a translucent triangle does not hide those drawn after it.
    glDepthMask(GL_FALSE);
  }
  // Same colour as the fog, so triangles beyond its end merge into the background.
  glClearColor(0.5f, 0.5f, 0.6f, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Client arrays are read at each draw call, so the three vectors must stay alive and unresized
  // until the last frame.
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  glNormalPointer(GL_FLOAT, 0, nrm.data());
  glTexCoordPointer(2, GL_FLOAT, 0, uv.data());

  auto frame = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3 * n);
    // Waits until the drawing is done; otherwise the clock would measure little more than the
    // queuing of commands.
    glFinish();
  };
  // One untimed frame keeps first-use work out of the measurement.
  frame();
  GLuint query;
  glGenQueries(1, &query);
  auto t0 = std::chrono::steady_clock::now();
  // One query spans all the timed frames, so its result is a total that is divided by seconds and
  // not by frames.
  glBeginQuery(GL_SAMPLES_PASSED, query);
  for (int i = 0; i < frames; ++i) frame();
  glEndQuery(GL_SAMPLES_PASSED);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  GLuint64 samples = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
  double fps = frames / secs;
  std::printf("triangles=%d size=%dx%d fps=%.1f Mtri/s=%.2f Mpix/s=%.1f renderer=%s\n", n, width, height, fps, n * fps / 1e6,
              samples / secs / 1e6, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return 0;
}
