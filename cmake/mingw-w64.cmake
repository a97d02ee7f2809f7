# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads), against Qt for Windows
# cross-built from Debian's qt6-base sources and the header-only part of QCoro. Both live in the
# cache folder that tools/windows/build.sh prepares; the host's Qt provides moc, rcc and uic.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER /usr/bin/${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${_mingw}-windres)
set(CMAKE_AR /usr/bin/${_mingw}-ar)
set(CMAKE_RANLIB /usr/bin/${_mingw}-ranlib)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_hezhang_cache "$ENV{XDG_CACHE_HOME}/hezhang")
else()
    set(_hezhang_cache "$ENV{HOME}/.cache/hezhang")
endif()
set(HEZHANG_QT_MINGW_PREFIX "${_hezhang_cache}/qt6-mingw" CACHE PATH "Qt for Windows (MinGW)")
set(HEZHANG_QCORO_PREFIX "${_hezhang_cache}/qcoro6-headers" CACHE PATH
    "QCoro's header-only part with its CMake package files")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${HEZHANG_QT_MINGW_PREFIX} ${HEZHANG_QCORO_PREFIX})
set(CMAKE_PREFIX_PATH ${HEZHANG_QT_MINGW_PREFIX} ${HEZHANG_QCORO_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's QCoro package files sit in an architecture folder.
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)

# Host tools of the same Qt version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
