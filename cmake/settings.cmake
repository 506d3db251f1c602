# Settings every build of this project shares, the DOS one included: the
# language, the warnings, and the seam's headers found from the project root.
# Included by the top-level project, fuzz/ and bench/.
get_filename_component(PCDEMO_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra)
# Warnings stop this project's own build; a project that includes it as a
# library keeps its own rule.
option(PCDEMO_WERROR "Treat warnings as errors" ${PROJECT_IS_TOP_LEVEL})
if(PCDEMO_WERROR)
    add_compile_options(-Werror)
endif()

# LeakSanitizer's list of the libraries' own leaks, in every executable.
function(pcdemo_leak_suppressions target)
    target_sources(${target} PRIVATE ${PCDEMO_ROOT}/cmake/leak_suppressions.cpp)
endfunction()

if(NOT TARGET pcdemo_seam)
    add_library(pcdemo_seam INTERFACE)
    target_include_directories(pcdemo_seam INTERFACE $<BUILD_INTERFACE:${PCDEMO_ROOT}>)
    set_target_properties(pcdemo_seam PROPERTIES EXPORT_NAME seam)
endif()
