#!/usr/bin/python3
# A small MPRIS music player for the tests. It joins the bus of $DBUS_SESSION_BUS_ADDRESS as
# org.mpris.MediaPlayer2.<name> (the first argument), publishes the player properties of the second
# argument (a JSON object) and then follows commands on standard input, one JSON object a line:
#   {"set": {"PlaybackStatus": "Paused", "Metadata": {...}}}   changes properties, signals the change
#   {"quit": true}                                              leaves the bus and ends
# It writes "ready" once it owns its name, "ok" after each command is done (its signal sent), and
# "served" the first time a program reads its player properties.
# Metadata values are typed as MPRIS has them (see TYPES); {"type": "u", "value": 3} gives another type.
import json
import os
import sys

from gi.repository import Gio, GLib

TYPES = {
    "mpris:trackid": "o", "mpris:length": "x", "mpris:artUrl": "s",
    "xesam:artist": "as", "xesam:genre": "as", "xesam:composer": "as", "xesam:albumArtist": "as",
    "xesam:trackNumber": "i", "xesam:discNumber": "i", "xesam:useCount": "i", "xesam:userRating": "d",
}
PLAYER = "org.mpris.MediaPlayer2.Player"
PATH = "/org/mpris/MediaPlayer2"
NODE = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.mpris.MediaPlayer2">
    <property name="Identity" type="s" access="read"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
  </interface>
</node>""")


def metadata(values):
    entries = {}
    for key, value in values.items():
        if isinstance(value, dict):
            entries[key] = GLib.Variant(value["type"], value["value"])
        else:
            entries[key] = GLib.Variant(TYPES.get(key, "s"), value)
    return GLib.Variant("a{sv}", entries)


def variant(name, value):
    if name == "Metadata":
        return metadata(value)
    return GLib.Variant({"Position": "x", "Rate": "d"}.get(name, "s"), value)


def main():
    name, properties = sys.argv[1], json.loads(sys.argv[2]) if len(sys.argv) > 2 else {}
    state = {"PlaybackStatus": "Stopped", "Metadata": {}, "Position": 0, "Rate": 1.0}
    state.update(properties)
    connection = Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    root = {"Identity": GLib.Variant("s", name), "CanQuit": GLib.Variant("b", True),
            "CanRaise": GLib.Variant("b", False), "HasTrackList": GLib.Variant("b", False),
            "SupportedUriSchemes": GLib.Variant("as", []), "SupportedMimeTypes": GLib.Variant("as", [])}
    fixed = {"CanPlay": True, "CanPause": True, "CanControl": True}
    served = [False]

    def get_property(_connection, _sender, _path, interface, prop):
        if interface == PLAYER:
            if not served[0]:
                served[0] = True
                print("served", flush=True)
            if prop in fixed:
                return GLib.Variant("b", fixed[prop])
            return variant(prop, state[prop])
        return root[prop]

    def method_call(_connection, _sender, _path, _interface, method, _parameters, invocation):
        invocation.return_dbus_error("org.mpris.MediaPlayer2.NotSupported", method + " is not supported")

    for interface in NODE.interfaces:
        connection.register_object(PATH, interface, method_call, get_property, None)
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", GLib.Variant("(su)", ("org.mpris.MediaPlayer2." + name, 4)),
                                 GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)
    if reply.unpack()[0] != 1:
        print("name taken", flush=True)
        return 1
    print("ready", flush=True)

    loop = GLib.MainLoop()
    pending = [b""]
    # The bus going away ends the player, as it does a desktop player's session.
    connection.set_exit_on_close(False)
    connection.connect("closed", lambda *_: loop.quit())

    def flush():
        try:
            connection.flush_sync(None)
        except GLib.Error:
            loop.quit()

    def command(line):
        message = json.loads(line)
        if message.get("quit"):
            flush()
            loop.quit()
            return
        changed = message.get("set", {})
        state.update(changed)
        connection.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                               GLib.Variant("(sa{sv}as)",
                                            (PLAYER, {k: variant(k, v) for k, v in changed.items()}, [])))
        flush()
        print("ok", flush=True)

    def readable(fd, condition):
        data = os.read(fd, 65536)
        if not data:
            loop.quit()
            return False
        pending[0] += data
        while b"\n" in pending[0]:
            line, pending[0] = pending[0].split(b"\n", 1)
            if line.strip():
                command(line.decode())
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, readable)
    loop.run()
    if not connection.is_closed():
        connection.close_sync(None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
