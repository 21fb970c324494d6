#include "Captions.h"

namespace {

constexpr unsigned kLongAscii = 1500;   // past the 1023 bytes a census reads
constexpr unsigned kLongChinese = 700;  // 1400 bytes in code page 936
constexpr unsigned kKinds = 8;

std::wstring Number(unsigned index) {
    return std::to_wstring(index);
}

std::wstring Repeated(const std::wstring& piece, unsigned units) {
    std::wstring out;
    while (out.size() < units) out += piece;
    out.resize(units);
    return out;
}

}  // namespace

std::wstring CrowdCaption(unsigned index) {
    switch (index % kKinds) {
        case 0:
            return L"Document " + Number(index) + L" - Editor";
        case 1:
            return L"";
        case 2:  // 文件夹 N 的属性
            return L"\u6587\u4EF6\u5939 " + Number(index) + L" \u7684\u5C5E\u6027";
        case 3:
            return L"   padded " + Number(index) + L"   ";
        case 4:
            return Number(index) + L" " + Repeated(L"long caption text ", kLongAscii);
        case 5:
            return Number(index) + L" " + Repeated(L"\u4E2D\u6587\u6807\u9898", kLongChinese);
        case 6:
            // Greek and Thai letters, then U+1F389 as a surrogate pair.
            return L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u0E44\u0E17\u0E22 " +
                   Number(index) + L" \xD83C\xDF89";
        default:
            return L"Inbox (" + Number(index) + L") - Mail";
    }
}
