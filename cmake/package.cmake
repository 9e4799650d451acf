# `cpack -G DEB` in a build configured with HEMORUNE_GAMES_LAYOUT: the Debian package hemorune.
# Depends comes from the programs' shared libraries (dpkg-shlibdeps) plus the font package the
# data link into.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hemorune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HEMORUNE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooter: a virus against the white blood cells")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Hemorune is a single-player, keyboard-driven 2-D arcade shooter. You
steer a virus at the bottom of a blood vessel whose wall scrolls past
and shoot the white blood cells that drift down towards you; red blood
cells must be dodged. Bubbles burst into pick-ups (cigarettes, oil
drops, syringes) or start bonus modes.

A game runs through a countdown and three timed levels and ends when the
virus's health runs out; the score then goes into a local high-score
table kept in the player's own directory. The two commands start the
game at 800x600 (hemorune) and at 1280x800 (hemorune-wide, where F2 ends
a game at once).")
# Release builds keep -g from Debian's flags; the package ships the programs without symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
