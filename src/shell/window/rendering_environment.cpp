#include "rendering_environment.hpp"

#include <glib.h>

namespace tolvard::shell {

bool set_toolkit_environment(bool automation) {
  // GDK probes GLX as the display opens, only to choose a visual for GL
  // drawing; that loads the GL driver (with Mesa also LLVM) at start, in the
  // window's process and again in the web process. A value the user set
  // stays.
  if (automation || g_getenv("GDK_GL")) return false;
  g_setenv("GDK_GL", "disable", TRUE);
  return true;
}

void forget_toolkit_environment(bool was_set) {
  if (was_set) g_unsetenv("GDK_GL");
}

void set_web_process_environment(bool automation) {
  // Compositing is off outside automation (see make_settings), so WebKit's
  // DMA-BUF renderer would have nothing to show; setting it up costs the
  // window's process about 6 MiB.
  if (!automation) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // For the same reason the web process needs no GPU device of its own. To
  // name one WebKit would set up EGL in this process, loading the GL driver
  // (with Mesa also LLVM: about 10 MiB). A node that is no GPU leaves the
  // web process to its own EGL display, which draws nothing with
  // compositing off.
  if (!automation) g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
  // The page's scripts are small and short-running: the interpreter and the
  // baseline JIT serve them, and the optimising tiers (DFG, FTL) would only
  // add their compilers' memory to the web process (about 5 MiB).
  g_setenv("JSC_useDFGJIT", "0", FALSE);
  g_setenv("JSC_useFTLJIT", "0", FALSE);
}

}  // namespace tolvard::shell
