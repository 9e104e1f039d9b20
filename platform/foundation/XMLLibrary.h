#pragma once

namespace foundation {

// libxml2's process-wide set-up, which must run once before any thread parses, never concurrently
// with itself. Every reader of XML or HTML calls initialize() first.
class XMLLibrary {
public:
    static void initialize();
};

}  // namespace foundation
