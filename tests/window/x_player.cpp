// XTest input and screen reads on a virtual display.
#include "window/x_player.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <stb_image_write.h>

namespace cm {
namespace {

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
constexpr double pressSeconds = 0.08;  // a finger's press: several frames, as a person's click lasts

}  // namespace

// Empty screenshots answer -1 in each channel, which no real pixel can give, so a failed grab
// can't pass for black. Points outside the picture are clamped to its nearest edge.
glm::vec3 Screenshot::at(glm::vec2 p) const {
  if (width <= 0 || height <= 0) return glm::vec3(-1.0f);
  const int x = std::clamp(static_cast<int>(p.x), 0, width - 1);
  // Rows are stored top first while p.y counts up from the bottom: at height 600, y 0 reads row
  // 599 and y 599 reads row 0.
  const int y = std::clamp(height - 1 - static_cast<int>(p.y), 0, height - 1);
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return glm::vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
}

// Holds the connection, the expected window size and the window's top left corner on the root
// window. The origin stays zero until findWindow succeeds, and click and grab both measure from
// it.
struct XPlayer::Session {
  Display* display = nullptr;
  glm::ivec2 size{0};
  glm::ivec2 origin{0};

  // Searches depth first from w for an exact title match and returns 0 when the subtree has none.
  // The name and child arrays come from Xlib, so each is released with XFree.
  Window find(Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
      const bool ours = title == name;
      XFree(name);
      if (ours) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) found = find(children[i], title);
      if (children) XFree(children);
    }
    return found;
  }
  // Turns a bottom-left point into root coordinates. With origin (100, 50) and height 600, (10, 0)
  // becomes (110, 649).
  [[nodiscard]] glm::ivec2 toScreen(glm::vec2 at) const {
    return {origin.x + static_cast<int>(std::lround(at.x)),
            origin.y + size.y - 1 - static_cast<int>(std::lround(at.y))};
  }
};

// A display that can't be opened leaves the pointer null, which connected() reports as false.
XPlayer::XPlayer(const std::string& display, glm::ivec2 windowSize) : x_(std::make_unique<Session>()) {
  x_->display = XOpenDisplay(display.c_str());
  x_->size = windowSize;
}

XPlayer::~XPlayer() {
  if (x_->display) XCloseDisplay(x_->display);
}

bool XPlayer::connected() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return x_->display && XTestQueryExtension(x_->display, &event, &error, &major, &minor);
}

bool XPlayer::findWindow(const std::string& title, double seconds) {
  Display* d = x_->display;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (const Window w = x_->find(DefaultRootWindow(d), title)) {
      XWindowAttributes a;
      // A titled window that is still unmapped or of another size counts as not found yet, and the
      // search runs again after the pause.
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == x_->size.x &&
          a.height == x_->size.y) {
        Window child = 0;
        // Window attributes give a position relative to the parent, which may be a window
        // manager's frame, so the corner is translated to the root.
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x_->origin.x, &x_->origin.y, &child);
        return true;
      }
    }
    Pause(0.1);
  }
  return false;
}

void XPlayer::click(glm::vec2 at) {
  Display* d = x_->display;
  const glm::ivec2 p = x_->toScreen(at);
  XTestFakeMotionEvent(d, DefaultScreen(d), p.x, p.y, CurrentTime);
  // Xlib buffers requests. Without a flush before each pause, the move, press and release could
  // reach the server together, with no time between them.
  XFlush(d);
  Pause(pressSeconds);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  Pause(pressSeconds);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

void XPlayer::key(const std::string& name) {
  Display* d = x_->display;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XFlush(d);
  Pause(pressSeconds);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

bool XPlayer::pointerHeldByAnother() {
  Display* d = x_->display;
  // Probes by trying the grab itself. A successful one is released at once, or this client would
  // keep the pointer from the game.
  const int result = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, 0, 0, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XFlush(d);
  return result == AlreadyGrabbed;
}

Screenshot XPlayer::grab(const std::filesystem::path& png) {
  Display* d = x_->display;
  Screenshot s;
  // Reads the root window over the game's rectangle, so anything covering the game is in the
  // picture too. On failure the screenshot returned is empty and no PNG is written.
  XImage* image =
      XGetImage(d, DefaultRootWindow(d), x_->origin.x, x_->origin.y, static_cast<unsigned>(x_->size.x),
                static_cast<unsigned>(x_->size.y), AllPlanes, ZPixmap);
  if (!image) return s;
  s.width = x_->size.x;
  s.height = x_->size.y;
  s.rgb.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 3);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &s.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                                   static_cast<std::size_t>(x)) *
                                  3];
      // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xff8000 becomes 255, 128, 0.
      out[0] = static_cast<unsigned char>((pixel >> 16) & 0xff);
      out[1] = static_cast<unsigned char>((pixel >> 8) & 0xff);
      out[2] = static_cast<unsigned char>(pixel & 0xff);
    }
  XDestroyImage(image);
  stbi_write_png(png.c_str(), s.width, s.height, 3, s.rgb.data(), s.width * 3);
  return s;
}

}  // namespace cm
