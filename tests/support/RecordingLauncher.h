#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvex::test {

// Stands in for the desktop tools while it lives: the shared workspace records every argument
// vector instead of starting it, and each recorded tool ends, on the main run loop, with the exit
// status chosen for its program (0 unless set). The real launcher comes back afterwards.
class RecordingLauncher {
public:
    RecordingLauncher();
    ~RecordingLauncher();
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<std::vector<std::string>> launches() const;
    void setExitStatus(const std::string& program, int status);
    // A program that cannot be started: its launches are recorded and refused.
    void setMissing(const std::string& program);

    struct Recorder;

private:
    std::shared_ptr<Recorder> recorder_;
};

}  // namespace orvex::test
