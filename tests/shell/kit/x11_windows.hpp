#pragma once
// Looks at the client's top-level window the way a window manager would.
#include <cstdint>
#include <optional>
#include <string>

namespace tolvard::testkit {

struct WindowFacts {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool mapped = false;    // viewable: it and every ancestor mapped
  bool unmapped = false;  // the window itself unmapped (not merely its frame)
  int pid = 0;
  bool has_icon = false;
  int wm_state = 0;  // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic (set by a window manager)
};

class X11Display {
 public:
  X11Display();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // The frame-less top-level window with that title owned by `pid` (any pid when 0).
  std::optional<WindowFacts> find(const std::string& title, int pid = 0);
  // What the close button does: WM_DELETE_WINDOW to the window.
  void request_close(unsigned long window);
  // Asks the window manager to minimise it (ICCCM WM_CHANGE_STATE).
  void minimise(unsigned long window);
  // The window manager's focused window (_NET_ACTIVE_WINDOW), 0 when none.
  unsigned long active_window();
  // A hash of the pixels of a rectangle of the window as shown (0 when it
  // cannot be read): equal hashes mean the same picture.
  std::uint64_t picture_hash(unsigned long window, int x, int y, int width, int height);

 private:
  void* display_;
};

}  // namespace tolvard::testkit
