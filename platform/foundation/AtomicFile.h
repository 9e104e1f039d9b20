#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Replaces a file's contents so that readers, and a writer killed at any moment, only ever leave the
// old file or the new one: the bytes go to a temporary file in the same folder, reach the disk, and
// are renamed over the file. A path that is a symbolic link is written through it: the file the link
// leads to is replaced in its own folder and the link stays, as dotfile managers expect.
class AtomicFile {
public:
    // Writes `bytes` as the whole contents of `path`. A file that exists keeps its permission bits; a
    // new one gets `mode`. False with a reason on failure: the old file is then untouched and no
    // temporary file is left behind, unless only the last step failed, making the rename durable.
    static bool write(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                      std::string* reason = nullptr);

    // As write, but a symbolic link at `path` is itself replaced by the new file, never followed: for
    // files written into folders others can plant links in.
    static bool replace(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                        std::string* reason = nullptr);

    // The file a write of `path` replaces: `path` with every symbolic link of its last component
    // followed (a relative link is read from the link's own folder). Nullopt with a reason on a loop
    // of links or an unreadable link.
    static std::optional<std::string> writtenPath(const std::string& path, std::string* reason = nullptr);

    // Removes temporary files that writers of `path` left when they died. Only safe while the caller
    // holds a lock that every writer of `path` takes: otherwise another writer's file could go.
    static void removeStaleTemporaryFiles(const std::string& path);
};

}  // namespace foundation
