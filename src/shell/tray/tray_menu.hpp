#pragma once
// The tray icon's menu, served over com.canonical.dbusmenu: "显示 Tolvard Mail"
// (id "show") and "退出" (id "quit"), in that order.
#include <functional>
#include <string_view>

namespace tolvard::shell {

inline constexpr const char* tray_menu_path = "/MenuBar";

using MenuChoice = std::function<void(std::string_view item_id)>;

// Exports the menu on the session bus; the menu lives until the process ends.
void export_tray_menu(MenuChoice on_choice);

}  // namespace tolvard::shell
