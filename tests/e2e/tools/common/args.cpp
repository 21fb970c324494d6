#include "args.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include "files.h"

std::vector<std::wstring> command_line_args() {
    std::vector<std::wstring> out;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
    LocalFree(argv);
    return out;
}

bool read_arg_file(const std::wstring& path, std::vector<std::wstring>& out) {
    std::string bytes;
    if (!read_file(path, bytes) || bytes.size() % 2 != 0) return false;
    out.clear();
    std::wstring current;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += unit;
        }
    }
    return current.empty();  // every argument must end with its NUL
}

bool parse_i64(std::wstring_view text, long long& value) {
    bool negative = !text.empty() && text[0] == L'-';
    if (negative) text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    unsigned long long acc = 0;
    for (wchar_t c : text) {
        unsigned digit;
        if (c >= L'0' && c <= L'9') {
            digit = c - L'0';
        } else if (base == 16 && c >= L'a' && c <= L'f') {
            digit = c - L'a' + 10;
        } else if (base == 16 && c >= L'A' && c <= L'F') {
            digit = c - L'A' + 10;
        } else {
            return false;
        }
        if (digit >= base) return false;
        acc = acc * base + digit;
        if (acc > 0xFFFFFFFFFFFFull) return false;
    }
    value = negative ? -static_cast<long long>(acc) : static_cast<long long>(acc);
    return true;
}

bool parse_u32(std::wstring_view text, std::uint32_t& value) {
    long long v = 0;
    if (!parse_i64(text, v) || v < 0 || v > 0xFFFFFFFFll) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}
