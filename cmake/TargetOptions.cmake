# What targets share, in one place each; a target takes them with target_link_libraries.

# Every target, the program's and the tests': the same warnings.
add_library(tipball_warnings INTERFACE)
if(MSVC)
    target_compile_options(tipball_warnings INTERFACE /W4 /utf-8)
else()
    target_compile_options(tipball_warnings INTERFACE -Wall -Wextra -Wpedantic)
endif()

# Every Windows program, the exe and the test tools: the UTF-16 API and entry point, and a
# static runtime, so no MinGW DLL is needed where it runs.
if(WIN32)
    add_library(tipball_win32_options INTERFACE)
    target_compile_definitions(tipball_win32_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                                                       NOMINMAX)
    if(MINGW)
        target_link_options(tipball_win32_options INTERFACE -municode -static -static-libgcc
                            -static-libstdc++)
    endif()
endif()
