/*
 * Hands out displays from DisplayRegistry through integer handles. A process-wide table maps each
 * live handle to either an iterator or one display; matching stores an iterator over a snapshot of
 * the registry, and stepping it stores one display per new handle. Entries are copies, so a
 * service handle outlives its iterator, and both stay in the table until IOObjectRelease erases
 * them. The table's mutex guards all access.
 */
#include "iokit/IOKitDisplay.h"

#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "coregraphics/DisplayRegistry.h"

namespace iokit {

namespace {

using coregraphics::DisplayRegistry;

struct Iterator {
    std::vector<DisplayRegistry::Display> services;
    std::size_t next = 0;
};
using Object = std::variant<Iterator, DisplayRegistry::Display>;

struct ObjectTable {
    std::mutex mutex;
    std::map<io_object_t, Object> objects;
    io_object_t lastHandle = 0;

    // Call with the mutex held. The loop skips 0, which callers read as "no object", and, once the
    // counter has wrapped past 0xffffffff, handles still in use.
    io_object_t add(Object object) {
        do {
            ++lastHandle;
        } while (lastHandle == 0 || objects.count(lastHandle));
        objects.emplace(lastHandle, std::move(object));
        return lastHandle;
    }
};

ObjectTable& table() {
    // Never destroyed, so the table and its mutex stay usable while other statics are torn down at
    // exit.
    static ObjectTable* instance = new ObjectTable();
    return *instance;
}

constexpr const char* displayConnectClass = "IODisplayConnect";

}  // namespace

foundation::Value IOServiceMatching(const std::string& className) {
    return foundation::Value(
        foundation::Value::Dictionary{{"IOProviderClass", foundation::Value(className)}});
}

kern_return_t IOServiceGetMatchingServices(mach_port_t, const foundation::Value& matching,
                                           io_iterator_t* iterator) {
    if (!iterator) return kIOReturnBadArgument;
    *iterator = 0;
    if (!matching.dictionary()) return kIOReturnBadArgument;
    Iterator services;
    // Another class name still succeeds: the caller gets an iterator that ends at once and must be
    // released like any other.
    if (matching["IOProviderClass"].string() == displayConnectClass)
        services.services = DisplayRegistry::displays();
    auto& t = table();
    std::lock_guard lock(t.mutex);
    *iterator = t.add(std::move(services));
    return KERN_SUCCESS;
}

io_service_t IOIteratorNext(io_iterator_t iterator) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.objects.find(iterator);
    if (found == t.objects.end()) return 0;
    auto* it = std::get_if<Iterator>(&found->second);
    if (!it || it->next >= it->services.size()) return 0;
    // Copied out before add(), and inserting into a std::map leaves `it` valid.
    DisplayRegistry::Display service = it->services[it->next++];
    return t.add(std::move(service));
}

kern_return_t IOObjectRelease(io_object_t object) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.objects.erase(object) ? KERN_SUCCESS : kIOReturnBadArgument;
}

std::optional<foundation::Value> IODisplayCreateInfoDictionary(io_service_t service, std::uint32_t) {
    // Copied under the lock, so the dictionary is built without holding up other threads.
    DisplayRegistry::Display display;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        auto found = t.objects.find(service);
        if (found == t.objects.end() || !std::holds_alternative<DisplayRegistry::Display>(found->second))
            return std::nullopt;
        display = std::get<DisplayRegistry::Display>(found->second);
    }
    foundation::Value::Dictionary info;
    if (display.edid) {
        info["DisplayVendorID"] = foundation::Value(display.edid->vendorNumber);
        info["DisplayProductID"] = foundation::Value(display.edid->productNumber);
        if (display.edid->serialNumber != 0)
            info["DisplaySerialNumber"] = foundation::Value(display.edid->serialNumber);
        // EDID names are not localised: the one name stands for every language.
        if (display.edid->monitorName)
            info["DisplayProductName"] = foundation::Value(
                foundation::Value::Dictionary{{"en_US", foundation::Value(*display.edid->monitorName)}});
    }
    return foundation::Value(std::move(info));
}

}  // namespace iokit
