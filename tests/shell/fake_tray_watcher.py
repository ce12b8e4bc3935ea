#!/usr/bin/python3
# A StatusNotifierWatcher for the tests: owns org.kde.StatusNotifierWatcher,
# accepts item registrations, drops items whose bus name goes away, and
# reports a registered host when started with "host". SIGUSR1 makes the
# host go away (the panel ends, its watcher stays).
# Usage: fake_tray_watcher.py READY_FILE [host|nohost]
import signal
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
<signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""

ready_file = sys.argv[1]
has_host = [len(sys.argv) < 3 or sys.argv[2] == "host"]
items = []
watches = {}
conn_ref = []


def emit(name, value):
    conn_ref[0].emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", name, value)


def drop(conn, bus_name):
    for item in [i for i in items if i == bus_name or i.startswith(bus_name + "/")]:
        items.remove(item)
        emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        bus_name = service if not service.startswith("/") else sender
        item = service if not service.startswith("/") else sender + service
        if item not in items:
            items.append(item)
        if bus_name not in watches:
            watches[bus_name] = Gio.bus_watch_name_on_connection(
                conn, bus_name, Gio.BusNameWatcherFlags.NONE, None, drop)
        invocation.return_value(None)
        emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
    else:
        invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", has_host[0])
    return GLib.Variant("i", 0)


def on_bus(conn, name):
    conn_ref.append(conn)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)


def on_name(conn, name):
    open(ready_file, "w").close()


def host_leaves():
    has_host[0] = False
    emit("StatusNotifierHostUnregistered", None)
    return GLib.SOURCE_CONTINUE


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, host_leaves)
Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *a: sys.exit(1))
GLib.MainLoop().run()
