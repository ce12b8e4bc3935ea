#include "mime/gmime_library.hpp"

#include <gmime/gmime.h>

#include <mutex>

namespace tolvard {

void ensure_gmime_ready() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace tolvard
