#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "scripting/MPRISPlayerSnapshot.h"

typedef struct _GMainContext GMainContext;

namespace scripting {

// The session bus as the desktop's music players meet it: a thread of its own, with its own GLib main
// context, that follows every MPRIS player on the bus (names joining and leaving, their player
// properties changing) and hands each change to the main queue as a value. Every bus call is
// asynchronous and bounded by a time-out; nothing here ever waits on the main thread. A bus that goes
// away is tried again every few seconds.
class MPRISBus {
public:
    struct Events {
        // A player's properties, whole, whenever they were read or changed.
        std::function<void(const MPRISPlayerSnapshot&)> playerChanged;
        // The player left the bus (it quit), or the bus went away with it.
        std::function<void(const std::string& busName)> playerLeft;
        // The players that were on the bus when it was reached have all been read (or the bus could
        // not be reached): once per connection.
        std::function<void()> scanned;
    };

    // How long a bus call, a connection attempt and the wait before trying a lost bus again may take.
    static constexpr int kCallTimeoutMilliseconds = 3000;
    static constexpr int kConnectTimeoutMilliseconds = 5000;
    static constexpr int kReconnectDelayMilliseconds = 5000;

    // The session bus of this login: $DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when it is
    // there. None otherwise: no bus is started on the user's behalf.
    static std::optional<std::string> sessionBusAddress();

    // Starts following the players on the bus at `address`; `events` run on the main queue.
    MPRISBus(std::string address, Events events);
    // Stops the thread and waits for it; events already handed to the main queue still run.
    ~MPRISBus();
    MPRISBus(const MPRISBus&) = delete;
    MPRISBus& operator=(const MPRISBus&) = delete;

    struct Worker;

private:
    GMainContext* context_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace scripting
