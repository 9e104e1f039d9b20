/*
 * Builds notifications from a plain name and turns a cloud-download status into a short debug
 * word; the two functions are independent and keep no state.
 */
#include "Kq/Classes/KqShorthands+Notifications.h"

namespace kq {

foundation::NSNotification notification(const std::string& name, const foundation::Value& object,
                                        const foundation::Value& userInfo) {
    return foundation::NSNotification(name, object, userInfo);
}

std::string debugDescription(const foundation::NSURLUbiquitousItemDownloadingStatus& status) {
    // The status is compared with the named constants one by one, so an unfamiliar value falls
    // through to the last line.
    if (status == foundation::NSURLUbiquitousItemDownloadingStatusCurrent) return "current";
    if (status == foundation::NSURLUbiquitousItemDownloadingStatusDownloaded) return "downloaded";
    if (status == foundation::NSURLUbiquitousItemDownloadingStatusNotDownloaded) return "notDownloaded";
    return "unknown";
}

}  // namespace kq
