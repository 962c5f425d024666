# Include roots. A library's headers are included as "folder/file.h", folder being the library's
# folder below the repository ("frame/frame_format.h", "zorvik/pipeline/frame_processor.h"), and
# resolve through an include root of that library's own in the build tree, a PUBLIC include
# directory holding links to the headers under their repository paths. So a library reaches the
# headers of another only by linking it; scripts/check_layering.py holds the graph of who may link
# whom.
set(ZORVIK_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# zorvik_make_include_root(out folder [WHOLE]): makes the include root of `folder` (once per
# configure) and sets `out` to its path: a link to every header below the folder, leaving out
# subfolders with a CMakeLists.txt of their own (other libraries). WHOLE links the folder itself,
# subfolders and all (the tests' helpers).
function(zorvik_make_include_root out folder)
    cmake_parse_arguments(R "WHOLE" "" "" ${ARGN})
    string(REPLACE "/" "_" key "${folder}")
    set(root ${ZORVIK_INCLUDE_ROOTS}/${key})
    get_property(made GLOBAL PROPERTY ZORVIK_INCLUDE_ROOT_${key})
    if(NOT made)
        set_property(GLOBAL PROPERTY ZORVIK_INCLUDE_ROOT_${key} TRUE)
        file(REMOVE_RECURSE ${root})
        set(source ${PROJECT_SOURCE_DIR}/${folder})
        if(R_WHOLE)
            get_filename_component(parent ${root}/${folder} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
        else()
            file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
            file(GLOB_RECURSE libraries RELATIVE ${source} ${source}/*/CMakeLists.txt)
            list(TRANSFORM libraries REPLACE "/CMakeLists.txt$" "/")
            foreach(header IN LISTS headers)
                set(own TRUE)
                foreach(library IN LISTS libraries)
                    string(FIND "${header}" "${library}" at)
                    if(at EQUAL 0)
                        set(own FALSE)
                    endif()
                endforeach()
                if(own)
                    get_filename_component(parent ${root}/${folder}/${header} DIRECTORY)
                    file(MAKE_DIRECTORY ${parent})
                    file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
                endif()
            endforeach()
        endif()
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# zorvik_include_root(target folder): gives `target` the include root of `folder` as a PUBLIC
# include directory.
function(zorvik_include_root target folder)
    zorvik_make_include_root(root ${folder})
    target_include_directories(${target} PUBLIC ${root})
endfunction()
