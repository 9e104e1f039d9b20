#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/PipedProcess.h"

namespace orvex::test {

// The small MPRIS player of mpris-test-player.py on a test's bus, as org.mpris.MediaPlayer2.<name>.
// Each change returns once the player has sent its signal. Quit when destroyed.
class MPRISTestPlayer {
public:
    // Starts the player with its first properties ("PlaybackStatus", "Metadata"...) and waits until it
    // owns its name.
    MPRISTestPlayer(const std::string& busAddress, const std::string& name, const nlohmann::json& properties);
    ~MPRISTestPlayer();
    bool ready() const { return ready_; }
    // Changes properties and signals PropertiesChanged.
    bool set(const nlohmann::json& properties);
    // Waits until a program has read the player's properties (the first time).
    bool waitUntilServed(double seconds);
    // Leaves the bus and ends.
    bool quit();
    // Stops the player where it is (SIGSTOP): it keeps its name and answers nothing, as a hung
    // player does, until it goes on.
    void freeze();
    void goOn();

    static nlohmann::json playing(const nlohmann::json& metadata) {
        return {{"PlaybackStatus", "Playing"}, {"Metadata", metadata}};
    }

private:
    std::unique_ptr<PipedProcess> process_;
    // The next line that is not "served".
    std::optional<std::string> reply(double seconds);

    bool ready_ = false;
    bool served_ = false;
    bool frozen_ = false;
};

}  // namespace orvex::test
