# The web page in the host build: made with Emscripten, when it is
# installed, as a project of its own (web/) in web-build/, the page itself
# in web/, where the browser tests open it. Not in a sanitizer build: the
# page has nothing of the host's to check.
find_program(PCDEMO_EMCMAKE emcmake)
option(PCDEMO_WEB_PAGE "Build the web page (needs Emscripten)" ON)
set(PCDEMO_PAGE_DIR "")
if(PCDEMO_WEB_PAGE AND PCDEMO_EMCMAKE AND NOT PCDEMO_SANITIZE)
    include(ExternalProject)
    set(PCDEMO_PAGE_DIR ${PROJECT_BINARY_DIR}/web)
    # Debian's Emscripten finds node-acorn through NODE_PATH; an empty
    # PKG_CONFIG_LIBDIR keeps the host's x86-64 libraries out.
    ExternalProject_Add(web_page
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/web
        BINARY_DIR ${PROJECT_BINARY_DIR}/web-build
        CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR=
                          ${PCDEMO_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
                          -DCMAKE_BUILD_TYPE=Release -DPCDEMO_PAGE_DIR=${PCDEMO_PAGE_DIR}
        BUILD_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CMAKE_COMMAND} --build <BINARY_DIR>
        INSTALL_COMMAND ""
        BUILD_ALWAYS TRUE)
elseif(PCDEMO_WEB_PAGE AND NOT PCDEMO_EMCMAKE)
    message(STATUS "emcmake not found: the web page is not built (install emscripten: make deps)")
endif()
