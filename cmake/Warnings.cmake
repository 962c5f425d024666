# zorvik_warnings(target): the project's warning set; warnings are kept at zero.
function(zorvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                             -Wnon-virtual-dtor -Wno-missing-field-initializers)
    if(ZORVIK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
option(ZORVIK_WERROR "Treat warnings as errors" OFF)

# zorvik_library(name [ROOT folder] SOURCES...): a subsystem library; its headers are included as
# "folder/file.h" through the include root of its folder (IncludeRoots.cmake): the folder of the
# CMakeLists.txt unless ROOT names another (a folder below the repository).
function(zorvik_library name)
    cmake_parse_arguments(L "" "ROOT" "" ${ARGN})
    if(NOT L_ROOT)
        file(RELATIVE_PATH L_ROOT ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
    zorvik_include_root(${name} ${L_ROOT})
    zorvik_warnings(${name})
endfunction()
