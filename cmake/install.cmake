# `cmake --install build --prefix P`: the two programs under P/libexec/hemorune, a launcher for
# each in P/bin that runs it from the player's own directory, the generated run data under
# P/share/hemorune, and the desktop entry, icons, manual pages, AppStream file, README and
# copyright file.
#
# With HEMORUNE_GAMES_LAYOUT the same files go where Debian puts a game's: launchers in
# P/games, programs in P/lib/games/hemorune, data in P/share/games/hemorune (P is /usr unless
# given), the font as a link to the system's copy, the manual pages and a changelog compressed;
# cmake/package.cmake then makes the .deb.
include(GNUInstallDirs)

if(HEMORUNE_GAMES_LAYOUT)
    set(HEMORUNE_INSTALL_BIN games)
    set(HEMORUNE_INSTALL_LIBEXEC lib/games/hemorune)
    set(HEMORUNE_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/games/hemorune)
    # A desktop entry may not rely on PATH holding /usr/games.
    set(HEMORUNE_DESKTOP_EXEC_DIR ${CMAKE_INSTALL_PREFIX}/${HEMORUNE_INSTALL_BIN}/)
    set(HEMORUNE_MAN_ROOT ${CMAKE_INSTALL_PREFIX}/)
    set(HEMORUNE_MAN_UNDER_PREFIX "")
else()
    set(HEMORUNE_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
    set(HEMORUNE_INSTALL_LIBEXEC ${CMAKE_INSTALL_LIBEXECDIR}/hemorune)
    set(HEMORUNE_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/hemorune)
    set(HEMORUNE_DESKTOP_EXEC_DIR "")
    # The prefix is only known at install time (--prefix), so the pages name paths under it.
    set(HEMORUNE_MAN_ROOT "")
    set(HEMORUNE_MAN_UNDER_PREFIX " (under the installation prefix)")
endif()
set(HEMORUNE_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/hemorune)
set(HEMORUNE_ICON_SIZES 16 32 48 64 128 256)
set(HEMORUNE_MAN_DATA_DIR ${HEMORUNE_MAN_ROOT}${HEMORUNE_INSTALL_DATA}/)
set(HEMORUNE_MAN_PROGRAM_DIR ${HEMORUNE_MAN_ROOT}${HEMORUNE_INSTALL_LIBEXEC}/)
set(HEMORUNE_MAN_DOC_DIR ${HEMORUNE_MAN_ROOT}${HEMORUNE_INSTALL_DOC}/)
# No public home yet: an id under the reserved top-level domain "invalid" claims no one's name.
set(HEMORUNE_APPSTREAM_ID invalid.hemorune.Hemorune)
set(HEMORUNE_PACKAGE_MAINTAINER "Hemorune developers <developers@hemorune.invalid>"
    CACHE STRING "The package's Maintainer and changelog signature, as Name <address>")

install(TARGETS hemorune hemorune-wide RUNTIME DESTINATION ${HEMORUNE_INSTALL_LIBEXEC})
# The replay verifier is a command of its own, with no display or sound: a tool, not a game.
install(TARGETS hemorune-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The run data are the generated pictures, sounds, font and texts; the run directory also holds
# the programs and whatever high scores a game played there left behind, which stay out. Debian
# keeps one copy of a font: the package links to the system's DejaVu Sans Bold instead.
if(HEMORUNE_GAMES_LAYOUT)
    set(font_exclude PATTERN "csnpwdt.ttf" EXCLUDE)
endif()
install(DIRECTORY ${HEMORUNE_RUN_DIR}/ DESTINATION ${HEMORUNE_INSTALL_DATA}
        FILES_MATCHING REGEX "\\.([Pp][Nn][Gg]|[Ww][Aa][Vv]|ttf|txt)$"
        PATTERN "hiscore.txt" EXCLUDE PATTERN "replays" EXCLUDE ${font_exclude})
if(HEMORUNE_GAMES_LAYOUT)
    set(HEMORUNE_SYSTEM_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    file(RELATIVE_PATH font_target ${CMAKE_INSTALL_PREFIX}/${HEMORUNE_INSTALL_DATA}
         ${HEMORUNE_SYSTEM_FONT})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
    file(CREATE_LINK ${font_target} ${CMAKE_BINARY_DIR}/package/csnpwdt.ttf SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/package/csnpwdt.ttf DESTINATION ${HEMORUNE_INSTALL_DATA})
endif()

# The launchers find the programs and data relative to themselves, so the installed tree can be
# moved; an absolute install directory is used as it stands.
function(hemorune_launcher_path variable directory)
    if(IS_ABSOLUTE ${directory} OR IS_ABSOLUTE ${HEMORUNE_INSTALL_BIN})
        set(${variable} ${directory} PARENT_SCOPE)
    else()
        file(RELATIVE_PATH relative /${HEMORUNE_INSTALL_BIN} /${directory})
        set(${variable} "\$here/${relative}" PARENT_SCOPE)
    endif()
endfunction()
hemorune_launcher_path(HEMORUNE_LAUNCHER_LIBEXEC ${HEMORUNE_INSTALL_LIBEXEC})
hemorune_launcher_path(HEMORUNE_LAUNCHER_DATA ${HEMORUNE_INSTALL_DATA})
set(summary_hemorune "at 800x600")
set(summary_hemorune-wide "at 1280x800, where F2 ends a game at once")
foreach(program hemorune hemorune-wide)
    set(HEMORUNE_PROGRAM ${program})
    set(HEMORUNE_PROGRAM_SUMMARY ${summary_${program}})
    configure_file(${CMAKE_SOURCE_DIR}/dist/launcher.sh.in
                   ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${HEMORUNE_INSTALL_BIN})
endforeach()

# The icon is the game's own virus picture, drawn by the asset tool at each size.
set(icon_files)
foreach(size ${HEMORUNE_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/hemorune.png)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND hemorune-assets icon ${icon} ${size}
        DEPENDS hemorune-assets
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_files})

set(dist ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/dist/hemorune.desktop ${dist}/hemorune.desktop @ONLY)
install(FILES ${dist}/hemorune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/dist/hemorune.metainfo.xml.in
               ${dist}/${HEMORUNE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${dist}/${HEMORUNE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/dist/copyright
        ${CMAKE_SOURCE_DIR}/docs/replay-format.md DESTINATION ${HEMORUNE_INSTALL_DOC})

# The manual pages carry the version and the install's own paths.
set(man_pages hemorune.6 hemorune-wide.6 hemorune-replay.1)
foreach(page ${man_pages})
    configure_file(${CMAKE_SOURCE_DIR}/dist/${page} ${dist}/${page} @ONLY)
endforeach()

if(HEMORUNE_GAMES_LAYOUT)
    # The release's changelog entry takes its version, date and signature from here; the entries
    # of earlier releases, when there are any, follow it as plain text.
    execute_process(COMMAND date -u -R -d ${HEMORUNE_RELEASE_DATE}
                    OUTPUT_VARIABLE HEMORUNE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${dist}/changelog @ONLY)

    # Debian compresses manual pages and changelogs with gzip -9n: no name or time stamp inside,
    # so the same sources give the same package.
    set(gzipped)
    foreach(file ${man_pages} changelog)
        add_custom_command(
            OUTPUT ${dist}/gz/${file}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}/gz
            COMMAND ${CMAKE_COMMAND} -E copy ${dist}/${file} ${dist}/gz/${file}
            COMMAND gzip -9nf ${dist}/gz/${file}
            DEPENDS ${dist}/${file}
            VERBATIM)
        list(APPEND gzipped ${dist}/gz/${file}.gz)
    endforeach()
    add_custom_target(compressed-docs ALL DEPENDS ${gzipped})
    install(FILES ${dist}/gz/hemorune.6.gz ${dist}/gz/hemorune-wide.6.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${dist}/gz/hemorune-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${dist}/gz/changelog.gz DESTINATION ${HEMORUNE_INSTALL_DOC})
    include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
else()
    install(FILES ${dist}/hemorune.6 ${dist}/hemorune-wide.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${dist}/hemorune-replay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
