# Run by CPack on the Debian package's staged files, before it packs them: the
# install rules' layout with the changes Debian asks for. The licence becomes
# the machine-readable copyright file, NEWS.md the Debian changelog, and the
# manual page is compressed; both compressed files without a time stamp, so
# that the same sources give the same package.
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
foreach(file "${doc}/LICENSE" "${doc}/NEWS.md" "${stage}/share/man/man1/resource.1")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The install rules no longer lay out ${file}; update ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

function(compress source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${source}")
endfunction()

# The licence text, from its permission notice on, as a copyright file's
# License paragraph: every line indented, empty ones written as " .".
file(READ "${doc}/LICENSE" licence)
string(FIND "${licence}" "Permission is hereby granted" notice_at)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${licence}")
if(notice_at EQUAL -1 OR NOT copyright_line)
  message(FATAL_ERROR "LICENSE no longer reads as the MIT licence; update ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(holders "${CMAKE_MATCH_1}")
string(SUBSTRING "${licence}" ${notice_at} -1 notice)
string(STRIP "${notice}" notice)
string(REGEX REPLACE "\n\n" "\n.\n" notice "${notice}")
string(REGEX REPLACE "\n" "\n " notice "${notice}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  "Comment: This covers the program's code and the snow-leopard drawing, picture and\n"
  " icons, which the project drew itself.\n"
  "\n"
  "License: Expat\n"
  " ${notice}\n")
file(REMOVE "${doc}/LICENSE")

# Each "## VERSION (DATE)" section of NEWS.md as a changelog entry, its items as
# the entry's, signed by the maintainer at midnight of the release's day.
file(STRINGS "${doc}/NEWS.md" news_lines)
set(changelog "")
set(entry "")
function(close_entry)
  if(version)
    execute_process(COMMAND date -u -R -d "${date}" OUTPUT_VARIABLE signed OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog
      "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n${entry}\n -- ${CPACK_PACKAGE_CONTACT}  ${signed}\n\n")
    set(changelog "${changelog}" PARENT_SCOPE)
  endif()
endfunction()
foreach(line IN LISTS news_lines)
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    close_entry()
    set(version "${CMAKE_MATCH_1}")
    set(date "${CMAKE_MATCH_2}")
    set(entry "")
  elseif(version AND line MATCHES "^- (.*)")
    string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
  elseif(version AND line MATCHES "^  +(.*)")
    string(APPEND entry "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
string(STRIP "${changelog}" changelog)
file(WRITE "${doc}/changelog" "${changelog}\n")
file(REMOVE "${doc}/NEWS.md")
compress("${doc}/changelog" "${doc}/changelog.gz")
compress("${stage}/share/man/man1/resource.1" "${stage}/share/man/man1/resource.1.gz")

# The findings lintian makes that are none, each with its reason, for the
# release the package is built on and for: a paragraph marked "Debian 13 on"
# overrides a tag that Debian 12's lintian does not know and calls an error.
file(READ "${CPACK_RESOURCE_SOURCE_DIR}/resources/resource.lintian-overrides" overrides)
set(debian_release 0)
if(EXISTS /etc/debian_version)
  file(STRINGS /etc/debian_version debian_version LIMIT_COUNT 1)
  # A testing or unstable system says "forky/sid": newer than any number.
  if(debian_version MATCHES "^([0-9]+)")
    set(debian_release "${CMAKE_MATCH_1}")
  else()
    set(debian_release 999)
  endif()
endif()
if(debian_release LESS 13)
  string(REGEX REPLACE "# Debian 13 on:[^\n]*\n(#[^\n]*\n)*[^#\n][^\n]*\n" "" overrides "${overrides}")
endif()
file(WRITE "${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}" "${overrides}")

# What dh_strip removes beside the debug information, which CPack has stripped:
# the compilers' .comment and .note sections.
foreach(elf "${stage}/bin/resource" "${stage}/${CPACK_RESOURCE_MODULE}")
  execute_process(COMMAND "${CPACK_RESOURCE_OBJCOPY}" --remove-section=.comment --remove-section=.note "${elf}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The same package whatever the builder's umask and clock: every mode set
# explicitly, as dh_fixperms sets them (programs 0755, the module and every
# other file 0644, directories 0755), and every time the source's own
# (scripts/source-date-epoch), as reproducible builds stamp them.
execute_process(COMMAND "${CPACK_RESOURCE_SOURCE_DIR}/scripts/source-date-epoch"
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "scripts/source-date-epoch gave no time: '${epoch}'")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry "${CPACK_TEMPORARY_DIRECTORY}" ${entries})
  if(IS_DIRECTORY "${entry}" OR entry MATCHES "^${stage}/bin/[^/]+$")
    set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(CHMOD "${entry}" PERMISSIONS ${mode})
endforeach()
execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch --no-dereference "--date=@${epoch}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
