// Composition files come from the user's list: any bytes must load or be refused, never crash. A file
// that loads is also rendered once, so its inputs' defaults and layers reach the renderer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "appkit/NSWindow.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"
#include "quartz/QCView.h"

namespace {

const std::string& compositionPath() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-composition-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        foundation::SystemLog::setSink([](const std::string&) {});
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = compositionPath();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    auto window = std::make_shared<appkit::NSWindow>(appkit::NSMakeRect(0, 0, 48, 32));
    auto view = std::make_shared<quartz::QCView>();
    window->setContentView(view);
    if (view->loadCompositionFromFile(path)) {
        view->startRendering();
        foundation::NSRunLoop::mainRunLoop().runDue();
        window->display();
    }
    foundation::NSRunLoop::mainRunLoop().reset();
    return 0;
}
