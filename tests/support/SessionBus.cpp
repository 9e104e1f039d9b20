/*
 * Starts a private dbus-daemon from a configuration written into a new temporary folder, and takes
 * the address it prints as the sign that it is up. A failure on the way leaves address_ empty,
 * which is what started() tests.
 */
#include "support/SessionBus.h"

#include <filesystem>
#include <fstream>

namespace orvex::test {

SessionBus::SessionBus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bus-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::string config = folder_ + "/session.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
        << folder_ << R"(/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // Without forking, the daemon stays the direct child, so ending that process ends the bus.
    daemon_ = std::make_unique<PipedProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + config, "--nofork", "--print-address=1"},
        std::map<std::string, std::string>{}, true);
    if (!daemon_->started()) return;
    if (auto line = daemon_->readLine(30.0)) address_ = *line;
}

SessionBus::~SessionBus() {
    // The daemon goes first, since its socket lies in the folder removed next.
    stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

void SessionBus::stop() {
    daemon_.reset();
}

}  // namespace orvex::test
