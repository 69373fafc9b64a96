# Writes the menu entry from its template with the absolute path of the
# installed program, so that a file manager starts it without the prefix's
# bin folder on its PATH: cmake -DTEMPLATE=... -DOUTPUT=... -DPROGRAM=... -P.
# Run when the project is configured (for the validator) and again at each
# install, where the prefix is that of the install (cmake --install
# --prefix, or CPack's).
if(PROGRAM MATCHES "[ \t\"`$\\\\]")
  # The entry's quoting: inside double quotes ", `, $ and \ are escaped.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${PROGRAM}")
  # ... and every \ once more, as the value is a string.
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(CALQUE_EXEC "\"${quoted}\"")
else()
  set(CALQUE_EXEC "${PROGRAM}")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
