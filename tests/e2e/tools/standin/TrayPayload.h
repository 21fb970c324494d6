// The block Wine's shell32 sends the tray window (WM_COPYDATA, dwData = NIM_ code) for every
// Shell_NotifyIcon call: fixed 32-bit fields and UTF-16 buffers, then the icon's bits if any.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "TrayIcons.h"

#pragma pack(push, 1)
struct TrayPayload {
    std::uint32_t hwnd;
    std::uint32_t uid;
    std::uint32_t flags;
    std::uint32_t callback;
    wchar_t tip[128];
    std::uint32_t state;
    std::uint32_t stateMask;
    wchar_t info[256];
    std::uint32_t timeout;  // also the version for NIM_SETVERSION
    wchar_t infoTitle[64];
    std::uint32_t infoFlags;
    std::uint8_t guid[16];
    std::uint32_t iconWidth;  // zero when no icon travels with the call
    std::uint32_t iconHeight;
    std::uint32_t iconPlanes;
    std::uint32_t iconBpp;
    // followed by the AND mask, then the colour bits
};
#pragma pack(pop)

static_assert(sizeof(TrayPayload) == 960, "layout must match what shell32 marshals");

// The fixed part of a received WM_COPYDATA; false if it is too short to hold one.
bool ReadTrayPayload(const COPYDATASTRUCT& cds, TrayPayload& payload);

// One JSON log line for a received WM_COPYDATA and the answer it got; t is when it arrived and
// tDone when the answer was ready, before the reply went back (qpc ms); sender is wParam.
std::string DescribeCopyData(double t, double tDone, HWND sender, const COPYDATASTRUCT& cds,
                             const TrayAnswer& answer);
