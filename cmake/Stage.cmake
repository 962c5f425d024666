# The staged application folder: build/stage holds exactly what an installation holds, so that
#   ZORVIK_MACHINE_REGISTRY=build/stage/registry.ini build/stage/zorvik
# runs the program as if installed. `cmake --install` installs the same tree.
set(ZORVIK_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(ZORVIK_INSTALL_APPDIR lib/zorvik CACHE STRING "Application folder below the install prefix")
file(MAKE_DIRECTORY ${ZORVIK_STAGE_DIR})
set_property(GLOBAL PROPERTY ZORVIK_STAGE_DEPENDS "")

# zorvik_stage_program(target): the program lands in the application folder.
function(zorvik_stage_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORVIK_STAGE_DIR})
    install(TARGETS ${target} RUNTIME DESTINATION ${ZORVIK_INSTALL_APPDIR})
endfunction()

# zorvik_art_tool(target SOURCES...): a program (Qt Gui) that draws staged pictures at build time.
# Never instrumented: Qt's own worker threads would trip ThreadSanitizer.
function(zorvik_art_tool target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE Qt6::Gui)
    zorvik_warnings(${target})
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
endfunction()

# zorvik_stage_tree(source_dir dest_subdir): copy a folder of data files into the application
# folder (modules/, skins/, scripts/, art/, help ...), kept up to date at every build.
function(zorvik_stage_tree src dest)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
    set(outputs "")
    foreach(f IN LISTS files)
        if(f MATCHES "(^|/)(CMakeLists\\.txt|__pycache__/.*|.*\\.pyc)$")
            continue()
        endif()
        set(out ${ZORVIK_STAGE_DIR}/${dest}/${f})
        add_custom_command(OUTPUT ${out}
                           COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${f} ${out}
                           DEPENDS ${src}/${f} VERBATIM)
        list(APPEND outputs ${out})
    endforeach()
    string(MAKE_C_IDENTIFIER "stage_${dest}" tgt)
    add_custom_target(${tgt} ALL DEPENDS ${outputs})
    install(DIRECTORY ${src}/ DESTINATION ${ZORVIK_INSTALL_APPDIR}/${dest}
            PATTERN CMakeLists.txt EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN "*.pyc" EXCLUDE)
endfunction()

# The data folders every application folder has, even while no subsystem has put files there.
set(ZORVIK_STAGE_FOLDERS modules skins scripts art)

function(zorvik_finish_stage)
    foreach(folder IN LISTS ZORVIK_STAGE_FOLDERS)
        file(MAKE_DIRECTORY ${ZORVIK_STAGE_DIR}/${folder})
        install(DIRECTORY DESTINATION ${ZORVIK_INSTALL_APPDIR}/${folder})
    endforeach()
    # registry.ini: the "local machine" hive of the staged folder.
    file(WRITE ${ZORVIK_STAGE_DIR}/registry.ini
         "[SOFTWARE\\Quenlo\\Zorvik]\nappdir=${ZORVIK_STAGE_DIR}\n")
    install(CODE "
        set(appdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_APPDIR}\")
        set(real_appdir \"\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_APPDIR}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/etc/zorvik\")
        file(WRITE \"\$ENV{DESTDIR}/etc/zorvik/registry.ini.tmp\"
             \"[SOFTWARE\\\\Quenlo\\\\Zorvik]\\nappdir=\${real_appdir}\\n\")
        file(RENAME \"\$ENV{DESTDIR}/etc/zorvik/registry.ini.tmp\" \"\$ENV{DESTDIR}/etc/zorvik/registry.ini\")
    ")
endfunction()
