# Run by `cmake --install`: writes the desktop entry with the program's and icon's paths under
# the install prefix. The program is quoted as the entry format asks, "%" doubled so that no
# field code is read into it.
set(program "${CMAKE_INSTALL_PREFIX}/bin/tallomar")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
# The entry format's own escapes come on top of the quoting.
string(REPLACE "\\" "\\\\" exec_program "\"${program}\"")
string(REPLACE "\\" "\\\\" icon_path "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/scalable/apps/tallomar.svg")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/tallomar.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${desktop_entry_template}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
