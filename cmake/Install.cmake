# Installs Zentrova as Linux desktops expect it, and packages it for Debian:
#   <prefix>/lib/zentrova/            the two executables with RECURSOS/ beside them
#   <prefix>/bin/zentrova[-shot]      relative links to them, so PATH finds the program
#   <prefix>/share/applications/      the desktop entry (the floating panel, an action for the editor)
#   <prefix>/share/icons/hicolor/     the icon in the theme's sizes
# The executables stay together in their own folder because the program finds its icon next to
# the running executable, and the links keep that true (the kernel resolves them).
include(GNUInstallDirs)

set(ZENTROVA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/zentrova)
install(TARGETS zentrova zentrova-shot RUNTIME DESTINATION ${ZENTROVA_INSTALL_DIR})
install(FILES ${ZENTROVA_ICON} DESTINATION ${ZENTROVA_INSTALL_DIR}/RECURSOS)
install(DIRECTORY ${ZENTROVA_ICON_THEME} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

file(RELATIVE_PATH ZENTROVA_BIN_TO_INSTALL_DIR
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZENTROVA_INSTALL_DIR})
foreach(program zentrova zentrova-shot)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    message(STATUS \"Installing: \${link}\")
    file(CREATE_LINK \"${ZENTROVA_BIN_TO_INSTALL_DIR}/${program}\" \"\${link}\" SYMBOLIC)
  ")
endforeach()

# The desktop entry names the installed executable by its full path, known only when installing.
install(CODE "
  set(ZENTROVA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/zentrova.desktop.in\")
  set(ZENTROVA_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZENTROVA_DESKTOP_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrova)
set(CPACK_PACKAGE_VENDOR Zentrova)
set(CPACK_PACKAGE_CONTACT "Zentrova developers <dev@zentrova.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Screen capture, recording and annotation for software testers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zentrova)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Library dependencies are read off the executables; the programs it runs are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ffmpeg, xdg-utils")
# Without it the toolkit's own dialogs (the file and folder pickers) stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
