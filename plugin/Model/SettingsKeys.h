#pragma once

// The keys of the screen saver's defaults domain, one definition each.
inline constexpr const char* kUseRandomScreenSaver = "Use Random Screen Saver";
inline constexpr const char* kActiveFilePath = "Active File Path";
inline constexpr const char* kFilesPaths = "Files Paths";
