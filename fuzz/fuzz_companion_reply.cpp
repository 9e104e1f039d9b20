// A companion reply is outside input: any body, any JSON, must be read, and its packet turned into track
// data, without a crash. The first byte chooses between the body as given and the rest of the bytes as a
// packet inside a reply with a new identifier, so the fuzzer reaches the packet conversion directly.
#include <cstdint>
#include <memory>
#include <string>

#include "View/OrvexView.h"
#include "foundation/Clock.h"
#include "foundation/NSProcessInfo.h"
#include "foundation/NSRunLoop.h"
#include "foundation/StandardOutput.h"
#include "foundation/SystemLog.h"
#include "screensaver/ScreenSaverModule.h"

extern "C" screensaver::ViewFactory ScreenSaverModulePrincipalClass(const char*, const char*);

namespace {

std::shared_ptr<OrvexView> makeView() {
    // Before 10.14 the view sends no request: the changed-identifier step only does its bookkeeping.
    foundation::NSProcessInfo::processInfo().setOperatingSystemVersion({10, 13, 0});
    foundation::NSRunLoop::mainRunLoop().setClock(std::make_shared<foundation::ManualClock>());
    // The error line of every body that is not JSON would flood the fuzzer's own report.
    foundation::StandardOutput::setSink([](const std::string&) {});
    foundation::SystemLog::setSink([](const std::string&) {});
    ScreenSaverModulePrincipalClass("OrvexView", ORVEX_BUNDLE_DIR);
    auto view = std::make_shared<OrvexView>();
    view->initWithFrame(appkit::NSMakeRect(0, 0, 64, 48), false);
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::shared_ptr<OrvexView> view = makeView();
    if (size == 0) return 0;
    foundation::Value::Bytes body;
    if (data[0] & 1) {
        const std::string head = R"({"ChangeID":"fuzz","Data":)", tail = "}";
        body.assign(head.begin(), head.end());
        body.insert(body.end(), data + 1, data + size);
        body.insert(body.end(), tail.begin(), tail.end());
    } else {
        body.assign(data + 1, data + size);
    }
    view->handleVistrelReply("", body, nullptr);
    auto& loop = foundation::NSRunLoop::mainRunLoop();
    loop.advanceBy(1.0);  // the delivery, the second delivery, the changed-identifier and closing steps
    loop.reset();
    return 0;
}
