/*
 * Packs the app icon into one GVariant array for the tray: each size is decoded, scaled if needed
 * and reordered into ARGB bytes.
 */
#include "icon_pixmaps.hpp"

#include "app_icon.hpp"

namespace tolvard::shell {

std::string argb_pixels(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::string out;
  out.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows can end in padding, so step by stride: 22 RGB pixels fill 66 bytes, but the row may
    // take 68.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + x * channels;
      // Alpha moves to the front, so RGBA 10 20 30 80 becomes 80 10 20 30; without an alpha
      // channel the pixel is opaque.
      out += static_cast<char>(alpha ? p[3] : 0xff);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[2]);
    }
  }
  return out;
}

GVariant* app_icon_pixmaps() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (int size : {16, 22, 32}) {
    GdkPixbuf* pixbuf = app_icon_pixbuf(size);
    if (!pixbuf) continue;
    // The lookup may return a larger image, or a smaller one when none is large enough.
    if (gdk_pixbuf_get_width(pixbuf) != size) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
      g_object_unref(pixbuf);
      pixbuf = scaled;
    }
    std::string bytes = argb_pixels(pixbuf);
    // Copies the bytes, so the string may end with this pass.
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), data);
    g_object_unref(pixbuf);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace tolvard::shell
