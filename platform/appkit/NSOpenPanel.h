#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "foundation/NSObject.h"

namespace foundation {
class NSURL;
}

namespace appkit {

class NSOpenPanelPresenter;

// A panel in which a person chooses existing files (or folders) to open. It checks every choice
// against its settings, so a presenter cannot hand back what the panel would not offer.
class NSOpenPanel : public foundation::NSObject {
public:
    static std::shared_ptr<NSOpenPanel> openPanel();

    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool flag) { canChooseFiles_ = flag; }
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool flag) { canChooseDirectories_ = flag; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool flag) { allowsMultipleSelection_ = flag; }
    // File name extensions without the dot, compared without regard to case; empty: any file.
    const std::vector<std::string>& allowedFileTypes() const { return allowedFileTypes_; }
    void setAllowedFileTypes(std::vector<std::string> types) { allowedFileTypes_ = std::move(types); }

    using CompletionHandler = std::function<void(NSModalResponse result)>;
    // Shows the panel through the presenter; the handler runs on the main run loop once the panel
    // ends. The panel holds itself and the handler until then. Without a presenter the panel ends
    // at once with NSModalResponseCancel (logged).
    void beginWithCompletionHandler(CompletionHandler handler);
    bool isPresented() const { return static_cast<bool>(handler_); }
    // The chosen files, in the order chosen; empty after a cancel.
    std::vector<std::shared_ptr<foundation::NSURL>> URLs() const { return urls_; }

    // The presenter's side. Adds the file to the choice when the panel accepts it: an existing file
    // of an allowed type (or a folder, when folders may be chosen), and only one file unless
    // several may be chosen. A refusal is logged and its reason returned in `refusal`.
    bool chooseFile(const std::string& path, std::string* refusal = nullptr);
    // Ends the panel: NSModalResponseOK keeps the choice, any other response clears it.
    void end(NSModalResponse response);

    // The process's presenter; nullptr removes it.
    static void setPresenter(std::shared_ptr<NSOpenPanelPresenter> presenter);
    static std::shared_ptr<NSOpenPanelPresenter> presenter();

private:
    bool refuse(const std::string& path, const std::string& reason, std::string* refusal) const;
    bool hasAllowedType(const std::string& path) const;

    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
    std::vector<std::string> allowedFileTypes_;
    std::vector<std::shared_ptr<foundation::NSURL>> urls_;
    CompletionHandler handler_;
    std::shared_ptr<NSOpenPanel> presentedSelf_;
};

}  // namespace appkit
