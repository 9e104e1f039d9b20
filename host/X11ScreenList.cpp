/*
 * Builds the list of monitors and picks the one under a point. monitors tries RandR 1.5 monitors,
 * then the outputs of RandR 1.2, then a single entry for the whole screen, moving on whenever a
 * step yields nothing, so its result is never empty. Whichever source wins, arrange then orders
 * the list and fills in the display numbers, which the sources leave at 0. monitorAt relies on
 * that order for its fallback.
 */
#include "X11ScreenList.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <set>

#include "X11Connection.h"

namespace {

std::string atomName(Display* display, Atom atom) {
    char* text = atom ? XGetAtomName(display, atom) : nullptr;
    std::string name = text ? text : "";
    if (text) XFree(text);
    return name;
}

bool hasRandR(Display* display, int minimumMinor) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor))
        return false;
    return major > 1 || (major == 1 && minor >= minimumMinor);
}

// RandR 1.5: the monitors the desktop shows windows on, outputs and user-defined ones alike.
std::vector<X11Monitor> randrMonitors(Display* display, Window root) {
    std::vector<X11Monitor> monitors;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; list && i < count; ++i) {
        if (list[i].width <= 0 || list[i].height <= 0) continue;
        // The 0 before the output is the display number, which arrange sets later; a monitor
        // without outputs keeps output 0.
        monitors.push_back({atomName(display, list[i].name), list[i].x, list[i].y, list[i].width,
                            list[i].height, list[i].primary != 0, 0,
                            list[i].noutput > 0 ? list[i].outputs[0] : 0});
    }
    if (list) XRRFreeMonitors(list);
    return monitors;
}

// RandR 1.2: every output that a CRTC drives.
std::vector<X11Monitor> randrOutputs(Display* display, Window root) {
    std::vector<X11Monitor> monitors;
    // The Current variant returns what the server already knows, without making it probe the
    // hardware for changes, which can be slow.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return monitors;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!output) continue;
        if (output->crtc && output->connection != RR_Disconnected) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                if (crtc->width > 0 && crtc->height > 0) {
                    // RandR gives the name with its length, so the string is built from both.
                    monitors.push_back({std::string(output->name, output->nameLen), crtc->x, crtc->y,
                                        static_cast<int>(crtc->width), static_cast<int>(crtc->height),
                                        resources->outputs[i] == primary, 0, resources->outputs[i]});
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return monitors;
}

}  // namespace

std::vector<X11Monitor> X11ScreenList::monitors(X11Connection& connection) {
    Display* display = connection.display();
    const Window root = connection.rootWindow();
    std::vector<X11Monitor> monitors;
    if (hasRandR(display, 5)) monitors = randrMonitors(display, root);
    if (monitors.empty() && hasRandR(display, 2)) monitors = randrOutputs(display, root);
    if (monitors.empty()) {
        const int screen = connection.screen();
        monitors.push_back({"screen-" + std::to_string(screen), 0, 0, DisplayWidth(display, screen),
                            DisplayHeight(display, screen), true, 0, 0});
    }
    arrange(monitors);
    return monitors;
}

std::uint32_t X11ScreenList::displayNumberForName(std::string_view name) {
    // FNV-1a: cheap, and the same on every run and machine.
    std::uint32_t hash = 2166136261u;
    // Reading the bytes as unsigned keeps the hash the same where plain char is signed.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    // 0 stands for no display number, so a name that hashes to 0 gets 1.
    return hash ? hash : 1;
}

void X11ScreenList::arrange(std::vector<X11Monitor>& monitors) {
    // A stable partition keeps the server's order within both groups. It must come before the
    // numbering, because on a clash the earlier monitor keeps its hash.
    std::stable_partition(monitors.begin(), monitors.end(), [](const X11Monitor& m) { return m.primary; });
    std::set<std::uint32_t> taken;
    for (auto& monitor : monitors) {
        // Two monitors that both hash to 500 get 500 and 501. The search can wrap past the largest
        // value to 0, which the loop also skips.
        std::uint32_t number = displayNumberForName(monitor.name);
        while (number == 0 || taken.count(number)) ++number;
        taken.insert(number);
        monitor.displayNumber = number;
    }
}

const X11Monitor* X11ScreenList::monitorAt(const std::vector<X11Monitor>& monitors, int x, int y) {
    for (const auto& m : monitors) {
        // Right and bottom edges are exclusive: for a monitor 1920 wide at x 0, column 1919 is
        // inside and 1920 belongs to its neighbour. Where monitors overlap, the first in the list
        // wins.
        if (x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height) return &m;
    }
    // The pointer refers into the caller's vector and is good only until that vector changes or
    // goes away.
    return monitors.empty() ? nullptr : &monitors.front();
}
