/*
 * Decodes the built-in PNG icon images into pixbufs, either one for a wanted size or a list of
 * those that decode.
 */
#include "app_icon.hpp"

namespace tolvard::shell {
namespace {

GdkPixbuf* decode(const IconImage& image) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.png.data()), image.png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf and drops it when unreferenced below; this extra reference is the
    // one the caller gets.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

GdkPixbuf* app_icon_pixbuf(int size) {
  auto images = app_icon_images();
  // Relies on ascending sizes: 20 picks the 22 image, while 300 falls through to the last, 256.
  for (const IconImage& image : images)
    if (image.size >= size) return decode(image);
  return decode(images.back());
}

GList* app_icon_list() {
  GList* list = nullptr;
  for (const IconImage& image : app_icon_images())
    if (GdkPixbuf* pixbuf = decode(image)) list = g_list_append(list, pixbuf);
  return list;
}

}  // namespace tolvard::shell
