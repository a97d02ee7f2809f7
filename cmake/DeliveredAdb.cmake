# The adb files shipped beside the assistant, copied into bin/platform-tools at build
# time, and the digest table generated from exactly those copies.
if(WIN32)
    set(HEZHANG_ADB_FILES adb.exe AdbWinApi.dll AdbWinUsbApi.dll)
    set(HEZHANG_ADB_WINDOWS_DIR "" CACHE PATH "Folder holding adb.exe, AdbWinApi.dll and AdbWinUsbApi.dll")
    set(_adb_source_dir "${HEZHANG_ADB_WINDOWS_DIR}")
else()
    set(HEZHANG_ADB_FILES adb)
    find_program(_adb_on_path adb)
    set(_adb_default_dir "")
    if(_adb_on_path)
        file(REAL_PATH "${_adb_on_path}" _adb_real)
        get_filename_component(_adb_default_dir "${_adb_real}" DIRECTORY)
    endif()
    set(HEZHANG_ADB_SOURCE_DIR "${_adb_default_dir}" CACHE PATH "Folder holding the adb to deliver")
    set(_adb_source_dir "${HEZHANG_ADB_SOURCE_DIR}")
endif()

if(NOT _adb_source_dir)
    message(FATAL_ERROR "No adb to deliver: install Debian's adb package or set the adb folder cache variable")
endif()

set(_delivered "")
set(_pairs "")
foreach(_name IN LISTS HEZHANG_ADB_FILES)
    set(_src "${_adb_source_dir}/${_name}")
    if(NOT EXISTS "${_src}")
        message(FATAL_ERROR "Missing adb file to deliver: ${_src}")
    endif()
    set(_dst "${HEZHANG_BIN_DIR}/platform-tools/${_name}")
    add_custom_command(OUTPUT "${_dst}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${HEZHANG_BIN_DIR}/platform-tools"
        COMMAND ${CMAKE_COMMAND} -E copy "${_src}" "${_dst}"
        DEPENDS "${_src}"
        COMMENT "Delivering ${_name}")
    list(APPEND _delivered "${_dst}")
    list(APPEND _pairs "${_name}=${_dst}")
endforeach()

set(HEZHANG_ADB_DIGESTS_CPP "${CMAKE_BINARY_DIR}/generated/AdbDigests.cpp")
string(REPLACE ";" "|" _pairs_arg "${_pairs}")
add_custom_command(OUTPUT "${HEZHANG_ADB_DIGESTS_CPP}"
    COMMAND ${CMAKE_COMMAND} "-DPAIRS=${_pairs_arg}" "-DOUTPUT=${HEZHANG_ADB_DIGESTS_CPP}"
            -P "${CMAKE_CURRENT_LIST_DIR}/GenerateAdbDigests.cmake"
    DEPENDS ${_delivered} "${CMAKE_CURRENT_LIST_DIR}/GenerateAdbDigests.cmake"
    COMMENT "Generating the adb digest table")
add_custom_target(hezhang_delivered_adb DEPENDS ${_delivered} "${HEZHANG_ADB_DIGESTS_CPP}")
