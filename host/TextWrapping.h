#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Cuts a text into lines no wider than `width` by `measure`: at the last space that fits, else (a word
// longer than a line) at the last character that fits, never inside a UTF-8 sequence, at least one
// character a line. Line feeds end lines. Shared by the terminal's and the X11 window's alerts.
std::vector<std::string> wrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure);
