#pragma once

#include <string>

namespace foundation {

// The download status of a file in cloud storage: a text constant, as the platform's is. Linux has no
// cloud storage of its own, so nothing here reports one; the type is for code that names them.
struct NSURLUbiquitousItemDownloadingStatus {
    std::string rawValue;
    bool operator==(const NSURLUbiquitousItemDownloadingStatus&) const = default;
};

inline const NSURLUbiquitousItemDownloadingStatus NSURLUbiquitousItemDownloadingStatusCurrent{
    "NSURLUbiquitousItemDownloadingStatusCurrent"};
inline const NSURLUbiquitousItemDownloadingStatus NSURLUbiquitousItemDownloadingStatusDownloaded{
    "NSURLUbiquitousItemDownloadingStatusDownloaded"};
inline const NSURLUbiquitousItemDownloadingStatus NSURLUbiquitousItemDownloadingStatusNotDownloaded{
    "NSURLUbiquitousItemDownloadingStatusNotDownloaded"};

}  // namespace foundation
