#include <string>

#include "app/Texts.h"
#include "app/TipBall.h"
#include "params/Markers.h"
#include "params/ParamDigits.h"
#include "params/TextOps.h"

namespace tipball {
namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr std::size_t kFieldCount = 5;
constexpr int kTrayIconSize = 16;

std::optional<std::int32_t> TitleIconFlag(std::u16string_view type, bool trayIconGiven) {
    if (type == u"0") return 0;
    if (type == u"1") return 7;  // type 1 has always been passed on as 7
    if (type == u"2") return 2;
    if (type == u"3") return 3;
    if (type == u"4" && trayIconGiven) return 4;
    return std::nullopt;
}

}  // namespace

void TipBall::ParseParamString(std::u16string_view paramString) {
    ParamFields = SplitAt(paramString, kSeparator);
    ParamFields.resize(kFieldCount);
    const std::u16string& timeField = ParamFields[0];
    const std::u16string& titleField = ParamFields[1];
    const std::u16string& textField = ParamFields[2];
    const std::u16string& clickField = ParamFields[3];
    const std::u16string_view iconPath = TrimSpaces(ParamFields[4]);

    std::string digits = DisplayTimeDigits(platform, timeField);
    if (!digits.empty()) ShowsTime = std::move(digits);

    if (titleField.empty()) {
        TitleIcoFlag = 0;
    } else if (titleField.find(kTitleMarker) == std::u16string::npos) {
        Title = titleField;
    } else {
        TitleParts = SplitAt(titleField, kTitleMarker);
        Title = TitleParts[0];
        TitleIcoFlag = TitleIconFlag(TitleParts[1], !iconPath.empty());
    }

    if (textField.empty()) {
        Text = std::u16string(kEmptyTextErrorText);
        ShowParamError();
    }
    Text = ReplaceAll(textField, kLineBreakEscape, kLineBreak);

    if (clickField.find(kHiddenMarker) != std::u16string::npos) {
        ClickRun_FilePath = ReplaceAll(clickField, kHiddenMarker, u"");
        ClickRunHidden = true;
    } else {
        ClickRun_FilePath = std::u16string(TrimSpaces(clickField));
    }

    if (!iconPath.empty()) {
        // Without look-alikes: what the code page cannot hold becomes '?', which no file name
        // contains, and a fullwidth backslash or quote never becomes another file's.
        TrayIcoHandle =
            platform.LoadImageA(platform.ModuleInstance(), platform.ToAnsiNoBestFit(iconPath),
                                kImageIcon, kTrayIconSize, kTrayIconSize, kLoadFromFileMap3D);
        if (TrayIcoHandle == 0) {
            Text = std::u16string(kTrayIconErrorText);
            ShowParamError();
        }
    }
}

}  // namespace tipball
