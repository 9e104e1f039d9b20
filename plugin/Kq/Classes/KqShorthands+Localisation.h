#pragma once

// The library's localisation: texts looked up in the main bundle's string table and filled in as
// formats, and a localiser that translates a view tree's texts in place, keyed by its items'
// localisation identifiers (".lsk", ".lskf" or three "-"-separated parts) or else by their texts.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kq/Classes/KqShorthands+Logging.h"
#include "foundation/StringFormat.h"

namespace appkit {
class NSMenuItem;
class NSTableColumn;
class NSView;
}  // namespace appkit

namespace kq {

// The text looked up in the main bundle's default string table; a text without an entry comes back.
std::string localized(const std::string& text);
std::string localizedValue(const std::string& text);
std::string debugLocalized(const std::string& text);
// The same; the comment is for translators and changes nothing.
std::string localize(const std::string& text, const std::string& comment);

// The translation used as a format. A format from the table is outside input: one whose specifiers
// do not match the arguments is refused (logged), and the untranslated text is filled in instead,
// or given back unfilled when it does not match either.
std::string localizeWithArguments(const std::string& text, const foundation::FormatArguments& arguments);
std::string formatLocalizedWithArguments(const std::string& text,
                                         const foundation::FormatArguments& arguments);
// The text itself as the format; unchanged when the arguments do not match it.
std::string formatWithArguments(const std::string& text, const foundation::FormatArguments& arguments);

namespace detail {
std::string formatObjectTexts(const std::string& text, const std::vector<std::string>& descriptions);
}
// The text as a format of "%@" placeholders, each filled with the description of a value.
template <class... Ts>
std::string format(const std::string& text, const Ts&... values) {
    return detail::formatObjectTexts(text, {detail::rendered(values)...});
}

// The view localiser. Only localizeView reads the view it is sent to, and only it reads its log flag.
void localizeView(appkit::NSView& view, bool printLogs);
inline void localizeView(appkit::NSView& view) {
    localizeView(view, false);
}
inline void localizeViewAndLog(appkit::NSView& view) {
    localizeView(view, true);
}
// The descendants of inView, depth first, each after its own descendants; buttons' descendants are
// not visited and inView itself is not localised.
void localizeText(const appkit::NSView& receiver, appkit::NSView& inView, bool printLogs);
void localizeUIItem(const appkit::NSView& receiver, appkit::NSView& item, std::vector<long>& updated,
                    bool printLogs);
void localizeToolTip(const appkit::NSView& receiver, appkit::NSView& view,
                     const std::optional<std::string>& idLocalized, std::vector<long>& updated,
                     bool printLogs);
// (key, size to fit) of a marked identifier, whose markers are taken off the item; (none, false) for
// an item without one.
std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView& receiver,
                                                                   appkit::NSView& item);
std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView& receiver,
                                                                   appkit::NSMenuItem& item);
std::pair<std::optional<std::string>, bool> localizationIdentifier(const appkit::NSView& receiver,
                                                                   appkit::NSTableColumn& item);

}  // namespace kq
