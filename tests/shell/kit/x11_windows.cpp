#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <vector>

namespace tolvard::testkit {
namespace {

// Windows come and go while we look (GTK's own, the window manager's
// frames): a request about one that just went is no failure of the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Display* dpy(void* d) { return static_cast<Display*>(d); }

std::string utf8_property(Display* d, Window w, const char* name) {
  Atom atom = XInternAtom(d, name, False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, atom, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    out.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return out;
}

long cardinal_property(Display* d, Window w, const char* name, bool* present) {
  Atom atom = XInternAtom(d, name, False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long value = 0;
  *present = false;
  if (XGetWindowProperty(d, w, atom, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
      data) {
    *present = n > 0;
    if (n > 0) value = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return value;
}

}  // namespace

// Windows come and go while we look (GTK's own, the window manager's
// frames): a request about one that just went is no failure of the test.


X11Display::X11Display() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("no X display");
  XSetErrorHandler(ignore_x_error);
}

X11Display::~X11Display() { XCloseDisplay(dpy(display_)); }

std::optional<WindowFacts> X11Display::find(const std::string& title, int pid) {
  Display* d = dpy(display_);
  XSync(d, False);
  // Without a window manager top-level windows are the root's children; a
  // window manager puts each into a frame of its own.
  std::vector<Window> windows;
  auto add_children = [&](Window parent) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root_return, &parent_return, &children, &n)) return;
    windows.insert(windows.end(), children, children + n);
    if (children) XFree(children);
  };
  add_children(DefaultRootWindow(d));
  for (std::size_t i = 0, top = windows.size(); i < top; ++i) add_children(windows[i]);
  for (Window w : windows) {
    if (utf8_property(d, w, "_NET_WM_NAME") != title) continue;
    bool has_pid = false;
    long wpid = cardinal_property(d, w, "_NET_WM_PID", &has_pid);
    if (pid && wpid != pid) continue;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, w, &attrs) || attrs.c_class != InputOutput) continue;
    // GTK's hidden leader window carries the title too; the real one has size hints.
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, w, &hints, &supplied) || !(hints.flags & PMinSize)) continue;
    WindowFacts f;
    f.id = w;
    f.title = title;
    f.width = attrs.width;
    f.height = attrs.height;
    f.min_width = hints.min_width;
    f.min_height = hints.min_height;
    f.mapped = attrs.map_state == IsViewable;
    f.unmapped = attrs.map_state == IsUnmapped;
    f.pid = static_cast<int>(wpid);
    bool icon = false;
    cardinal_property(d, w, "_NET_WM_ICON", &icon);
    f.has_icon = icon;
    bool has_state = false;
    f.wm_state = static_cast<int>(cardinal_property(d, w, "WM_STATE", &has_state));
    return f;
  }
  return std::nullopt;
}

void X11Display::request_close(unsigned long window) {
  Display* d = dpy(display_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &ev);
  XFlush(d);
}

void X11Display::minimise(unsigned long window) {
  Display* d = dpy(display_);
  XIconifyWindow(d, window, DefaultScreen(d));  // the window manager's minimise button does the same
  XFlush(d);
}

unsigned long X11Display::active_window() {
  Display* d = dpy(display_);
  Atom atom = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  unsigned long active = 0;
  if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    if (n > 0) active = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return active;
}

std::uint64_t X11Display::picture_hash(unsigned long window, int x, int y, int width, int height) {
  XImage* image = XGetImage(dpy(display_), window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return 0;
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) hash = (hash ^ XGetPixel(image, col, row)) * 1099511628211ull;
  XDestroyImage(image);
  return hash;
}

}  // namespace tolvard::testkit
