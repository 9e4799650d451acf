# The libraries the browser build links besides Emscripten's own: SDL2 and FreeType, compiled
# here from Debian's source packages (scripts/web.sh fetches them into HEMORUNE_WEB_SOURCES).
# Emscripten's ports would download them instead. Built once into this build tree and kept.

file(GLOB sdl2_source_dirs LIST_DIRECTORIES true ${HEMORUNE_WEB_SOURCES}/libsdl2-*)
file(GLOB freetype_source_dirs LIST_DIRECTORIES true ${HEMORUNE_WEB_SOURCES}/freetype-*)
list(FILTER sdl2_source_dirs INCLUDE REGEX "/libsdl2-[0-9][^/]*$")
list(FILTER freetype_source_dirs INCLUDE REGEX "/freetype-[0-9][^/]*$")
if(NOT sdl2_source_dirs OR NOT freetype_source_dirs)
    message(FATAL_ERROR "No SDL2 or FreeType source under ${HEMORUNE_WEB_SOURCES}: run scripts/web.sh")
endif()
list(GET sdl2_source_dirs 0 sdl2_source)
list(GET freetype_source_dirs 0 freetype_source)

# SDL2 with its own configuration for Emscripten (SDL_config_emscripten.h): the Emscripten video,
# joystick and audio drivers, no threads.
set(sdl2_parts . atomic audio audio/emscripten audio/disk audio/dummy cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten loadso/dlopen locale
    locale/emscripten misc misc/emscripten power power/emscripten render render/software
    render/opengles2 sensor sensor/dummy stdlib thread thread/generic timer timer/unix video
    video/emscripten video/dummy video/yuv2rgb)
set(sdl2_sources)
foreach(part ${sdl2_parts})
    file(GLOB part_sources ${sdl2_source}/src/${part}/*.c)
    list(APPEND sdl2_sources ${part_sources})
endforeach()
add_library(web_sdl2 STATIC ${sdl2_sources})
# Not a system directory: it must come before Emscripten's own SDL 1 headers.
target_include_directories(web_sdl2 PUBLIC ${sdl2_source}/include)
target_compile_options(web_sdl2 PRIVATE -w -O2)

# FreeType with the modules a TrueType face drawn in grey levels needs.
set(freetype_sources base/ftsystem.c base/ftinit.c base/ftdebug.c base/ftbase.c base/ftbitmap.c
    base/ftmm.c truetype/truetype.c sfnt/sfnt.c smooth/smooth.c psnames/psnames.c)
list(TRANSFORM freetype_sources PREPEND ${freetype_source}/src/)
add_library(web_freetype STATIC ${freetype_sources})
target_include_directories(web_freetype SYSTEM PUBLIC ${freetype_source}/include)
target_include_directories(web_freetype PRIVATE ${CMAKE_CURRENT_LIST_DIR}/freetype)
target_compile_definitions(web_freetype PRIVATE FT2_BUILD_LIBRARY
    "FT_CONFIG_MODULES_H=<web_ftmodule.h>" "FT_CONFIG_OPTIONS_H=<web_ftoption.h>")
target_compile_options(web_freetype PRIVATE -w -O2)
