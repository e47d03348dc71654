# Runs at install time, when the prefix the program lands in is known (a package installs under
# its own): writes the desktop entry naming the installed executable by its full path, so that
# it starts the program it belongs to whatever PATH holds.
# Given: ZENTROVA_DESKTOP_TEMPLATE, ZENTROVA_DESKTOP_BINDIR, ZENTROVA_DESKTOP_DATADIR.
set(executable "${CMAKE_INSTALL_PREFIX}/${ZENTROVA_DESKTOP_BINDIR}/zentrova")

# Exec is quoted as one argument (a prefix may hold spaces): inside the quotes a backslash,
# quote, backquote or dollar takes a backslash, "%" doubles (it starts field codes), and then
# the key file's own escaping doubles every backslash once more.
set(quoted "${executable}")
string(REPLACE "\\" "\\\\\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(ZENTROVA_EXEC "\"${quoted}\"")
# TryExec is a plain path: only the key file's escaping applies.
string(REPLACE "\\" "\\\\" ZENTROVA_TRY_EXEC "${executable}")

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZENTROVA_DESKTOP_DATADIR}/applications/zentrova.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ZENTROVA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
