# Cross-build for 64-bit Windows with Debian's mingw-w64 (the -posix thread model), for
# running the core, the command-line tool and the core tests under Wine.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELMORAN_BUILD_APP=OFF -DVELMORAN_BUILD_BENCH=OFF
#
# The runtime libraries are linked statically, so the programs need no DLL but the system's.
# Header-only libraries and GoogleTest come from the host's packages through the small
# package files in mingw-packages/ (never the host's whole /usr/include).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORAN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELMORAN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELMORAN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows 7 API level: enough for GetFinalPathNameByHandleW, SetFileInformationByHandle and
# GetFileInformationByHandleEx.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

# Packages the cross build takes from the host: header-only CLI11 and GoogleTest built from
# its Debian source package. RapidJSON's headers come the same way (see cli/CMakeLists.txt).
set(CLI11_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-packages" CACHE PATH "" FORCE)
set(GTest_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-packages" CACHE PATH "" FORCE)

# Test programs run under Wine, both for GoogleTest's test discovery and for ctest.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELMORAN_WINE NAMES wine wine64)
  if(VELMORAN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORAN_WINE})
  endif()
endif()
