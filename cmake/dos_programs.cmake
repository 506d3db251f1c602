# The DOS programs the tests run (DEMO.COM and the test programs): built
# here with the DOS toolchain as a project of their own in dos/, so that a
# plain configure, build and ctest has them, unless PCDEMO_DOS_DIR names a
# folder that already holds them. With PCDEMO_DOS_PROGRAMS off and no such
# folder, the tests that need them are skipped and say why.
option(PCDEMO_DOS_PROGRAMS "Build the DOS programs (needs only g++ and ld)" ON)
set(PCDEMO_DOS_DIR "" CACHE PATH "A folder that already holds DEMO.COM and BEEP.COM (else they are built here)")

if(PCDEMO_DOS_DIR)
    set(PCDEMO_DOS_PROGRAMS_DIR ${PCDEMO_DOS_DIR})
elseif(PCDEMO_DOS_PROGRAMS)
    include(ExternalProject)
    set(PCDEMO_DOS_PROGRAMS_DIR ${PROJECT_BINARY_DIR}/dos)
    ExternalProject_Add(dos_programs
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PCDEMO_DOS_PROGRAMS_DIR}
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake
        INSTALL_COMMAND ""
        # Its own build decides what is out of date.
        BUILD_ALWAYS TRUE)
else()
    set(PCDEMO_DOS_PROGRAMS_DIR "")
endif()
