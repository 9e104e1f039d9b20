/*
 * Turns a JSON description into a list of steps and plays them into a mutex-guarded player state,
 * from which handleEvent answers scripting requests. loadFromJSON checks the whole description,
 * artwork files included, before it creates a player, so a refusal leaves nothing half built or
 * registered. start takes the steps out of the player, applies the first at once and schedules the
 * rest on the main run loop. Each step runs through apply and so through the same public setters
 * that callers can use directly. The mutex is not recursive: a method that holds it must not call
 * another that locks it.
 */
#include "scripting/ScriptedPlayer.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "appkit/NSImage.h"
#include "appkit/NSRunningApplication.h"
#include "appkit/NSWorkspace.h"
#include "foundation/InputFile.h"
#include "foundation/NSDistributedNotificationCenter.h"
#include "foundation/NSProcessInfo.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"
#include "scripting/PlayerProperties.h"
#include "scripting/SBApplication.h"
#include "scripting/ScriptedArtwork.h"
#include "scripting/iTunesApplication.h"

// The JSON file of a scripted player is one object:
//   "bundleIdentifier"  optional text; by default "com.apple.Music" from macOS 10.15 on,
//                       else "com.apple.iTunes"
//   "running"           flag
//   "playerState"       "playing", "paused", "stopped", "fastForwarding", "rewinding",
//                       a four-letter code such as "kPSP", or the code as a number
//   "playerPosition"    seconds
//   "track"             null (no current track) or an object with the track's properties "name",
//                       "artist", "album", "genre", "composer", "time" (a text such as "3:45"), "year",
//                       "trackNumber", "trackCount", "discNumber", "discCount", "rating", "playedCount"
//                       (texts, numbers or flags) and "artworks", an array of artwork objects
//   artwork object      {"file": image path, relative to the JSON file's folder, "data": what the Music
//                       player's image-typed `data` gives: "image" (the decoded file, the default),
//                       "descriptor" (the raw bytes in a scripting descriptor) or "none"}, or
//                       {"raises": reason}: reading `data` raises the platform's exception
//   "failNextEvent"     an error code the next scripting event fails with
//   "post"              the user info of a ".playerInfo" notification to post
//   "timeline"          an array of objects with "at" (seconds after the start) and any of the keys
//                       above but "bundleIdentifier" and "timeline", applied on the main run loop

namespace scripting {

using foundation::Value;
using nlohmann::json;

// An empty optional means that the step leaves that part of the state alone. The track needs the
// separate setsTrack flag because a null pointer is itself a meaningful value: it clears the
// current track.
struct ScriptedPlayer::Step {
    double at = 0.0;
    std::optional<bool> running;
    std::optional<std::uint32_t> playerState;
    std::optional<double> playerPosition;
    bool setsTrack = false;
    std::shared_ptr<iTunesTrack> track;
    std::optional<long> failCode;
    std::optional<Value> post;
};

namespace {

// Both limits are in bytes and go to InputFile::read: 1 << 20 is 1,048,576 for the description,
// and 64u << 20 is 67,108,864 for one artwork file.
constexpr std::uintmax_t kMaxDescriptionBytes = 1 << 20;
constexpr std::uintmax_t kMaxArtworkBytes = 64u << 20;

// Refusals travel as this exception inside the loader only; loadFromJSON turns it into a status.
struct Refusal {
    std::string reason;
};

// Being noreturn lets functions with a result, such as scalarValue and playerStateCode, end in a
// refusal without a return statement.
[[noreturn]] void refuse(std::string reason) {
    throw Refusal{std::move(reason)};
}

// Writes `reason` only on failure, so a caller can hand the same string to a later stage.
std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string& reason) {
    std::string why;
    auto bytes = foundation::InputFile::read(path, limit, &why);
    if (!bytes) reason = "cannot read " + path + ": " + why;
    return bytes;
}

// The key serves only the refusal text. A JSON null gives an empty Value, so a property given as
// null ends up like one that was left out.
Value scalarValue(const json& j, const std::string& key) {
    switch (j.type()) {
        case json::value_t::null:
            return {};
        case json::value_t::boolean:
            return Value(j.get<bool>());
        case json::value_t::number_integer:
            return Value(j.get<long long>());
        // The parser stores non-negative integers as unsigned, so an ordinary year such as 2024
        // comes through here. A number above INT64_MAX would turn negative as a long long, so it
        // becomes a double and may lose its low digits.
        case json::value_t::number_unsigned: {
            auto u = j.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<long long>(u));
        }
        case json::value_t::number_float:
            return Value(j.get<double>());
        case json::value_t::string:
            return Value(j.get<std::string>());
        default:
            refuse("\"" + key + "\" must be a text, a number, a flag or null");
    }
}

// Converts arrays and objects recursively and leaves the leaves to scalarValue. The user info
// itself is depth 0.
Value plistValue(const json& j, int depth = 0) {
    // Bounds the recursion. The check comes before the type is looked at, so a plain number at
    // depth 33 is refused just as a container is.
    if (depth > 32) refuse("\"post\" is nested too deeply");
    if (j.is_array()) {
        Value::Array array;
        for (const auto& item : j) array.push_back(plistValue(item, depth + 1));
        return Value(std::move(array));
    }
    if (j.is_object()) {
        Value::Dictionary dictionary;
        for (const auto& [key, item] : j.items()) dictionary[key] = plistValue(item, depth + 1);
        return Value(std::move(dictionary));
    }
    return scalarValue(j, "post");
}

// Tries a number first, then the five names, then a four-letter code. None of the names has four
// letters, so the last two forms cannot clash; "playing" and "kPSP" give the same code.
std::uint32_t playerStateCode(const json& j) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // An unsigned number beyond the long long range turns negative here and is caught by the
        // test for values below 0: 18446744073709551615 becomes -1.
        auto code = j.get<long long>();
        if (code < 0 || code > 0xFFFFFFFFLL) refuse("\"playerState\" is not a 32-bit code");
        return static_cast<std::uint32_t>(code);
    }
    if (!j.is_string()) refuse("\"playerState\" must be a state name, a four-letter code or a number");
    const auto text = j.get<std::string>();
    static const std::pair<const char*, std::uint32_t> names[] = {
        {"playing", iTunesEPlSPlaying},     {"paused", iTunesEPlSPaused},
        {"stopped", iTunesEPlSStopped},     {"fastForwarding", iTunesEPlSFastForwarding},
        {"rewinding", iTunesEPlSRewinding},
    };
    for (const auto& [name, code] : names) {
        if (text == name) return code;
    }
    // The size counts bytes, not characters. Any four bytes are accepted, since a player may
    // report codes outside the enumeration.
    if (text.size() == 4) {
        char code[5] = {text[0], text[1], text[2], text[3], 0};
        return foundation::fourCharCode(code);
    }
    refuse("unknown \"playerState\" " + text);
}

// Builds one artwork and reads its file at once, so a missing or oversized file refuses the whole
// description at load time and not during playback. Without "file" both stored values stay nil,
// whatever "data" says.
std::shared_ptr<iTunesArtwork> artwork(const json& j, const std::string& baseDirectory) {
    if (!j.is_object()) refuse("each artwork must be an object");
    auto result = std::make_shared<ScriptedArtwork>();
    for (const auto& [key, value] : j.items()) {
        if (key != "file" && key != "data" && key != "raises") refuse("unknown artwork key \"" + key + "\"");
    }
    // "raises" can stand beside "file": reading `data` then throws while the raw bytes remain
    // readable.
    if (j.contains("raises")) {
        if (!j["raises"].is_string()) refuse("\"raises\" must be a text");
        result->setDataRaises(j["raises"].get<std::string>());
    }
    std::string dataKind = "image";
    if (j.contains("data")) {
        if (!j["data"].is_string()) refuse("artwork \"data\" must be a text");
        dataKind = j["data"].get<std::string>();
        if (dataKind != "image" && dataKind != "descriptor" && dataKind != "none")
            refuse("unknown artwork \"data\" " + dataKind);
    }
    if (j.contains("file")) {
        if (!j["file"].is_string()) refuse("artwork \"file\" must be a text");
        std::filesystem::path path = j["file"].get<std::string>();
        // With an empty base directory the path stays relative, and so is resolved against the
        // process's working directory.
        if (path.is_relative()) path = std::filesystem::path(baseDirectory) / path;
        std::string reason;
        auto bytes = readFile(path.string(), kMaxArtworkBytes, reason);
        if (!bytes) refuse(reason);
        Value::Bytes data(bytes->begin(), bytes->end());
        // Only the "image" kind has to decode. "descriptor" and "none" take the bytes as they are,
        // so a description can deliberately hold artwork that is no picture.
        if (dataKind == "image") {
            auto image = appkit::NSImage::initWithData(data);
            if (!image) refuse(path.string() + " is not an image");
            result->setData(Value(image));
        } else if (dataKind == "descriptor") {
            // A raw scripting reply; its type says nothing about the bytes, as the player's own does not.
            result->setData(Value(foundation::NSAppleEventDescriptor::descriptorWithDescriptorType(
                foundation::fourCharCode("tdta"), data)));
        }
        // The raw bytes are set for all three kinds, so "none" gives an artwork with raw data but
        // nil `data`. The move must stay after the branches above, which still read the bytes.
        result->setRawData(Value::data(std::move(data)));
    }
    return result;
}

// A JSON null gives nullptr, which step passes on as "no current track". Properties that the
// object leaves out keep their empty Value.
std::shared_ptr<iTunesTrack> track(const json& j, const std::string& baseDirectory) {
    if (j.is_null()) return nullptr;
    if (!j.is_object()) refuse("\"track\" must be an object or null");
    auto result = std::make_shared<iTunesTrack>();
    // Pairs each JSON key with the member it fills; a new scalar property needs a line here to be
    // accepted.
    const std::pair<const char*, Value iTunesTrack::*> fields[] = {
        {"name", &iTunesTrack::name},
        {"artist", &iTunesTrack::artist},
        {"album", &iTunesTrack::album},
        {"genre", &iTunesTrack::genre},
        {"composer", &iTunesTrack::composer},
        {"time", &iTunesTrack::time},
        {"year", &iTunesTrack::year},
        {"trackNumber", &iTunesTrack::trackNumber},
        {"trackCount", &iTunesTrack::trackCount},
        {"discNumber", &iTunesTrack::discNumber},
        {"discCount", &iTunesTrack::discCount},
        {"rating", &iTunesTrack::rating},
        {"playedCount", &iTunesTrack::playedCount},
    };
    for (const auto& [key, value] : j.items()) {
        if (key == "artworks") {
            if (!value.is_array()) refuse("\"artworks\" must be an array");
            // Artworks keep the order of the array, and one refused artwork refuses the whole
            // track.
            for (const auto& item : value) result->artworks.push_back(artwork(item, baseDirectory));
            continue;
        }
        bool known = false;
        for (const auto& [name, member] : fields) {
            if (key == name) {
                (*result).*member = scalarValue(value, key);
                known = true;
            }
        }
        // A misspelt key is refused here, where it would otherwise show up only as a property that
        // is nil.
        if (!known) refuse("unknown track key \"" + key + "\"");
    }
    return result;
}

// Reads one step from either the whole document (`timed` false) or a timeline entry (`timed`
// true). The flag decides which extra keys are allowed: "at" belongs to entries alone,
// "bundleIdentifier" and "timeline" to the document alone, so timelines cannot nest.
ScriptedPlayer::Step step(const json& j, const std::string& baseDirectory, bool timed) {
    static const std::set<std::string> keys = {"running", "playerState",   "playerPosition",
                                               "track",   "failNextEvent", "post"};
    ScriptedPlayer::Step result;
    for (const auto& [key, value] : j.items()) {
        if (keys.count(key)) continue;
        if (timed && key == "at") continue;
        if (!timed && (key == "bundleIdentifier" || key == "timeline")) continue;
        refuse("unknown key \"" + key + "\"");
    }
    if (timed) {
        // The test for presence must come first, because indexing a const JSON object with a
        // missing key is undefined behaviour.
        if (!j.contains("at") || !j["at"].is_number() || !(j["at"].get<double>() >= 0.0)) {
            refuse("each timeline step needs \"at\", a number of seconds of at least 0");
        }
        // Steps need not be listed in order of time; nothing here compares one with another.
        result.at = j["at"].get<double>();
    }
    if (j.contains("running")) {
        if (!j["running"].is_boolean()) refuse("\"running\" must be a flag");
        result.running = j["running"].get<bool>();
    }
    if (j.contains("playerState")) result.playerState = playerStateCode(j["playerState"]);
    if (j.contains("playerPosition")) {
        if (!j["playerPosition"].is_number()) refuse("\"playerPosition\" must be a number");
        result.playerPosition = j["playerPosition"].get<double>();
    }
    // The flag is set even for a null track, which lets apply tell "clear the track" from "track
    // not mentioned".
    if (j.contains("track")) {
        result.setsTrack = true;
        result.track = track(j["track"], baseDirectory);
    }
    if (j.contains("failNextEvent")) {
        // The library counts unsigned numbers as integers too, so both -609 and 5 pass, while 5.0
        // is refused.
        if (!j["failNextEvent"].is_number_integer())
            refuse("\"failNextEvent\" must be an integer error code");
        result.failCode = j["failNextEvent"].get<long>();
    }
    if (j.contains("post")) {
        // plistValue would also take an array or a scalar, so the outermost type is checked here.
        if (!j["post"].is_object()) refuse("\"post\" must be an object (the notification's user info)");
        result.post = plistValue(j["post"]);
    }
    return result;
}

// Takes what follows the last dot: "com.apple.Music" gives "Music". An identifier without a dot is
// used whole.
std::string applicationName(const std::string& bundleIdentifier) {
    auto dot = bundleIdentifier.rfind('.');
    return dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1);
}

// The code is passed on unchanged; only the text depends on whether it is one of the two known
// codes.
std::shared_ptr<foundation::NSError> eventError(long code) {
    std::string text = code == connectionInvalid ? "Connection is invalid."
                       : code == procNotFound    ? "The application isn't running."
                                                 : "The scripting event failed.";
    return std::make_shared<foundation::NSError>(foundation::NSOSStatusErrorDomain, code, text);
}

}  // namespace

// Only stores the identifier; registration is left to install and start. The player must be owned
// by a shared_ptr before start is called, since start uses shared_from_this.
ScriptedPlayer::ScriptedPlayer(std::string bundleIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier)) {}

// Defined here because destroying steps_ needs the complete Step, which the header only declares.
ScriptedPlayer::~ScriptedPlayer() = default;

std::shared_ptr<ScriptedPlayer> ScriptedPlayer::install(const std::string& bundleIdentifier) {
    auto player = std::make_shared<ScriptedPlayer>(bundleIdentifier);
    SBApplication::registerBackend(bundleIdentifier, player);
    return player;
}

void ScriptedPlayer::start() {
    // Registering comes first, so the player is already in place when the first step posts its
    // notification.
    SBApplication::registerBackend(bundleIdentifier_, shared_from_this());
    std::vector<Step> steps;
    {
        std::lock_guard lock(mutex_);
        // The steps are taken under the lock, which is released before apply runs, because the
        // setters lock the same mutex. Taking them also means that a second start registers again
        // but does not replay the timeline.
        steps.swap(steps_);
    }
    // Players made by install have no steps; those from loadFromJSON have at least one.
    if (steps.empty()) return;
    apply(steps.front());
    auto self = shared_from_this();
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // The captured pointer keeps the player alive until its pending steps have run. The step
        // is copied because the local vector is gone by then.
        foundation::NSRunLoop::mainRunLoop().schedule(steps[i].at, [self, s = steps[i]] { self->apply(s); });
    }
}

// Quitting goes through setRunning so that the workspace entry is removed as well, before the
// backend leaves the registry.
void ScriptedPlayer::uninstall() {
    setRunning(false);
    SBApplication::unregisterBackend(bundleIdentifier_, this);
}

// The notification goes last, so an observer that queries the player in response reads this step's
// values. A failure set in the same step is armed by then too: with "failNextEvent" -609 and
// "post" together, the first event sent after the notification fails.
void ScriptedPlayer::apply(const Step& s) {
    if (s.running) setRunning(*s.running);
    if (s.playerState) setPlayerState(*s.playerState);
    if (s.playerPosition) setPlayerPosition(*s.playerPosition);
    if (s.setsTrack) setCurrentTrack(s.track);
    if (s.failCode) failNextEvents(*s.failCode);
    if (s.post) postPlayerInfo(*s.post);
}

bool ScriptedPlayer::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Answers "get data" events for three properties. Anything else, including an event without a
// direct object, falls through to the error at the end. The reply does not depend on running_.
SBEventReply ScriptedPlayer::handleEvent(const foundation::NSAppleEventDescriptor& event) {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so that failed and unknown requests are included.
    ++eventCount_;
    // Each event uses up one failure: after failNextEvents(-609, 2), two events fail and the third
    // is answered. The property is not examined while failures remain.
    if (failCount_ > 0) {
        --failCount_;
        return {{}, eventError(failCode_)};
    }
    auto property = event.paramDescriptorForKeyword(foundation::keyDirectObject);
    if (event.eventClass() == foundation::kAECoreSuite && event.eventID() == foundation::kAEGetData &&
        property) {
        switch (property->typeCodeValue()) {
            case kPlayerPropertyPlayerState:
                // Widening from the unsigned code keeps it positive: 0xFFFFFFFF is reported as
                // 4294967295, not as -1.
                return {Value(static_cast<long long>(playerState_)), nullptr};
            case kPlayerPropertyCurrentTrack:
                // Having no current track is a normal answer without an error, unlike asking for
                // an unknown property.
                return {Value(currentTrack_), nullptr};
            case kPlayerPropertyPlayerPosition:
                return {Value(playerPosition_), nullptr};
            default:
                break;
        }
    }
    // errAENoSuchObject: the player has no such property.
    return {
        {},
        std::make_shared<foundation::NSError>(foundation::NSOSStatusErrorDomain, -1728, "Can't get object.")};
}

// The inner scope releases the lock before updateWorkspaceEntry takes it again; holding it across
// the call would deadlock.
void ScriptedPlayer::setRunning(bool running) {
    {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    updateWorkspaceEntry(running);
}

// workspaceEntry_ doubles as the record of being listed, so repeating setRunning(true) adds one
// entry only and setRunning(false) without an entry does nothing. The mutex stays held during the
// workspace calls, so nothing they run synchronously may call back into this player.
void ScriptedPlayer::updateWorkspaceEntry(bool running) {
    auto workspace = appkit::NSWorkspace::sharedWorkspace();
    std::lock_guard lock(mutex_);
    if (running && !workspaceEntry_) {
        // The entry carries the process id of the host itself, as the scripted player has no
        // process of its own.
        workspaceEntry_ = std::make_shared<appkit::NSRunningApplication>(
            bundleIdentifier_, applicationName(bundleIdentifier_), static_cast<int>(::getpid()));
        workspace->addRunningApplication(workspaceEntry_);
    } else if (!running && workspaceEntry_) {
        // The removal needs the same entry object that was added, so the pointer is dropped only
        // afterwards.
        workspace->removeRunningApplication(workspaceEntry_);
        workspaceEntry_.reset();
    }
}

// Takes any 32-bit code. Like the other setters it changes the state silently; observers hear of
// it only through postPlayerInfo.
void ScriptedPlayer::setPlayerState(std::uint32_t code) {
    std::lock_guard lock(mutex_);
    playerState_ = code;
}

std::uint32_t ScriptedPlayer::playerState() const {
    std::lock_guard lock(mutex_);
    return playerState_;
}

void ScriptedPlayer::setPlayerPosition(double seconds) {
    std::lock_guard lock(mutex_);
    playerPosition_ = seconds;
}

void ScriptedPlayer::setCurrentTrack(std::shared_ptr<iTunesTrack> track) {
    std::lock_guard lock(mutex_);
    currentTrack_ = std::move(track);
}

// The lock covers the pointer, not the fields of the track it returns.
std::shared_ptr<iTunesTrack> ScriptedPlayer::currentTrack() const {
    std::lock_guard lock(mutex_);
    return currentTrack_;
}

// Replaces failures still pending and does not add to them: a count of 3 followed by a count of 1
// leaves one. A count of 0 cancels them.
void ScriptedPlayer::failNextEvents(long code, int count) {
    std::lock_guard lock(mutex_);
    failCode_ = code;
    failCount_ = count;
}

std::size_t ScriptedPlayer::eventCount() const {
    std::lock_guard lock(mutex_);
    return eventCount_;
}

// Uses only the constant identifier and takes no lock, so an observer called during the post can
// query the player.
void ScriptedPlayer::postPlayerInfo(Value userInfo) const {
    foundation::NSDistributedNotificationCenter::defaultCenter()->postNotificationName(
        bundleIdentifier_ + ".playerInfo", bundleIdentifier_ + ".player", std::move(userInfo));
}

std::shared_ptr<ScriptedPlayer> ScriptedPlayer::loadFromJSON(const std::string& text,
                                                             const std::string& baseDirectory,
                                                             std::string* reason) {
    // With exceptions turned off, malformed text gives a discarded value, which the first check
    // below turns into a refusal.
    json document = json::parse(text, nullptr, false);
    try {
        if (document.is_discarded()) refuse("not JSON");
        if (!document.is_object()) refuse("not a JSON object");
        std::string bundleIdentifier = musicPlayerBundleIdentifier();
        if (document.contains("bundleIdentifier")) {
            if (!document["bundleIdentifier"].is_string() ||
                document["bundleIdentifier"].get<std::string>().empty()) {
                refuse("\"bundleIdentifier\" must be a non-empty text");
            }
            bundleIdentifier = document["bundleIdentifier"].get<std::string>();
        }
        // The document itself is the first step, at time 0, so steps is never empty and start can
        // treat its front as the initial state.
        std::vector<Step> steps{step(document, baseDirectory, false)};
        if (document.contains("timeline")) {
            if (!document["timeline"].is_array()) refuse("\"timeline\" must be an array");
            for (const auto& item : document["timeline"]) {
                if (!item.is_object()) refuse("each timeline step must be an object");
                steps.push_back(step(item, baseDirectory, true));
            }
        }
        auto player = std::make_shared<ScriptedPlayer>(bundleIdentifier);
        // No lock is needed, as nobody else holds the player yet.
        player->steps_ = std::move(steps);
        return player;
    } catch (const Refusal& refusal) {
        // Refusals carry this loader's own wording, while the handler below passes on the JSON
        // library's message. Either way the function ends by returning nullptr.
        if (reason) *reason = refusal.reason;
    } catch (const json::exception& error) {
        if (reason) *reason = error.what();
    }
    return nullptr;
}

// Relative artwork paths follow the description's own folder: "scripts/a.json" gives "scripts",
// and a bare "a.json" gives the empty text.
std::shared_ptr<ScriptedPlayer> ScriptedPlayer::loadFromFile(const std::string& path) {
    std::string reason;
    auto text = readFile(path, kMaxDescriptionBytes, reason);
    std::shared_ptr<ScriptedPlayer> player;
    if (text) player = loadFromJSON(*text, std::filesystem::path(path).parent_path().string(), &reason);
    // Reading and parsing both report through `reason`, so this one line covers either failure.
    if (!player) foundation::NSLog("Scripted player %@ refused: %@", {path, reason});
    return player;
}

std::shared_ptr<ScriptedPlayer> ScriptedPlayer::installFromEnvironment() {
    const char* path = std::getenv("ORVEX_SCRIPTED_PLAYER");
    // A variable set to the empty text counts as unset and logs nothing.
    if (!path || !*path) return nullptr;
    auto player = loadFromFile(path);
    if (player) player->start();
    return player;
}

}  // namespace scripting
