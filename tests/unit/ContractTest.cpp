#include <gtest/gtest.h>

#include "../contract/ContractCases.h"
#include "fake/FakePlatform.h"

namespace tipball {
namespace {

using testing::FakePlatform;

// Other programs' windows live in the fake's window list; a send goes through the fake's
// model of the program's window procedures.
class FakeDesktop final : public contract::Desktop {
  public:
    explicit FakeDesktop(FakePlatform& platform) : platform(platform) {}
    WindowId MakeForeignWindow(std::u16string_view caption) override {
        return platform.AddForeignWindow(std::u16string(caption));
    }
    std::uint32_t Send(WindowId window, std::uint32_t message, std::uint32_t wParam,
                       std::uint32_t lParam) override {
        return platform.SendWindowMessage(window, message, wParam, lParam);
    }
    void Post(WindowId window, std::uint32_t message, std::uint32_t wParam,
              std::uint32_t lParam) override {
        platform.PostWindowMessage(window, message, wParam, lParam);
    }
    void PostTrayEvent(WindowId, std::uint32_t lParam) override {
        platform.ShellNotifies(lParam, true);
    }
    void SetEnvironment(std::u16string_view name, std::u16string_view value) override {
        platform.environment[std::u16string(name)] = std::u16string(value);
    }

  private:
    FakePlatform& platform;
};

// The same cases run under Wine against the Win32 layer (tests/e2e/test_contract.py).
TEST(PlatformContract, TheFakeKeepsWhatTheWin32LayerDoes) {
    for (unsigned codePage : {936u, 1252u, 65001u}) {
        FakePlatform platform(codePage);
        FakeDesktop desktop(platform);
        const std::vector<contract::CaseResult> results =
            contract::RunContract(platform, desktop, codePage);
        EXPECT_GT(results.size(), 20u) << "code page " << codePage << " has cases";
        for (const contract::CaseResult& r : results) {
            SCOPED_TRACE(r.name);
            EXPECT_TRUE(r.passed) << r.detail;
        }
    }
}

}  // namespace
}  // namespace tipball
