#include "params/ParamDigits.h"

#include "params/Markers.h"

namespace tipball {

std::u16string_view FirstField(std::u16string_view paramString) {
    return paramString.substr(0, paramString.find(kSeparator));
}

std::string DisplayTimeDigits(Platform& platform, std::u16string_view field) {
    // Without look-alikes a full-width digit is never a digit (two bytes, or '?'), and neither
    // is any other character.
    std::string digits;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::string ansi = platform.ToAnsiNoBestFit(field.substr(i, 1));
        if (ansi.size() == 1 && ansi[0] >= '0' && ansi[0] <= '9') digits.push_back(ansi[0]);
    }
    return digits;
}

}  // namespace tipball
