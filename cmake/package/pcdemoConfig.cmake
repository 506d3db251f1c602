# find_package(pcdemo): the machine services as the target pcdemo::machine,
# with "machine/machine.h" on its include path.
#   - On the host, they talk to the simulated PC (pcdemo::sim, with
#     "platform/sim/simulated_pc.h" to build and install a machine).
#   - Under the DOS toolchain installed beside this file
#     (-DCMAKE_TOOLCHAIN_FILE=<this folder>/dos-toolchain.cmake) they talk to
#     a real PC, and add_com_program(<name> SOURCES ...) makes <name>.COM.
if(PCDEMO_DOS)
    set(pcdemo_part ${CMAKE_CURRENT_LIST_DIR}/pcdemo-dos-targets.cmake)
else()
    set(pcdemo_part ${CMAKE_CURRENT_LIST_DIR}/pcdemo-host-targets.cmake)
endif()
if(NOT EXISTS ${pcdemo_part})
    set(pcdemo_FOUND FALSE)
    set(pcdemo_NOT_FOUND_MESSAGE "this installation of pcdemo has no ${pcdemo_part}")
    return()
endif()
include(${pcdemo_part})
if(PCDEMO_DOS)
    include(${CMAKE_CURRENT_LIST_DIR}/com_program.cmake)
endif()
unset(pcdemo_part)
