# What cmake --install puts under the prefix for another project to use:
# the machine services' headers and libraries, and a package config, so that
# find_package(pcdemo) gives the target pcdemo::machine (on the simulated PC,
# or on DOS under the DOS toolchain, with add_com_program). The host build
# also installs the DOS part of the DOS build it made, and the live module;
# programs/ installs the programs and their manual pages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PCDEMO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pcdemo)
set(PCDEMO_INSTALL_DOSDIR ${CMAKE_INSTALL_LIBDIR}/pcdemo/dos)

# The headers, in the same folders as in the checkout, so that a program
# includes "machine/machine.h" either way.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/machine ${PROJECT_SOURCE_DIR}/platform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcdemo
        FILES_MATCHING PATTERN "*.h"
        PATTERN dos EXCLUDE)

if(PCDEMO_DOS)
    install(TARGETS pcdemo_machine pcdemo_dos pcdemo_seam pcdemo_com_start EXPORT pcdemo-dos
            ARCHIVE DESTINATION ${PCDEMO_INSTALL_DOSDIR}
            OBJECTS DESTINATION ${PCDEMO_INSTALL_DOSDIR}
            INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcdemo)
    install(EXPORT pcdemo-dos NAMESPACE pcdemo:: FILE pcdemo-dos-targets.cmake
            DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake
                  ${PROJECT_SOURCE_DIR}/cmake/dos/com_program.cmake
                  ${PROJECT_SOURCE_DIR}/cmake/dos/print_size.cmake
                  ${PROJECT_SOURCE_DIR}/platform/dos/com.ld
            DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})
    # The loader that add_com_program's BOOTABLE links with a program.
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/dos/boot DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})
    if(TARGET DEMO)
        install(FILES $<TARGET_FILE:DEMO> DESTINATION ${CMAKE_INSTALL_DATADIR}/pcdemo)
    endif()
    return()
endif()

install(TARGETS pcdemo_machine pcdemo_sim pcdemo_seam EXPORT pcdemo-host
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcdemo)
install(EXPORT pcdemo-host NAMESPACE pcdemo:: FILE pcdemo-host-targets.cmake
        DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/pcdemoConfig.cmake
        DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcdemoConfigVersion.cmake
    COMPATIBILITY SameMajorVersion
    # One package for both PCs: the DOS toolchain's pointer size is not the host's.
    ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/pcdemoConfigVersion.cmake DESTINATION ${PCDEMO_INSTALL_CMAKEDIR})

if(TARGET pcdemo_live)
    install(TARGETS pcdemo_live LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pcdemo)
endif()

# The DOS part, from the DOS build made here.
if(TARGET dos_programs)
    install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${PCDEMO_DOS_PROGRAMS_DIR}\"
                                          --prefix \"\${CMAKE_INSTALL_PREFIX}\"
                                  COMMAND_ERROR_IS_FATAL ANY)")
endif()
