// platform_contract [REPORT]: runs the platform contract against the Win32 layer in the
// system's ANSI code page and writes one line per case ("PASS name" or "FAIL name: detail") to
// REPORT and to standard output. Exits 0 when every case passed, 1 when one failed, 2 when the
// code page has no cases. "--window CLASS HEX" is the helper copy that owns a foreign window.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

#include "ContractCases.h"
#include "ForeignWindow.h"
#include "platform/ShellNumbers.h"
#include "platform/win32/Conversions.h"
#include "platform/win32/UniqueAny.h"
#include "platform/win32/Win32Platform.h"

namespace tipball::contract {
namespace {

class Win32Desktop final : public Desktop {
  public:
    WindowId MakeForeignWindow(std::u16string_view caption) override {
        const HWND window = foreign.Make(std::u16string(caption));
        return static_cast<WindowId>(reinterpret_cast<UINT_PTR>(window));
    }
    std::uint32_t Send(WindowId window, std::uint32_t message, std::uint32_t wParam,
                       std::uint32_t lParam) override {
        return static_cast<std::uint32_t>(
            SendMessageW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(window)), message, wParam,
                         static_cast<LPARAM>(lParam)));
    }
    void Post(WindowId window, std::uint32_t message, std::uint32_t wParam,
              std::uint32_t lParam) override {
        static_cast<void>(PostMessageW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(window)),
                                       message, wParam, static_cast<LPARAM>(lParam)));
    }
    void PostTrayEvent(WindowId host, std::uint32_t lParam) override {
        Post(host, kTrayCallbackMessage, kIconId, lParam);
    }
    void SetEnvironment(std::u16string_view name, std::u16string_view value) override {
        static_cast<void>(
            SetEnvironmentVariableW(win32::Wide(name).c_str(), win32::Wide(value).c_str()));
    }

  private:
    ForeignWindows foreign;
};

// Either may be missing: a report not opened is INVALID_HANDLE_VALUE, and a GUI program's
// standard output may be null.
void Write(HANDLE file, const std::string& line) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    static_cast<void>(
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr));
}

int RunCases(const wchar_t* reportPath) {
    win32::UniqueFile report;
    if (reportPath) {
        report.reset(CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!report) return 2;
    }
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const unsigned codePage = GetACP();
    if (codePage != 936 && codePage != 1252 && codePage != CP_UTF8) {
        const std::string line = "no cases for code page " + std::to_string(codePage) + "\n";
        Write(report.get(), line);
        Write(out, line);
        return 2;
    }
    bool allPassed = true;
    {
        Win32Desktop desktop;
        win32::Win32Platform platform(GetModuleHandleW(nullptr));
        for (const CaseResult& r : RunContract(platform, desktop, codePage)) {
            allPassed = allPassed && r.passed;
            const std::string line =
                (r.passed ? "PASS " : "FAIL ") + r.name + (r.passed ? "" : ": " + r.detail) + "\n";
            Write(report.get(), line);
            Write(out, line);
        }
    }
    return allPassed ? 0 : 1;
}

}  // namespace
}  // namespace tipball::contract

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    const tipball::win32::UniqueArgv argv(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!argv) return 2;
    wchar_t** args = argv.get();
    if (count == 4 && std::wcscmp(args[1], L"--window") == 0) {
        return tipball::contract::RunForeignWindow(args[2], args[3]);
    }
    return tipball::contract::RunCases(count >= 2 ? args[1] : nullptr);
}
