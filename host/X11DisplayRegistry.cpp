/*
 * Builds the platform's list of displays from the X monitors and hands it to the shared registry.
 * For a monitor with an output, RandR supplies the connector name and the EDID property, which is
 * parsed before it is stored. Missing or unreadable details do not drop a monitor: it stays in the
 * list with what is known. A headless run publishes a single entry without asking a server.
 */
#include "X11DisplayRegistry.h"

#include <algorithm>

#include "X11Connection.h"
#include "foundation/SystemLog.h"
// Last: Xlib's macros (Bool, None, Status...) would rename what the platform headers declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// The base block is all the reader needs; extension blocks are not fetched.
constexpr long kEDIDLongs = coregraphics::EDID::blockSize / 4;

std::string outputName(Display* display, XRRScreenResources* resources, RROutput output) {
    std::string name;
    // An empty name, here or when the output cannot be queried, tells displays() to keep the
    // monitor's own name.
    if (!resources) return name;
    if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, output)) {
        // The name comes with its length, which is used instead of relying on a terminator.
        name.assign(info->name, static_cast<std::size_t>(info->nameLen));
        XRRFreeOutputInfo(info);
    }
    return name;
}

std::optional<std::string> edidBytes(Display* display, Atom edid, RROutput output) {
    // The atom is None when no client or driver has ever defined the name on this server, so there
    // is no property to ask for.
    if (edid == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> bytes;
    // The length is asked for in 32-bit units, hence the block size divided by 4. A missing
    // property still counts as Success but has format 0, so the format and type are checked as
    // well.
    if (XRRGetOutputProperty(display, output, edid, 0, kEDIDLongs, False, False, AnyPropertyType, &type,
                             &format, &count, &after, &data) == Success &&
        data && format == 8 && type == XA_INTEGER) {
        // With format 8, count is in bytes. It can be less than a full block if the property is
        // short; judging the content is left to the parser.
        bytes = std::string(reinterpret_cast<const char*>(data), count);
    }
    // Xlib allocates the data even when its type is not the one wanted, so it is freed on both
    // paths.
    if (data) XFree(data);
    return bytes;
}

}  // namespace

// Returns one entry per monitor, in the order given. It only queries the server and leaves the
// registry as it is; publish() stores the result.
std::vector<coregraphics::DisplayRegistry::Display> X11DisplayRegistry::displays(
    X11Connection& connection, const std::vector<X11Monitor>& monitors) {
    std::vector<coregraphics::DisplayRegistry::Display> displays;
    Display* display = connection.display();
    // If no monitor has an output, the RandR and atom requests are skipped, and the entries hold
    // just number and name.
    const bool anyOutput =
        std::any_of(monitors.begin(), monitors.end(), [](const X11Monitor& m) { return m.output != 0; });
    // One round trip each for all monitors.
    XRRScreenResources* resources =
        anyOutput ? XRRGetScreenResourcesCurrent(display, connection.rootWindow()) : nullptr;
    // True looks the atom up without creating it, so the result may be None, which edidBytes()
    // accepts.
    const Atom edid = anyOutput ? XInternAtom(display, "EDID", True) : None;
    for (const auto& monitor : monitors) {
        coregraphics::DisplayRegistry::Display d{monitor.displayNumber, monitor.name, std::nullopt};
        if (monitor.output) {
            std::string name = outputName(display, resources, monitor.output);
            if (!name.empty()) d.connector = name;
            if (auto bytes = edidBytes(display, edid, monitor.output)) {
                std::string reason;
                d.edid = coregraphics::EDID::parse(*bytes, &reason);
                // A block that fails to parse leaves d.edid empty and is logged under the
                // connector name, which is why the name is settled first.
                if (!d.edid)
                    foundation::NSLog("orvex-saver: ignoring the EDID of %@ (%@)", {d.connector, reason});
            }
        }
        displays.push_back(std::move(d));
    }
    // Freed after the loop, because the output name lookups use it for each monitor.
    if (resources) XRRFreeScreenResources(resources);
    return displays;
}

void X11DisplayRegistry::publish(X11Connection& connection, const std::vector<X11Monitor>& monitors) {
    // Hands over a complete list, built before the registry is touched.
    coregraphics::DisplayRegistry::setDisplays(displays(connection, monitors));
}

void X11DisplayRegistry::publishHeadless(std::uint32_t displayNumber) {
    // Display number 0 publishes nothing and leaves the registry as it was.
    if (displayNumber == 0) return;
    coregraphics::DisplayRegistry::setDisplays({{displayNumber, "headless", std::nullopt}});
}
