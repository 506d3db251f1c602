# add_com_program(<name> SOURCES <file>... [LIBRARIES <target>...] [SIZE_BUDGET <bytes>] [BOOTABLE])
#
# Builds the DOS program <name>.COM from the .COM start-up, the sources (one
# of them defines int main(), whose result becomes the exit status), the
# given libraries and the machine services. The link writes <name>.map
# beside it, and every build prints its size; with SIZE_BUDGET the link
# fails when the program is larger. With BOOTABLE it also makes <name>.IMG
# beside it: a 1.44 MB floppy that boots the program on a PC without DOS
# (the loader of platform/dos/boot).
#
# The same rule serves this project's own build and, installed beside its
# package config, any other project's (find_package(pcdemo)).

function(add_com_program name)
    cmake_parse_arguments(PARSE_ARGV 1 COM "BOOTABLE" "SIZE_BUDGET" "SOURCES;LIBRARIES")
    # The linker script: beside this file when installed, else in the checkout.
    set(rules ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    if(EXISTS ${rules}/com.ld)
        set(PCDEMO_COM_LINKER_SCRIPT ${rules}/com.ld)
    else()
        get_filename_component(PCDEMO_COM_LINKER_SCRIPT ${rules}/../../platform/dos/com.ld ABSOLUTE)
    endif()
    add_executable(${name} ${COM_SOURCES})
    target_link_libraries(${name} PRIVATE pcdemo::com_start ${COM_LIBRARIES} pcdemo::machine)
    set_target_properties(${name} PROPERTIES SUFFIX .COM LINK_DEPENDS ${PCDEMO_COM_LINKER_SCRIPT})
    target_link_options(${name} PRIVATE -T ${PCDEMO_COM_LINKER_SCRIPT}
                                        -Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map)
    if(COM_SIZE_BUDGET)
        target_link_options(${name} PRIVATE -Wl,--defsym=ComSizeBudget=${COM_SIZE_BUDGET})
    endif()
    add_custom_target(${name}_size ALL
        COMMAND ${CMAKE_COMMAND} -DCOM_FILE=$<TARGET_FILE:${name}>
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/print_size.cmake
        DEPENDS ${name}
        VERBATIM)
    if(COM_BOOTABLE)
        pcdemo_add_floppy(${name} ${rules})
    endif()
endfunction()

# <name>.IMG beside <name>.COM: the loader's sources, assembled and linked
# with the program by the same g++ and ld. The loader lies in boot/ beside
# this file when installed, else in the checkout's platform/dos/boot.
function(pcdemo_add_floppy name rules)
    if(EXISTS ${rules}/boot/floppy.S)
        set(boot ${rules}/boot)
    else()
        get_filename_component(boot ${rules}/../../platform/dos/boot ABSOLUTE)
    endif()
    file(GLOB loader_sources ${boot}/*.S ${boot}/*.ld)
    # Beside the program, where add_executable puts it.
    get_target_property(folder ${name} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        set(folder ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(image ${folder}/${name}.IMG)
    add_custom_command(OUTPUT ${image}
        COMMAND ${CMAKE_CXX_COMPILER} -m32 -nostdlib -no-pie -x assembler-with-cpp
                "-DPROGRAM_FILE=\"$<TARGET_FILE:${name}>\"" -I ${boot}
                -Wl,-T,${boot}/floppy.ld ${boot}/floppy.S -o ${image}
        DEPENDS ${name} ${loader_sources}
        COMMENT "Making the bootable floppy ${name}.IMG"
        VERBATIM)
    add_custom_target(${name}_floppy ALL DEPENDS ${image})
endfunction()
