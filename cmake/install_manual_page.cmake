# Run by the install: the manual page, configured with a mark where the
# module's path goes, installed with the path under the install's prefix.
# RESOURCE_MANUAL_PAGE is the configured page, RESOURCE_MODULE and
# RESOURCE_MANUAL_DIR are relative to the prefix.
file(READ "${RESOURCE_MANUAL_PAGE}" page)
cmake_path(APPEND CMAKE_INSTALL_PREFIX "${RESOURCE_MODULE}" OUTPUT_VARIABLE module)
# A backslash in a prefix would start an escape in roff.
string(REPLACE "\\" "\\e" module "${module}")
string(REPLACE "@RESOURCE_MODULE_PATH@" "${module}" page "${page}")
# A copy of its own for each prefix, so that two installs at once do not meet.
string(MD5 key "${CMAKE_INSTALL_PREFIX}")
cmake_path(GET RESOURCE_MANUAL_PAGE PARENT_PATH build)
set(copy "${build}/manual-pages/${key}/resource.1")
file(WRITE "${copy}" "${page}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${RESOURCE_MANUAL_DIR}" TYPE FILE FILES "${copy}")
