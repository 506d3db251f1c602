# DOS .COM programs with the system's own g++ and ld (Debian 12): real-mode
# code from g++ -m16, which emits 32-bit instructions with size prefixes and
# so needs a 386 or later. Use with
#   cmake -S . -B build/dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-toolchain.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER g++)
# The archiver and indexer that understand link-time-optimisation objects.
set(CMAKE_AR gcc-ar)
set(CMAKE_RANLIB gcc-ranlib)

# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# 16-bit code for a 386 with no run-time library: no exceptions, RTTI, unwind
# tables or thread-safe statics. Arguments in registers, no frame pointer,
# the stack aligned to 4 bytes only, every function and object in a section
# of its own, and the whole program optimised for size at link time. The
# libraries also keep ordinary code (fat objects), for a link without -flto.
# Without partial_reg_stall g++ widens 16-bit operations to 32 bits, each of
# which then costs a size prefix; data is aligned only as the ABI needs.
# ESI and EDI become registers a call may change, so that functions need not
# save them: sound because every function of the program is compiled with
# these flags in one link-time unit (nothing outside it calls in; the
# start-up keeps nothing across main) and every inline assembly statement
# names the registers it changes. EBX stays kept across calls, and the two
# -fno- flags leave out optimisations which in this program make longer
# code; each of these choices was measured (bench/RESULTS.md).
set(PCDEMO_DOS_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
-fno-threadsafe-statics -fno-pie -fno-pic -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer \
-ffunction-sections -fdata-sections -Oz -flto -ffat-lto-objects -mtune-ctrl=partial_reg_stall -malign-data=abi -fcall-used-esi -fcall-used-edi -fno-tree-ter -fno-move-loop-invariants")
# Forced, so that a build folder configured before a change of these flags
# takes the new ones too (a cached value would otherwise stay for good); a
# program adds flags of its own with target_compile_options.
set(CMAKE_CXX_FLAGS "${PCDEMO_DOS_FLAGS}" CACHE STRING "The DOS flags, fixed by the toolchain" FORCE)
# Whatever the build type, the size flags above decide.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_CXX_FLAGS_${config} "" CACHE STRING "Adds nothing: the DOS flags are fixed")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--build-id=none")

set(PCDEMO_DOS ON CACHE BOOL "Build for DOS" FORCE)

# Installed, this file lies beside the package config: a project configured
# with it finds the DOS machine services there.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/pcdemoConfig.cmake AND NOT pcdemo_DIR)
    set(pcdemo_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "The pcdemo package this DOS toolchain belongs to")
endif()
