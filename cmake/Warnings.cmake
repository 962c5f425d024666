# zorvik_warnings(target): the project's warning set; warnings are kept at zero.
function(zorvik_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                             -Wnon-virtual-dtor -Wno-missing-field-initializers)
    if(ZORVIK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
option(ZORVIK_WERROR "Treat warnings as errors" OFF)

# zorvik_library(name SOURCES...): a subsystem library; headers are included as "folder/file.h"
# from the repository root.
function(zorvik_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    zorvik_warnings(${name})
endfunction()
