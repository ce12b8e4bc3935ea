#pragma once
// The application's own icon, rendered at build time from tolvard-mail.svg.
#include <span>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tolvard::shell {

struct IconImage {
  int size;               // width and height in pixels
  std::string_view png;   // PNG bytes
};

const std::span<const IconImage> app_icon_images();

// The icon at one of the rendered sizes (the nearest larger one), owned by the caller.
GdkPixbuf* app_icon_pixbuf(int size);

// Every size as a list for gtk_window_set_default_icon_list; free with g_list_free_full(.., g_object_unref).
GList* app_icon_list();

}  // namespace tolvard::shell
