# add_com_program(<name> SOURCES <file>... [LIBRARIES <target>...] [SIZE_BUDGET <bytes>])
#
# Builds the DOS program <name>.COM from the .COM start-up, the sources (one
# of them defines int main(), whose result becomes the exit status), the
# given libraries and the machine services. The link writes <name>.map
# beside it, and every build prints its size; with SIZE_BUDGET the link
# fails when the program is larger.
#
# The same rule serves this project's own build and, installed beside its
# package config, any other project's (find_package(pcdemo)).

function(add_com_program name)
    cmake_parse_arguments(PARSE_ARGV 1 COM "" "SIZE_BUDGET" "SOURCES;LIBRARIES")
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
endfunction()
