// Build tool: renders the app icon's SVG at the sizes the window manager and
// the tray ask for and writes them as PNG bytes into a C++ source file, so
// the program carries its icon and reads no file at run time.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icons ICON.svg OUT.cpp\n");
    return 2;
  }
  const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
  std::string out = "// Generated from tolvard-mail.svg at build time.\n#include \"app_icon.hpp\"\n\n"
                    "namespace tolvard::shell {\n\nconst std::span<const IconImage> app_icon_images() {\n"
                    "  static const IconImage images[] = {\n";
  for (int size : sizes) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error);
    if (!pixbuf) {
      std::fprintf(stderr, "render_icons: %s\n", error->message);
      return 1;
    }
    gchar* png = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &png, &length, "png", &error, nullptr)) {
      std::fprintf(stderr, "render_icons: %s\n", error->message);
      return 1;
    }
    out += "      {" + std::to_string(size) + ", std::string_view(\"";
    for (gsize i = 0; i < length; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(png[i]));
      out += hex;
    }
    out += "\", " + std::to_string(length) + ")},\n";
    g_free(png);
    g_object_unref(pixbuf);
  }
  out += "  };\n  return images;\n}\n\n}  // namespace tolvard::shell\n";
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
