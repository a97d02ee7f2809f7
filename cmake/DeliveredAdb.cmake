# The adb files shipped beside the assistant, copied into bin/platform-tools at build
# time, and the digest table generated from exactly those copies.

# hezhang_deliver_adb(<library> DEST <dir> FILES <name> <source> [<name> <source> ...])
# Copies each source into <dir> under its name and builds <library>, an object library that
# defines deliveredAdbDigests() from the copies.
function(hezhang_deliver_adb library)
    cmake_parse_arguments(D "" "DEST" "FILES" ${ARGN})
    set(_delivered "")
    set(_pairs "")
    list(LENGTH D_FILES _count)
    math(EXPR _last "${_count} - 1")
    foreach(_i RANGE 0 ${_last} 2)
        math(EXPR _j "${_i} + 1")
        list(GET D_FILES ${_i} _name)
        list(GET D_FILES ${_j} _src)
        set(_dst "${D_DEST}/${_name}")
        add_custom_command(OUTPUT "${_dst}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${D_DEST}"
            COMMAND ${CMAKE_COMMAND} -E copy "${_src}" "${_dst}"
            DEPENDS "${_src}"
            COMMENT "Delivering ${_name} to ${D_DEST}")
        list(APPEND _delivered "${_dst}")
        list(APPEND _pairs "${_name}=${_dst}")
    endforeach()
    set(_cpp "${CMAKE_BINARY_DIR}/generated/${library}.cpp")
    string(REPLACE ";" "|" _pairs_arg "${_pairs}")
    add_custom_command(OUTPUT "${_cpp}"
        COMMAND ${CMAKE_COMMAND} "-DPAIRS=${_pairs_arg}" "-DOUTPUT=${_cpp}"
                -P "${PROJECT_SOURCE_DIR}/cmake/GenerateAdbDigests.cmake"
        DEPENDS ${_delivered} "${PROJECT_SOURCE_DIR}/cmake/GenerateAdbDigests.cmake"
        COMMENT "Generating the adb digest table for ${library}"
        VERBATIM) # the pairs are joined by "|", which a shell would take for a pipe
    add_library(${library} OBJECT "${_cpp}")
    target_link_libraries(${library} PUBLIC Qt6::Core)
    target_include_directories(${library} PRIVATE "${PROJECT_SOURCE_DIR}/app")
    target_link_libraries(${library} PRIVATE QCoro6::Coro)
endfunction()

if(WIN32)
    set(HEZHANG_ADB_WINDOWS_DIR "" CACHE PATH "Folder holding adb.exe, AdbWinApi.dll and AdbWinUsbApi.dll")
    set(_adb_dir "${HEZHANG_ADB_WINDOWS_DIR}")
    set(_adb_names adb.exe AdbWinApi.dll AdbWinUsbApi.dll)
else()
    find_program(HEZHANG_SYSTEM_ADB adb)
    set(_adb_default_dir "")
    if(HEZHANG_SYSTEM_ADB)
        # Debian's adb on the PATH is a link to the real binary in its platform-tools folder.
        file(REAL_PATH "${HEZHANG_SYSTEM_ADB}" _adb_real)
        get_filename_component(_adb_default_dir "${_adb_real}" DIRECTORY)
    endif()
    set(HEZHANG_ADB_SOURCE_DIR "${_adb_default_dir}" CACHE PATH "Folder holding the adb to deliver")
    set(_adb_dir "${HEZHANG_ADB_SOURCE_DIR}")
    set(_adb_names adb)
endif()

set(_adb_files "")
foreach(_name IN LISTS _adb_names)
    if(NOT _adb_dir OR NOT EXISTS "${_adb_dir}/${_name}")
        message(FATAL_ERROR "Missing adb file to deliver: '${_adb_dir}/${_name}'. Install "
                            "Debian's adb package or point the adb folder cache variable at it.")
    endif()
    list(APPEND _adb_files ${_name} "${_adb_dir}/${_name}")
endforeach()
