# Installs the build into PREFIX and checks that the menu entry's Exec is
# the installed program's absolute path, quoted as the desktop entry
# format wants, and that the desktop's validator accepts the entry.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(program "${PREFIX}/${BINDIR}/calquemaker")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program at ${program}")
endif()
set(entry "${PREFIX}/${DATADIR}/applications/calquemaker.desktop")
file(STRINGS "${entry}" exec REGEX "^Exec=")
set(expected "Exec=\"${program}\" %f")
if(NOT exec STREQUAL expected)
  message(FATAL_ERROR "${entry}:\n  ${exec}\nexpected\n  ${expected}")
endif()
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE valid)
if(NOT valid EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused ${entry}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
