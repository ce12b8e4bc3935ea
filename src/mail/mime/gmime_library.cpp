#include "mime/gmime_library.hpp"

#include <gmime/gmime.h>
#include <iconv.h>

#include <mutex>

namespace tolvard {
namespace {

// glibc loads a charset module on iconv_open and unloads it on the last
// iconv_close, and GMime opens and closes a converter for nearly every
// encoded header. One converter per common mail charset, held for the life
// of the process, keeps those modules loaded: without them, loading and
// unloading took half of all conversion time.
void keep_charset_modules_loaded() {
  static constexpr const char* charsets[] = {"GBK", "GB18030", "GB2312", "BIG5", "CP950", "BIG5-HKSCS",
                                             "ISO-2022-JP", "CP932", "SHIFT_JIS", "EUC-JP", "EUC-KR", "CP949",
                                             "CP1250", "CP1251", "CP1252", "ISO-8859-2", "KOI8-R", "UTF-16"};
  for (const char* charset : charsets) iconv_open("UTF-8", charset);  // never closed, on purpose
}

}  // namespace

void ensure_gmime_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_mime_init();
    keep_charset_modules_loaded();
  });
}

}  // namespace tolvard
