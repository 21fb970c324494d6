// Captions for the crowd of windows the hold benchmark puts on the desktop: the kinds a real
// desktop shows, so each census reads what it would read there.
#pragma once

#include <string>

// The caption of window number index: short ASCII, empty, Chinese, padded with spaces, longer
// than any census buffer (ASCII and Chinese), outside the ANSI code page (Greek, Thai, emoji as
// surrogate pairs), cycling through these kinds.
std::wstring CrowdCaption(unsigned index);
