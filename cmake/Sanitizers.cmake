# Native builds that look for faults the plain unit tests cannot see:
#   -DTIPBALL_SANITIZE=ON  the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   -DTIPBALL_FUZZ=ON      also the libFuzzer target tests/fuzz (clang only)
# Every finding aborts, so a test or fuzz run fails instead of printing and going on.
option(TIPBALL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TIPBALL_FUZZ "Build the libFuzzer target under the same sanitizers (clang)" OFF)

if(NOT WIN32 AND (TIPBALL_SANITIZE OR TIPBALL_FUZZ))
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(NOT WIN32 AND TIPBALL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TIPBALL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage feedback for the fuzzer in every object; only the fuzzer links libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
