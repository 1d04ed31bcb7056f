// EGL set-up for offscreen drawing: the surfaceless platform first, then the first device, then the default
// display, each with a context that needs no config where the driver allows it.
#include "platform/render/offscreen_context.h"

#include <cstring>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/render/gl.h"

namespace cm {
namespace {

// Whole names only: a bare strstr would find "EGL_EXT_device" inside "EGL_EXT_device_base", so
// each hit must have a space or an end of the list on both sides. A null list, which
// eglQueryString returns on failure, counts as holding no extensions.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// The order is the order of preference, since Create keeps the first display that gives it a
// working context. Entries may be EGL_NO_DISPLAY, because a platform call can fail; Create skips
// those.
std::vector<EGLDisplay> CandidateDisplays() {
  std::vector<EGLDisplay> out;
  // Asking without a display gives the client extensions, the ones that decide which platforms may
  // be asked for. An EGL without such a list returns null here, and then only the default display
  // is left.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // A non-null pointer from eglGetProcAddress does not prove that the function is supported, so
  // the extension string has to agree before the call.
  if (getPlatformDisplay && HasExtension(client, "EGL_MESA_platform_surfaceless"))
    out.push_back(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (getPlatformDisplay && queryDevices && HasExtension(client, "EGL_EXT_platform_device")) {
    EGLDeviceEXT device = nullptr;
    EGLint count = 0;
    // Room for one device is passed, so count comes back as 0 or 1. With no device the handle
    // stays null and must not be turned into a display.
    if (queryDevices(1, &device, &count) && count > 0)
      out.push_back(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr));
  }
  out.push_back(eglGetDisplay(EGL_DEFAULT_DISPLAY));
  return out;
}

}  // namespace

// A display, once initialised, stays so for the process and is never terminated: EGL hands out one per
// platform to everyone in the process, and terminating it unloads the driver, which leaves allocations of
// its own behind unfreed.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string* why, Api api) {
  const bool es = api == Api::Es30;
  std::string reasons;
  for (EGLDisplay display : CandidateDisplays()) {
    // No reason is noted for these: if every candidate ends here, reasons stays empty and the
    // caller gets "no EGL display".
    if (display == EGL_NO_DISPLAY) continue;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
      reasons += "an EGL display would not initialise; ";
      continue;
    }
    // eglCreateContext makes a context for whichever API the thread has bound, so this has to come
    // before it.
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
      reasons += es ? "EGL offers no OpenGL ES; " : "EGL offers no desktop OpenGL; ";
      continue;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool surfaceless = HasExtension(extensions, "EGL_KHR_surfaceless_context");
    EGLConfig config = nullptr;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLint configs = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count is tested as well. A null
    // config then means "no config", which eglCreateContext accepts only with the extension tested
    // next.
    if (!eglChooseConfig(display, wanted, &config, 1, &configs) || configs == 0) config = nullptr;
    if (!config && !HasExtension(extensions, "EGL_KHR_no_config_context")) {
      reasons += "no EGL config can draw with OpenGL; ";
      continue;
    }
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    const EGLint gles[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es ? gles : desktop);
    if (context == EGL_NO_CONTEXT) {
      reasons +=
          es ? "the driver has no OpenGL ES 3.0 context; " : "the driver has no OpenGL 3.3 core context; ";
      continue;
    }
    // A pbuffer is made only when the driver cannot do without a surface and there is a config to
    // make it from. Otherwise the surface stays EGL_NO_SURFACE, and eglMakeCurrent decides whether
    // that will do.
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless && config) {
      const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface = eglCreatePbufferSurface(display, config, size);
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
      reasons += "the OpenGL context would not become current; ";
      // Nothing owns these handles yet, so they are destroyed by hand before the next display is
      // tried. From the construction of `made` on, the destructor does it.
      if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
      eglDestroyContext(display, context);
      continue;
    }
    std::unique_ptr<OffscreenContext> made(new OffscreenContext());
    made->display_ = display;
    made->context_ = context;
    made->surface_ = surface;
    made->api_ = api;
    // glGetString answers only with a context current, so the description is read after
    // eglMakeCurrent. A null answer becomes "?".
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    made->description_ = std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
    return made;
  }
  // Each reason ends in "; ", and the last two characters are cut off so that the text ends on a
  // word.
  if (why) *why = reasons.empty() ? "no EGL display" : reasons.substr(0, reasons.size() - 2);
  return nullptr;
}

OffscreenContext::~OffscreenContext() {
  // The API is bound first because releasing and destroying go by the thread's current one. The
  // context is released before it is destroyed, as EGL puts off destroying a context that is still
  // current. Afterwards the thread has no current context of this API, so another one in use must
  // be made current again.
  eglBindAPI(api_ == Api::Es30 ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
}

bool OffscreenContext::makeCurrent() {
  // The bound API is the thread's: another context may have changed it since.
  if (!eglBindAPI(api_ == Api::Es30 ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return false;
  return eglMakeCurrent(display_, surface_ ? surface_ : EGL_NO_SURFACE, surface_ ? surface_ : EGL_NO_SURFACE,
                        context_) == EGL_TRUE;
}

}  // namespace cm
