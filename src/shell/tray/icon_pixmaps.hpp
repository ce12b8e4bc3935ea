#pragma once
// Icons as StatusNotifierItem pixmaps: a(iiay), each width, height and the
// pixels as A,R,G,B bytes in rows, not premultiplied.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <string>

namespace tolvard::shell {

// The ARGB bytes of one pixbuf (RGB or RGBA, 8 bits per sample).
std::string argb_pixels(GdkPixbuf* pixbuf);

// A floating a(iiay) of the app icon at 16, 22 and 32 pixels.
GVariant* app_icon_pixmaps();

}  // namespace tolvard::shell
