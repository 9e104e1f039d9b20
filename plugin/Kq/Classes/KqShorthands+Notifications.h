#pragma once

// Notifications made from a plain text name, and the cloud-download status as debug text.

#include <string>

#include "foundation/NSNotification.h"
#include "foundation/NSURLUbiquitousItemDownloadingStatus.h"
#include "foundation/Value.h"

namespace kq {

// Notification.init(name:object:userInfo:): the text is the name, object and user info pass unchanged
// (nil: none).
foundation::NSNotification notification(const std::string& name, const foundation::Value& object = {},
                                        const foundation::Value& userInfo = {});

// "current", "downloaded", "notDownloaded", or "unknown" for any other status.
std::string debugDescription(const foundation::NSURLUbiquitousItemDownloadingStatus& status);

}  // namespace kq
