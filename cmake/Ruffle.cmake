# The Flash component (flash_player/ruffle.pin): the pinned Ruffle version, its tarball's address
# and SHA-256 and the served files with theirs, as the header flash/ruffle_pin.h for the movie host
# and the installer. The tarball that scripts/deps.sh keeps (ZORVIK_RUFFLE_TARBALL) is checked here
# and unpacked into the staged application folder's flash_player/ruffle, the system-wide copy of
# the component; the tests read it there and serve the tarball itself to the installer.
file(STRINGS ${PROJECT_SOURCE_DIR}/flash_player/ruffle.pin pin_lines REGEX "^[a-z]")
set(ruffle_files "")
foreach(line IN LISTS pin_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 key)
    list(GET fields 1 value)
    if(key STREQUAL "file")
        list(GET fields 2 hash)
        string(APPEND ruffle_files "    {\"${value}\", \"${hash}\"},\n")
    else()
        set(RUFFLE_${key} ${value})
    endif()
endforeach()
if(NOT RUFFLE_version OR NOT RUFFLE_tarball OR NOT RUFFLE_sha256 OR NOT ruffle_files)
    message(FATAL_ERROR "flash_player/ruffle.pin lacks version, tarball, sha256 or file lines")
endif()
set(ZORVIK_RUFFLE_VERSION ${RUFFLE_version})
set(ZORVIK_RUFFLE_SHA256 ${RUFFLE_sha256})
configure_file(${CMAKE_CURRENT_LIST_DIR}/ruffle_pin.h.in
               ${CMAKE_BINARY_DIR}/generated/flash/ruffle_pin.h @ONLY)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(ruffle_cache $ENV{XDG_CACHE_HOME}/zorvik)
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(ruffle_cache $ENV{HOME}/.cache/zorvik)
else()
    set(ruffle_cache /root/.cache/zorvik)  # as scripts/deps.sh
endif()
set(ZORVIK_RUFFLE_TARBALL ${ruffle_cache}/ruffle-rs-ruffle-${RUFFLE_version}.tgz
    CACHE FILEPATH "The pinned Ruffle tarball (scripts/deps.sh fetches it)")
set(ruffle_good FALSE)
if(EXISTS ${ZORVIK_RUFFLE_TARBALL})
    file(SHA256 ${ZORVIK_RUFFLE_TARBALL} ruffle_hash)
    if(ruffle_hash STREQUAL RUFFLE_sha256)
        set(ruffle_good TRUE)
    endif()
endif()
if(NOT ruffle_good)
    if(ZORVIK_BUILD_TESTS)
        message(FATAL_ERROR "The Ruffle ${RUFFLE_version} tarball is missing or does not have "
                            "the pinned SHA-256: ${ZORVIK_RUFFLE_TARBALL} (run scripts/deps.sh)")
    endif()
    message(WARNING "No checked Ruffle tarball at ${ZORVIK_RUFFLE_TARBALL}: the staged folder "
                    "has no Flash component (run scripts/deps.sh)")
else()
    # Unpacked once per tarball: package/ becomes stage/flash_player/ruffle.
    set(ruffle_unpacked ${CMAKE_BINARY_DIR}/ruffle-${RUFFLE_version})
    if(NOT EXISTS ${ruffle_unpacked}/package/ruffle.js)
        file(REMOVE_RECURSE ${ruffle_unpacked})
        file(ARCHIVE_EXTRACT INPUT ${ZORVIK_RUFFLE_TARBALL} DESTINATION ${ruffle_unpacked})
    endif()
    # Files already staged stay untouched (file(COPY) skips them), so that configuring again
    # never pulls the component away from a running test; another version replaces the folder.
    set(staged ${ZORVIK_STAGE_DIR}/flash_player/ruffle)
    if(EXISTS ${staged}/package.json)
        file(READ ${staged}/package.json staged_package)
        if(NOT staged_package MATCHES "\"version\":\"${RUFFLE_version}\"")
            file(REMOVE_RECURSE ${staged})
        endif()
    endif()
    file(COPY ${ruffle_unpacked}/package/ DESTINATION ${staged})
    install(DIRECTORY ${ruffle_unpacked}/package/
            DESTINATION ${ZORVIK_INSTALL_APPDIR}/flash_player/ruffle)
endif()
