/*
 * Turns ASCII bytes into Code 128 symbol values, and those into bar and space widths. encode()
 * walks the message once, tracking the current code set, while the helpers look ahead to decide
 * when a switch pays off. It closes the values with the check value, but the stop pattern is not
 * among them: moduleWidths() and moduleCount() each add it themselves.
 */
#include "coreimage/Code128Symbol.h"

#include <array>
#include <cstddef>

namespace coreimage {

namespace {

// Bar, space, bar, space, bar, space widths of each symbol value (0 to 105); every one is 11 modules.
constexpr std::array<const char*, 106> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
// Seven widths instead of six, so the symbol ends on a bar; they add up to the 13 modules that
// moduleCount() adds.
constexpr const char* kStop = "2331112";

enum class CodeSet { A, B, C };
constexpr int kCodeC = 99, kCodeB = 100, kCodeA = 101;
constexpr int kStartA = 103, kStartB = 104, kStartC = 105;

bool isDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

std::size_t digitRun(const std::vector<std::uint8_t>& message, std::size_t from) {
    std::size_t end = from;
    while (end < message.size() && isDigit(message[end])) ++end;
    return end - from;
}

// A run of digits is worth code set C when the pairs save more than the switches cost.
bool worthCodeC(const std::vector<std::uint8_t>& message, std::size_t from, bool atStart) {
    const std::size_t run = digitRun(message, from);
    const bool wholeRest = from + run == message.size();
    // A message of digits alone starts in set C only when they pair up evenly. "12345" therefore
    // starts in set B, and encode() switches to C after the first digit.
    if (atStart && wholeRest) return run >= 2 && run % 2 == 0;
    return run >= (atStart || wholeRest ? 4u : 6u);
}

// Set A carries the control characters, set B the lower case: take the one the next such byte needs.
CodeSet letterSetFor(const std::vector<std::uint8_t>& message, std::size_t from) {
    for (std::size_t i = from; i < message.size(); ++i) {
        if (message[i] < 32) return CodeSet::A;
        if (message[i] >= 96) return CodeSet::B;
    }
    return CodeSet::B;
}

// Needs carries() to hold for the byte: a control byte in set B would give a negative value. In
// set A a tab (9) becomes 73; "A" (65) is 33 in both sets.
int valueIn(CodeSet set, std::uint8_t byte) {
    return set == CodeSet::A && byte < 32 ? byte + 64 : byte - 32;
}

bool carries(CodeSet set, std::uint8_t byte) {
    return set == CodeSet::A ? byte < 96 : byte >= 32;
}

}  // namespace

std::optional<Code128Symbol> Code128Symbol::encode(const std::vector<std::uint8_t>& message) {
    if (message.empty()) return std::nullopt;
    for (std::uint8_t byte : message) {
        if (byte > 127) return std::nullopt;
    }
    std::vector<int> values;
    CodeSet set;
    if (worthCodeC(message, 0, true)) {
        set = CodeSet::C;
        values.push_back(kStartC);
    } else {
        set = letterSetFor(message, 0);
        values.push_back(set == CodeSet::A ? kStartA : kStartB);
    }
    std::size_t i = 0;
    while (i < message.size()) {
        if (set == CodeSet::C) {
            if (i + 1 < message.size() && isDigit(message[i]) && isDigit(message[i + 1])) {
                values.push_back((message[i] - '0') * 10 + (message[i + 1] - '0'));
                i += 2;
                continue;
            }
            // Fewer than two digits follow here, too short a run for worthCodeC(), so the next
            // pass cannot switch straight back to C.
            set = letterSetFor(message, i);
            values.push_back(set == CodeSet::A ? kCodeA : kCodeB);
            continue;
        }
        if (worthCodeC(message, i, false)) {
            // An odd run leaves its first digit in the current set.
            if (digitRun(message, i) % 2 == 1) values.push_back(valueIn(set, message[i++]));
            set = CodeSet::C;
            values.push_back(kCodeC);
            continue;
        }
        // Set A lacks only the bytes from 96 up and set B only those below 32, so the other set
        // carries what this one lacks.
        if (!carries(set, message[i])) {
            set = set == CodeSet::A ? CodeSet::B : CodeSet::A;
            values.push_back(set == CodeSet::A ? kCodeA : kCodeB);
        }
        values.push_back(valueIn(set, message[i++]));
    }
    // The start value counts once, each later value times its position. For "12345" the values are
    // 104, 17, 99, 23, 45: 104 + 17 + 198 + 69 + 180 = 568, and 568 % 103 = 53.
    long check = values.front();
    for (std::size_t k = 1; k < values.size(); ++k) check += static_cast<long>(k) * values[k];
    values.push_back(static_cast<int>(check % 103));
    return Code128Symbol(std::move(values));
}

std::vector<int> Code128Symbol::moduleWidths() const {
    std::vector<int> widths;
    widths.reserve(values_.size() * 6 + 7);
    for (int value : values_) {
        for (const char* w = kPatterns[static_cast<std::size_t>(value)]; *w; ++w) widths.push_back(*w - '0');
    }
    for (const char* w = kStop; *w; ++w) widths.push_back(*w - '0');
    return widths;
}

int Code128Symbol::moduleCount() const {
    // The stored values include start and check, so "12345" has six and takes 6 * 11 + 13 = 79
    // modules.
    return static_cast<int>(values_.size()) * 11 + 13;
}

}  // namespace coreimage
