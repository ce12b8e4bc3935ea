# A stand-in for the desktop's file manager on the test's private session
# bus: records every ShowItems call (one URI a line) in the file argv[1].
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
record = sys.argv[1]


class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        with open(record, "a") as f:
            f.write("".join(u + "\n" for u in uris))


bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
open(record + ".ready", "w").close()
GLib.MainLoop().run()
