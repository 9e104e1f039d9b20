/*
 * Follows the music players on a D-Bus bus from a dedicated thread and reports them to the main
 * queue as copied snapshots. The worker connects, subscribes to signals, lists the names already
 * present, and for each player finds its owner and reads its properties; later signals update the
 * stored snapshot and publish it again. A lost or failed connection removes its players and starts
 * a timer that connects anew. Replies carry the generation they were asked in, so those of an
 * earlier connection are ignored. Destruction sets the stop flag, wakes the context and joins the
 * thread, which drains outstanding callbacks first.
 */
#include "scripting/MPRISBus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "dispatch/DispatchQueue.h"
#include "foundation/SystemLog.h"
#include "scripting/GVariantRef.h"
#include "scripting/MPRISProperties.h"

namespace scripting {

namespace {

constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";

}  // namespace

// Once the thread runs, everything here but `stopping` is used on that thread alone: replies,
// signals and timers are all dispatched by `context`, so no locks are needed. Code that runs
// elsewhere must be given copies, as `publish` does.
struct MPRISBus::Worker {
    Worker(std::string address, Events events, GMainContext* context, const std::atomic<bool>& stopping)
        : address(std::move(address)), events(std::move(events)), context(context), stopping(stopping) {}

    struct Player {
        MPRISPlayerSnapshot snapshot;
        // The unique connection name, such as :1.42, that the bus puts in a signal's sender field;
        // signals are matched to players by it, not by the well-known name. It is empty until
        // GetNameOwner answers.
        std::string owner;
    };

    const std::string address;
    const Events events;
    // Borrowed, like `stopping`, from the MPRISBus, whose destructor joins the thread before
    // either goes away.
    GMainContext* const context;
    const std::atomic<bool>& stopping;

    GDBusConnection* connection = nullptr;
    GCancellable* cancellable = nullptr;  // every call of the current connection (or attempt)
    std::uint64_t generation = 0;         // replies of an earlier connection are dropped
    std::vector<guint> subscriptions;
    gulong closedHandler = 0;
    GSource* connectTimeout = nullptr;
    GSource* reconnectTimer = nullptr;
    // Asynchronous operations started whose callback has not yet run. Each start adds one and each
    // callback takes one off, whatever its outcome; `shutDown` relies on the balance.
    int pending = 0;
    // Not reset on a new connection, so an order number is not used twice in the worker's life.
    std::uint64_t nextOrder = 1;
    std::map<std::string, Player> players;
    bool unreachableLogged = false;
    std::size_t unscanned = 0;  // players found at the start whose properties are still being read
    bool scanReported = false;

    void run() {
        // GDBus delivers replies and signals to the context that was the thread's default when the
        // call or subscription was made. Without this push they would go to the global context,
        // outside this loop.
        g_main_context_push_thread_default(context);
        connect();
        while (!stopping.load()) g_main_context_iteration(context, TRUE);
        shutDown();
        g_main_context_pop_thread_default(context);
    }

    // Timers on the bus thread's context; the caller keeps the source to cancel it.
    GSource* after(int milliseconds, void (Worker::*action)()) {
        GSource* source = g_timeout_source_new(static_cast<guint>(milliseconds));
        using Target = std::pair<Worker*, void (Worker::*)()>;
        // The callback data is a heap pair that the source frees through its destroy function.
        // GLib holds a reference to it during dispatch, so an action may cancel its own timer, as
        // `connect` does.
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                auto* target = static_cast<Target*>(data);
                (target->first->*target->second)();
                return G_SOURCE_REMOVE;
            },
            new Target(this, action), [](gpointer data) { delete static_cast<Target*>(data); });
        // The context takes its own reference. The one returned stays with the caller even after
        // the timer has fired, and `cancelTimer` must release it.
        g_source_attach(source, context);
        return source;
    }
    // Takes the pointer by reference to clear it, so a repeated cancel, or one for a timer that
    // was not set, does nothing.
    static void cancelTimer(GSource*& source) {
        if (!source) return;
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
    }

    // Runs first from `run` and afterwards from the reconnect timer. It expects the previous
    // connection and cancellable to have been released already.
    void connect() {
        cancelTimer(reconnectTimer);
        ++generation;
        cancellable = g_cancellable_new();
        ++pending;
        struct Attempt {
            Worker* worker;
            std::uint64_t generation;
        };
        // Opening the address directly gives a private connection, not the process-wide shared
        // one, so the worker may close it without disturbing other users. The message-bus flag
        // makes GDBus perform the Hello exchange that gives it a unique name.
        g_dbus_connection_new_for_address(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable,
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
                GError* error = nullptr;
                GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
                attempt->worker->connected(attempt->generation, made, error);
                if (error) g_error_free(error);
            },
            new Attempt{this, generation});
        connectTimeout = after(kConnectTimeoutMilliseconds, &Worker::connectTimedOut);
    }

    // Cancelling makes the outstanding attempt finish with an error, so `connected` stays the one
    // place that cleans up and schedules a retry.
    void connectTimedOut() {
        cancelTimer(connectTimeout);
        if (cancellable) g_cancellable_cancel(cancellable);
    }

    // Takes ownership of `made` but not of `error`, which the caller frees afterwards.
    void connected(std::uint64_t attempt, GDBusConnection* made, GError* error) {
        --pending;
        cancelTimer(connectTimeout);
        // Three cases end here. A connection that arrives while stopping, or for an older
        // generation, is closed at once. A failure of the current attempt is logged and tried
        // again. While stopping, a failure needs nothing more.
        if (stopping.load() || attempt != generation || !made) {
            if (made) {
                g_dbus_connection_close_sync(made, nullptr, nullptr);
                g_object_unref(made);
            } else if (!stopping.load() && !unreachableLogged && attempt == generation) {
                foundation::NSLog("Session bus %@ not reached: %@",
                                  {address, error ? error->message : "no connection"});
                // One log line per outage: with a retry every 5 seconds, a bus that stays away
                // would otherwise fill the log. A successful connection clears the flag.
                unreachableLogged = true;
            }
            if (!stopping.load() && attempt == generation) {
                reportScanned();
                dropConnection();
            }
            return;
        }
        unreachableLogged = false;
        scanReported = false;
        unscanned = 0;
        connection = made;
        // With exit-on-close on, GDBus would end the whole process when the bus vanished; here
        // `connectionClosed` deals with it.
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        closedHandler = g_signal_connect(connection, "closed",
                                         G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
                                             static_cast<Worker*>(data)->connectionClosed();
                                         }),
                                         this);
        // The subscriptions come before ListNames, so a player joining while the list is on its
        // way is not missed. If it turns up in both, `discover` ignores the second sighting.
        subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                  "org.mpris.MediaPlayer2", G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
                  &Worker::nameOwnerChanged);
        // No sender is given because any player may send this; the handler matches the sender to
        // known owners. The first argument is filtered to the player interface.
        subscribe(nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPlayerPath,
                  kPlayerInterface, G_DBUS_SIGNAL_FLAGS_NONE, &Worker::propertiesChanged);
        subscribe(nullptr, kPlayerInterface, "Seeked", kPlayerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                  &Worker::seeked);
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
             "(as)", [this](GVariant* reply) {
                 if (!reply) {
                     reportScanned();
                     return;
                 }
                 std::vector<std::string> names;
                 GVariantRef list(g_variant_get_child_value(reply, 0));
                 GVariantIter iter;
                 g_variant_iter_init(&iter, list.get());
                 const gchar* name = nullptr;
                 while (g_variant_iter_next(&iter, "&s", &name)) {
                     if (g_str_has_prefix(name, kMPRISBusNamePrefix)) names.emplace_back(name);
                 }
                 // Players already there count in name order; later ones in the order they come.
                 std::sort(names.begin(), names.end());
                 // Set before the loop, because `discover` counts a name down at once if a signal
                 // has already announced it. With three names, one of them known, the count goes
                 // from 3 to 2 inside the loop and reaches 0 with the last reply.
                 unscanned = names.size();
                 for (const auto& n : names) discover(n, std::nullopt, true);
                 if (names.empty()) reportScanned();
             });
    }

    using SignalHandler = void (Worker::*)(const std::string& sender, GVariant* parameters);
    void subscribe(const char* sender, const char* interface, const char* member, const char* path,
                   const char* arg0, GDBusSignalFlags flags, SignalHandler handler) {
        using Target = std::pair<Worker*, SignalHandler>;
        // The id is kept for unsubscribing. The heap pair holding worker and handler belongs to
        // the subscription and is freed by its destroy function, which GDBus runs later from the
        // context.
        subscriptions.push_back(g_dbus_connection_signal_subscribe(
            connection, sender, interface, member, path, arg0, flags,
            [](GDBusConnection*, const gchar* senderName, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer data) {
                auto* target = static_cast<Target*>(data);
                if (target->first->stopping.load()) return;
                (target->first->*target->second)(senderName ? senderName : "", parameters);
            },
            new Target(this, handler), [](gpointer data) { delete static_cast<Target*>(data); }));
    }

    // An asynchronous call with the time-out; `done` gets the reply, or nullptr when the call failed.
    void call(const char* destination, const char* path, const char* interface, const char* method,
              GVariant* parameters, const char* replyType, std::function<void(GVariant*)> done) {
        struct Call {
            Worker* worker;
            std::uint64_t generation;
            std::function<void(GVariant*)> done;
        };
        ++pending;
        // No auto-start, so asking a player that has just quit does not launch it again. The
        // shared cancellable lets `releaseConnection` end every outstanding call together, and a
        // reply of another type than `replyType` comes back as an error.
        g_dbus_connection_call(
            connection, destination, path, interface, method, parameters,
            replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            kCallTimeoutMilliseconds, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> c(static_cast<Call*>(data));
                GError* error = nullptr;
                GVariantRef reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
                Worker* worker = c->worker;
                --worker->pending;
                const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                if (error) g_error_free(error);
                // A cancelled, stopped or outdated call does not run `done` at all, so `done` must
                // not be the only place where something is released. A null reply therefore means
                // a real failure on the present connection, such as a time-out.
                if (!cancelled && !worker->stopping.load() && c->generation == worker->generation) {
                    c->done(reply.get());
                }
            },
            new Call{this, generation, std::move(done)});
    }

    void reportScanned() {
        // Reached from the countdown, from an empty or failed name list and from a lost
        // connection; the flag lets the first through. Only a successful connection resets it, so
        // failed retries in a row do not report again.
        if (scanReported) return;
        scanReported = true;
        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [handler = events.scanned] {
            if (handler) handler();
        });
    }

    // One of the players found at the start has been read (or has gone).
    void scannedOne() {
        if (unscanned > 0 && --unscanned == 0) reportScanned();
    }

    // The entry is made before anything is asked, so the order follows discovery and not the speed
    // of replies: of two names found as 1 and 2, the second may answer first and still be 2.
    // `owner` is given when a signal has already told it, which saves the GetNameOwner call.
    void discover(const std::string& name, std::optional<std::string> owner, bool atStart = false) {
        if (players.count(name)) {
            if (atStart) scannedOne();
            return;
        }
        Player& player = players[name];
        player.snapshot.busName = name;
        player.snapshot.order = nextOrder++;
        if (owner) {
            player.owner = *owner;
            readProperties(name);
            return;
        }
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
             g_variant_new("(s)", name.c_str()), "(s)", [this, name, atStart](GVariant* reply) {
                 // Looked up again by name, since a signal may have erased the entry while the
                 // call was under way; a reference kept from before could dangle.
                 auto it = players.find(name);
                 if (it == players.end() || !reply) {
                     // Gone before it could be asked.
                     if (it != players.end()) leave(name);
                     if (atStart) scannedOne();
                     return;
                 }
                 const gchar* unique = nullptr;
                 // The & form borrows the string from the reply, so it is copied into `owner`
                 // before the reply is released.
                 g_variant_get(reply, "(&s)", &unique);
                 it->second.owner = unique;
                 readProperties(name, atStart);
             });
    }

    void readProperties(const std::string& name, bool atStart = false) {
        call(name.c_str(), kPlayerPath, "org.freedesktop.DBus.Properties", "GetAll",
             g_variant_new("(s)", kPlayerInterface), "(a{sv})", [this, name, atStart](GVariant* reply) {
                 auto it = players.find(name);
                 if (it == players.end()) {
                     if (atStart) scannedOne();
                     return;
                 }
                 if (reply) {
                     GVariantRef properties(g_variant_get_child_value(reply, 0));
                     MPRISProperties::apply(properties.get(), it->second.snapshot);
                     it->second.snapshot.propertiesRead = true;
                 }
                 // Present even when it did not answer: it is on the bus.
                 publish(it->second);
                 if (atStart) scannedOne();
             });
    }

    // Players do not announce ordinary progress of the position through PropertiesChanged, so it
    // has to be asked for.
    void readPosition(const std::string& name) {
        call(name.c_str(), kPlayerPath, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kPlayerInterface, "Position"), "(v)", [this, name](GVariant* reply) {
                 auto it = players.find(name);
                 if (it == players.end() || !reply) return;
                 GVariantRef position(g_variant_get_child_value(reply, 0));
                 it->second.snapshot.positionMicroseconds = MPRISProperties::integer(position.get());
                 publish(it->second);
             });
    }

    void publish(const Player& player) {
        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(),
                                 [handler = events.playerChanged, snapshot = player.snapshot] {
                                     if (handler) handler(snapshot);
                                 });
    }

    // `name` is still read after the erase, so it must not be a reference to the map's own key;
    // callers pass a separate string.
    void leave(const std::string& name) {
        players.erase(name);
        dispatch::dispatch_async(dispatch::dispatch_get_main_queue(), [handler = events.playerLeft, name] {
            if (handler) handler(name);
        });
    }

    void nameOwnerChanged(const std::string&, GVariant* parameters) {
        // The format strings below must fit the value's type exactly, or GLib treats the call as a
        // programming error. A signal with another signature is dropped here.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
        const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        if (!g_str_has_prefix(name, kMPRISBusNamePrefix)) return;
        auto it = players.find(name);
        // Another program taking the name over is a new player.
        if (it != players.end() && it->second.owner != newOwner) leave(name);
        // A join has an empty old owner and a departure an empty new one. A change from :1.7 to
        // :1.9 does both steps: the old entry leaves, then the name is discovered again with a new
        // order.
        if (*newOwner && !players.count(name)) discover(name, std::string(newOwner));
    }

    void propertiesChanged(const std::string& sender, GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const gchar* interface = nullptr;
        GVariant* changed = nullptr;
        GVariant* invalidated = nullptr;
        g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
        // The @ format hands out new references, so they are wrapped before the first early
        // return.
        GVariantRef changedRef(changed), invalidatedRef(invalidated);
        if (std::strcmp(interface, kPlayerInterface) != 0) return;
        for (auto& [name, player] : players) {
            // The loop goes on after a match, because one connection can own several player names.
            if (player.owner != sender) continue;
            MPRISProperties::apply(changed, player.snapshot);
            publish(player);
            // Invalidated properties arrive as names without values, so everything is read again,
            // position included. Otherwise the new values are already applied and only the
            // position is asked for.
            if (g_variant_n_children(invalidated) > 0) {
                readProperties(name);
            } else {
                readPosition(name);
            }
        }
    }

    void seeked(const std::string& sender, GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(x)"))) return;
        gint64 position = 0;
        g_variant_get(parameters, "(x)", &position);
        for (auto& [name, player] : players) {
            if (player.owner != sender) continue;
            player.snapshot.positionMicroseconds = position;
            publish(player);
        }
    }

    void connectionClosed() {
        if (stopping.load()) return;
        foundation::NSLog("Session bus %@ closed", {address});
        dropConnection();
    }

    // Every player goes with the connection; the bus is tried again later.
    void dropConnection() {
        // Has to be done here: calls about to be cancelled will not count `unscanned` down, so the
        // scan would otherwise stay unreported.
        reportScanned();
        // The names are copied first because `leave` erases from the map, which would break a loop
        // running over it.
        std::vector<std::string> names;
        for (const auto& [name, player] : players) names.push_back(name);
        for (const auto& name : names) leave(name);
        releaseConnection();
        reconnectTimer = after(kReconnectDelayMilliseconds, &Worker::connect);
    }

    void releaseConnection() {
        // Raised before the cancel, so that replies already waiting in the context count as
        // outdated.
        ++generation;
        if (cancellable) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
            cancellable = nullptr;
        }
        // After a failed attempt there was a cancellable to release but no connection.
        if (!connection) return;
        for (guint id : subscriptions) g_dbus_connection_signal_unsubscribe(connection, id);
        subscriptions.clear();
        // Disconnected before the close below, so that the worker's own close is not taken for a
        // lost bus and does not schedule a reconnect.
        if (closedHandler) g_signal_handler_disconnect(connection, closedHandler);
        closedHandler = 0;
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        connection = nullptr;
    }

    void shutDown() {
        // The context keeps turning below; a timer left in it could fire then and start a new
        // connection.
        cancelTimer(connectTimeout);
        cancelTimer(reconnectTimer);
        releaseConnection();
        // Cancelled calls still come back once; their closures must not outlive the worker.
        for (int turns = 0; pending > 0 && turns < 10000; ++turns) g_main_context_iteration(context, TRUE);
        // Signal subscriptions free their closures from the context as well.
        while (g_main_context_iteration(context, FALSE)) {
        }
    }
};

std::optional<std::string> MPRISBus::sessionBusAddress() {
    // A variable that is set but empty counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat status {};
        // Only a socket is accepted; an ordinary file or directory of that name gives no address.
        if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            // Some characters have a meaning in a D-Bus address, so they are percent-encoded: a
            // space becomes %20, while /run/user/1000/bus stays as it is.
            gchar* escaped = g_dbus_address_escape_value(path.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    return std::nullopt;
}

// Returns without waiting for the connection. The thread's closure owns the worker, which is
// destroyed once `run` has returned.
MPRISBus::MPRISBus(std::string address, Events events) : context_(g_main_context_new()) {
    auto worker = std::make_shared<Worker>(std::move(address), std::move(events), context_, stopping_);
    thread_ = std::thread([worker] { worker->run(); });
}

MPRISBus::~MPRISBus() {
    // The flag is set before the wake-up: the other way round, the thread could wake, see no stop
    // and block again. A wake-up sent while it is not blocking is remembered by the context.
    stopping_.store(true);
    g_main_context_wakeup(context_);
    if (thread_.joinable()) thread_.join();
    g_main_context_unref(context_);
}

}  // namespace scripting
