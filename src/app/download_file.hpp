#pragma once
// Saving an attachment into the Downloads folder under a safe, unused name.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tolvard {

// The user's XDG download folder (user-dirs.dirs, else ~/Downloads), created
// with its missing parents when it lies in the home folder. "unknown path"
// when there is no home folder or the folder cannot be made.
Result<std::filesystem::path> downloads_folder();

// Replaces \ / : * ? " < > |, the control characters (C0, DEL, C1) and the
// bidirectional controls (U+202A..U+202E, U+2066..U+2069) by "_" each.
std::string safe_file_name(std::string_view name);

// The n-th name tried for `safe_name`: the name itself for 0, then
// "{stem} ({n}){extension}" (report (1).pdf, archive.tar (1).gz,
// .profile (1), README (1); "附件 (1)" for an empty, "." or ".." name).
// A result over 255 bytes has its stem cut at a UTF-8 character boundary;
// the extension stays.
std::string download_candidate(std::string_view safe_name, std::uint64_t n);

// Writes `bytes` as a new file in `folder` at the first candidate name that
// is free, and returns its path. Each candidate is created exclusively and a
// symbolic link at it is never followed, so two saves at once never write
// over each other or over anything that exists. Failures read
// "保存附件失败：{}"; a partly written file is removed.
Result<std::filesystem::path> save_new_download(const std::filesystem::path& folder, std::string_view safe_name,
                                                std::string_view bytes);

// Shows the file in the desktop's file manager (org.freedesktop.FileManager1
// over D-Bus, else the folder opened with its default handler). Returns at
// once; any failure is ignored.
void show_in_folder(const std::filesystem::path& file);

}  // namespace tolvard
