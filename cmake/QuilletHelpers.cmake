# Helpers shared by every part of the tree.

set(QUILLET_TEST_ENV "${CMAKE_SOURCE_DIR}/tests/harness/quillet-test-env")

# Under the sanitizers, every instrumented process of a test (the test itself and the programs it
# starts) writes its reports below one directory, which scripts/test checks after the run.
set(QUILLET_TEST_ENVIRONMENT)
set(QUILLET_SANITIZER_PRELOAD)
if(QUILLET_SANITIZE)
    set(QUILLET_SANITIZER_REPORT_DIR "${CMAKE_BINARY_DIR}/sanitizer-reports")
    list(APPEND QUILLET_TEST_ENVIRONMENT
        "ASAN_OPTIONS=log_path=${QUILLET_SANITIZER_REPORT_DIR}/asan:detect_leaks=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/harness/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=log_path=${QUILLET_SANITIZER_REPORT_DIR}/ubsan:print_stacktrace=1:halt_on_error=1")
    # Uninstrumented programs that load our plug-ins (qmltestrunner) need the runtimes first.
    foreach(runtime libasan.so libubsan.so)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND QUILLET_SANITIZER_PRELOAD "${_path}")
    endforeach()
    list(JOIN QUILLET_SANITIZER_PRELOAD ":" QUILLET_SANITIZER_PRELOAD)
endif()

# quillet_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [TIMEOUT <seconds>]
#                  [WRAPPER <command...>])
# Builds a QtTest executable and registers it with CTest, run inside the private test
# environment (own HOME, XDG dirs, session and system buses, dconf, offscreen Qt), importing the
# plug-ins from the build tree. A WRAPPER command runs the environment (for example in a private
# mount namespace); it gets the environment's command line as its trailing arguments.
function(quillet_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;WRAPPER" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test quillet-testsupport ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} "${QUILLET_TEST_ENV}" $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUILLET_BUILD_DIR=${CMAKE_BINARY_DIR};QUILLET_DATA_DIR=${QUILLET_BUILD_DATA_DIR};QML2_IMPORT_PATH=${QUILLET_BUILD_QML_DIR};${QUILLET_TEST_ENVIRONMENT}")
endfunction()

# quillet_add_device_user_test(<name> <test target>)
# Registers an existing test executable once more, run as a device runs the shell: as an ordinary
# user in the group "privileged", on a session bus that reads the programs' shipped policies.
function(quillet_add_device_user_test name target)
    add_test(NAME ${name} COMMAND "${CMAKE_SOURCE_DIR}/tests/harness/with-privileged-group" --as-member
             "${QUILLET_TEST_ENV}" $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 120
        ENVIRONMENT "QUILLET_TEST_SESSION_POLICY=1;QUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUILLET_BUILD_DIR=${CMAKE_BINARY_DIR};QUILLET_DATA_DIR=${QUILLET_BUILD_DATA_DIR};QML2_IMPORT_PATH=${QUILLET_BUILD_QML_DIR};${QUILLET_TEST_ENVIRONMENT}")
endfunction()

# quillet_add_qml_test(<name> DIRECTORY <dir with tst_*.qml> [TIMEOUT <seconds>])
# Runs qmltestrunner over a directory of QML tests inside the test environment, importing the
# plug-ins from the build tree.
function(quillet_add_qml_test name)
    cmake_parse_arguments(ARG "" "DIRECTORY;TIMEOUT" "" ${ARGN})
    set(runner qmltestrunner)
    if(QUILLET_SANITIZER_PRELOAD)
        set(runner env "LD_PRELOAD=${QUILLET_SANITIZER_PRELOAD}" qmltestrunner)
    endif()
    add_test(NAME ${name} COMMAND "${QUILLET_TEST_ENV}" ${runner}
        -import "${QUILLET_BUILD_QML_DIR}" -input "${ARG_DIRECTORY}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QUILLET_DATA_DIR=${QUILLET_BUILD_DATA_DIR};QUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR};${QUILLET_TEST_ENVIRONMENT}")
endfunction()

# Qt's QML import directory, where installed plug-ins go.
if(NOT QUILLET_INSTALL_QML_DIR)
    get_target_property(_qmake Qt5::qmake LOCATION)
    execute_process(COMMAND "${_qmake}" -query QT_INSTALL_QML
                    OUTPUT_VARIABLE _qt_qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QUILLET_INSTALL_QML_DIR "${_qt_qml_dir}" CACHE PATH "Where QML plug-ins are installed")
endif()

# Private shared libraries (no headers, no development symlink) are installed in a directory of
# their own below the library directory; what links one finds it there through its run path.
set(QUILLET_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/quillet")
set(QUILLET_INSTALL_FULL_PRIVATE_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}/quillet")

# quillet_use_private_libraries(<target>): the installed program or plug-in finds the private
# shared libraries it links.
function(quillet_use_private_libraries target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${QUILLET_INSTALL_FULL_PRIVATE_LIBDIR}")
endfunction()

# quillet_add_qml_plugin(<target> URI <module uri> QMLDIR <qmldir file> SOURCES <files...>
#                        [LIBRARIES <targets...>])
# Builds a QML plug-in and lays it out as a module both in the build tree's import directory
# (<build>/qml/<uri as path>/) and, on install, in Qt's QML import directory.
function(quillet_add_qml_plugin target)
    cmake_parse_arguments(ARG "" "URI;QMLDIR" "SOURCES;LIBRARIES" ${ARGN})
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    set(module_dir "${QUILLET_BUILD_QML_DIR}/${uri_path}")

    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt5::Qml ${ARG_LIBRARIES})
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${module_dir}")
    configure_file("${ARG_QMLDIR}" "${module_dir}/qmldir" COPYONLY)

    install(TARGETS ${target} LIBRARY DESTINATION "${QUILLET_INSTALL_QML_DIR}/${uri_path}")
    install(FILES "${ARG_QMLDIR}" DESTINATION "${QUILLET_INSTALL_QML_DIR}/${uri_path}")
endfunction()

# quillet_compile_catalogues(<variable> [OUTPUT_DIRECTORY <dir>] <file.ts>...)
# Compiles id-based catalogues into .qm files (in the current binary directory unless another
# is named) and stores their paths in <variable>.
function(quillet_compile_catalogues variable)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "" ${ARGN})
    find_package(Qt5 5.15 REQUIRED COMPONENTS LinguistTools)
    if(ARG_OUTPUT_DIRECTORY)
        set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES OUTPUT_LOCATION "${ARG_OUTPUT_DIRECTORY}")
    endif()
    qt5_add_translation(qm_files ${ARG_UNPARSED_ARGUMENTS} OPTIONS -idbased)
    set(${variable} ${qm_files} PARENT_SCOPE)
endfunction()

# quillet_add_translations(<target> <file.ts>...)
# Compiles catalogues into <build>/share/translations and installs them to <datadir>/translations.
function(quillet_add_translations target)
    quillet_compile_catalogues(qm_files OUTPUT_DIRECTORY "${QUILLET_BUILD_DATA_DIR}/translations" ${ARGN})
    add_custom_target(${target} ALL DEPENDS ${qm_files})
    install(FILES ${qm_files} DESTINATION "${CMAKE_INSTALL_DATADIR}/translations")
endfunction()

# quillet_add_data_files(<subdirectory of the data directory> <files...>): copies shipped data
# files into the build tree's data directory, so programs and the reference shell find them
# uninstalled, and installs them into the same place below the data directory.
function(quillet_add_data_files subdir)
    foreach(data_file ${ARGN})
        get_filename_component(data_name ${data_file} NAME)
        configure_file(${data_file} "${QUILLET_BUILD_DATA_DIR}/${subdir}/${data_name}" COPYONLY)
    endforeach()
    install(FILES ${ARGN} DESTINATION "${CMAKE_INSTALL_DATADIR}/${subdir}")
endfunction()

# quillet_wayland_protocol(<variable> <client|server> <xml file> <directory>): generates the
# protocol's header for one side ("<name>-<side>-protocol.h") and its code ("<name>-protocol.c")
# into the directory, and sets the variable to the two files, to be listed as sources.
function(quillet_wayland_protocol variable side xml directory)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${directory}/${name}-${side}-protocol.h)
    set(code ${directory}/${name}-protocol.c)
    add_custom_command(
        OUTPUT ${header} ${code}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
        COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${header}
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml}
        VERBATIM)
    set(${variable} ${header} ${code} PARENT_SCOPE)
endfunction()
