# Run by `cmake --install`: writes the desktop entry with the program's and icon's paths under
# the install prefix, into the build tree, from where it goes into the folder with the other files
# (cmake/PlaceAppFolder.cmake). The program is quoted as the entry format asks, "%" doubled so
# that no field code is read into it.
set(program "${CMAKE_INSTALL_PREFIX}/bin/tallomar")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
# The entry format's own escapes come on top of the quoting.
string(REPLACE "\\" "\\\\" exec_program "\"${program}\"")
string(REPLACE "\\" "\\\\" icon_path "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/scalable/apps/tallomar.svg")
configure_file("${desktop_entry_template}" "${desktop_entry_output}" @ONLY)
