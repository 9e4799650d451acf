# The browser build's site (build-web/site): index.html plays hemorune, wide.html hemorune-wide;
# beside them the two programs (JavaScript and WebAssembly), the page's script and style, the icon,
# and hemorune.data, the run directory the asset tool generates, packed into one download.

set(HEMORUNE_ASSETS_TOOL "" CACHE FILEPATH "The desktop build's hemorune-assets, which writes the data")
set(HEMORUNE_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the site is assembled")
if(NOT EXISTS "${HEMORUNE_ASSETS_TOOL}")
    message(FATAL_ERROR "HEMORUNE_ASSETS_TOOL must name the desktop build's hemorune-assets")
endif()

# The loops block and the page must get its turn every frame: Asyncify lets a wait of the program
# hand control to the page and come back. The waits of the page's host library are the only
# functions that suspend. WebGL 2 under the emulation of the fixed-function GL.
set(web_link_options
    -sLEGACY_GL_EMULATION=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
    "-sASYNCIFY_IMPORTS=['waitOnPage','showPageBox','haltOnPage']"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','ENV','addRunDependency','removeRunDependency']"
    --js-library ${CMAKE_SOURCE_DIR}/src/system/browser_host.js)
foreach(program hemorune hemorune-wide)
    target_link_options(${program} PRIVATE ${web_link_options})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HEMORUNE_SITE_DIR}
        LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/system/browser_host.js)
endforeach()

set(site_pages)
foreach(page index:hemorune:800:600 wide:hemorune-wide:1280:800)
    string(REPLACE ":" ";" fields ${page})
    list(GET fields 0 PAGE_NAME)
    list(GET fields 1 PROGRAM)
    list(GET fields 2 WIDTH)
    list(GET fields 3 HEIGHT)
    configure_file(${CMAKE_SOURCE_DIR}/web/page.html.in ${HEMORUNE_SITE_DIR}/${PAGE_NAME}.html @ONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/web/page.js ${HEMORUNE_SITE_DIR}/page.js COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/page.css ${HEMORUNE_SITE_DIR}/page.css COPYONLY)
# No scores.json: a site without one keeps its scores in each browser. A host with a score server
# adds it (docs/hosting.md), and a new build leaves it in place.

# The data, generated afresh into the build tree and packed into one download (web/pack.js).
set(site_data_dir ${CMAKE_BINARY_DIR}/data)
add_custom_command(
    OUTPUT ${HEMORUNE_SITE_DIR}/hemorune.data
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${site_data_dir}
    COMMAND ${HEMORUNE_ASSETS_TOOL} generate ${site_data_dir}
    COMMAND ${HEMORUNE_ASSETS_TOOL} icon ${HEMORUNE_SITE_DIR}/icon.png 64
    COMMAND node ${CMAKE_SOURCE_DIR}/web/pack.js ${site_data_dir} ${HEMORUNE_SITE_DIR}/hemorune.data
    DEPENDS ${HEMORUNE_ASSETS_TOOL} ${CMAKE_SOURCE_DIR}/web/pack.js
    COMMENT "Generating and packing the site's data")
add_custom_target(site-data ALL DEPENDS ${HEMORUNE_SITE_DIR}/hemorune.data)

# The replay verifier run by node, with the machine's files (NODERAWFS): the same re-run in
# WebAssembly, for the tests and for the figures of its speed. It is no part of the site.
add_executable(hemorune-replay ${CMAKE_SOURCE_DIR}/tools/replay/main.cpp)
target_link_libraries(hemorune-replay PRIVATE hemorune_verify)
target_link_options(hemorune-replay PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
    --js-library ${CMAKE_SOURCE_DIR}/src/system/browser_host.js)
set_target_properties(hemorune-replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/system/browser_host.js)
