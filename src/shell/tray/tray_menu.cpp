/*
 * Builds a two-entry menu under an invisible root and serves it over D-Bus. A click comes back as
 * a menu item with a numeric id, which on_item_activated translates to the text id its caller
 * understands.
 */
#include "tray_menu.hpp"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <string>

namespace tolvard::shell {
namespace {

struct MenuEntry {
  int dbus_id;
  const char* item_id;
  const char* label;  // a literal "_" would need doubling: none here
};

// Ids must be distinct and not 0, which the root takes.
constexpr MenuEntry entries[] = {
    {1, "show", "显示 Tolvard Mail"},
    {2, "quit", "退出"},
};

void on_item_activated(DbusmenuMenuitem* item, guint, gpointer data) {
  auto& on_choice = *static_cast<MenuChoice*>(data);
  int id = dbusmenu_menuitem_get_id(item);
  // Choosing the second entry arrives as id 2 and calls on_choice with "quit"; an id outside the
  // table calls nothing.
  for (const MenuEntry& e : entries)
    if (e.dbus_id == id) on_choice(e.item_id);
}

}  // namespace

void export_tray_menu(MenuChoice on_choice) {
  auto* held = new MenuChoice(std::move(on_choice));  // lives with the process
  DbusmenuMenuitem* root = dbusmenu_menuitem_new_with_id(0);
  dbusmenu_menuitem_property_set(root, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY, DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
  for (const MenuEntry& e : entries) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new_with_id(e.dbus_id);
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, e.label);
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), held);
    dbusmenu_menuitem_child_append(root, item);
    // The root took its own reference on append, so ours is dropped; the same holds for the root
    // once the server has it.
    g_object_unref(item);
  }
  DbusmenuServer* server = dbusmenu_server_new(tray_menu_path);
  dbusmenu_server_set_root(server, root);
  g_object_unref(root);
  (void)server;  // kept for the life of the process
}

}  // namespace tolvard::shell
