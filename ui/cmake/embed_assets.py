#!/usr/bin/env python3
"""Writes a C++ source that holds every file of the built page.

Usage: embed_assets.py DIST_DIR OUTPUT_CPP
"""
import os
import sys

MIME = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".gif": "image/gif",
    ".webp": "image/webp",
    ".ico": "image/x-icon",
    ".woff": "font/woff",
    ".woff2": "font/woff2",
    ".ttf": "font/ttf",
    ".txt": "text/plain; charset=utf-8",
    ".map": "application/json",
}


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    dist, out = sys.argv[1], sys.argv[2]
    files = []
    for root, _dirs, names in os.walk(dist):
        for name in names:
            full = os.path.join(root, name)
            rel = "/" + os.path.relpath(full, dist).replace(os.sep, "/")
            files.append((rel, full))
    files.sort()
    if not any(rel == "/index.html" for rel, _ in files):
        sys.exit(f"embed_assets: {dist} holds no index.html; the page was not built")

    lines = [
        "// Generated from the built page; do not edit.",
        '#include "page_assets.hpp"',
        "#include <algorithm>",
        "#include <array>",
        "",
        "namespace tolvard::page {",
        "namespace {",
    ]
    for i, (_rel, full) in enumerate(files):
        with open(full, "rb") as f:
            data = f.read()
        body = ",".join(str(b) for b in data) or "0"
        lines.append(f"const unsigned char data_{i}[] = {{{body}}};")
    lines.append(f"const std::array<Asset, {len(files)}> assets{{{{")
    for i, (rel, full) in enumerate(files):
        size = os.path.getsize(full)
        mime = MIME.get(os.path.splitext(rel)[1].lower(), "application/octet-stream")
        lines.append(
            f"  {{{c_string(rel)}, {c_string(mime)}, "
            f"std::string_view(reinterpret_cast<const char*>(data_{i}), {size})}},"
        )
    lines += [
        "}};",
        "}  // namespace",
        "",
        "const Asset* find_asset(std::string_view path) {",
        "  // The table is sorted by path.",
        "  auto it = std::lower_bound(assets.begin(), assets.end(), path,",
        "                             [](const Asset& a, std::string_view p) { return a.path < p; });",
        "  return it != assets.end() && it->path == path ? &*it : nullptr;",
        "}",
        "",
        "}  // namespace tolvard::page",
        "",
    ]
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
