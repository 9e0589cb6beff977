# The AppStream metadata from its template: the releases from NEWS.md's
# headings, and the home page and the screenshot when there is a place they
# are published at. Included by the build, or run as a script:
#   cmake -DTEMPLATE=... -DNEWS=... -DHOMEPAGE_URL=... -DSCREENSHOT_URL=... -DOUTPUT=... -P metainfo.cmake

# Every "## VERSION (DATE)" heading of NEWS.md, newest first, as a list of VERSION;DATE pairs.
function(resource_read_releases news out)
  file(STRINGS "${news}" headings REGEX "^## ")
  set(releases)
  foreach(heading IN LISTS headings)
    if(NOT heading MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      message(FATAL_ERROR "${news}: a release's heading must read \"## VERSION (YYYY-MM-DD)\", not \"${heading}\"")
    endif()
    list(APPEND releases "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endforeach()
  if(NOT releases)
    message(FATAL_ERROR "${news} names no release")
  endif()
  set(${out} "${releases}" PARENT_SCOPE)
endfunction()

function(resource_write_metainfo template news homepage_url screenshot_url output)
  resource_read_releases("${news}" releases)
  set(RESOURCE_RELEASES_XML "")
  while(releases)
    list(POP_FRONT releases version date)
    string(APPEND RESOURCE_RELEASES_XML "    <release version=\"${version}\" date=\"${date}\"/>\n")
  endwhile()
  set(RESOURCE_URLS_XML "")
  if(homepage_url)
    set(RESOURCE_URLS_XML "  <url type=\"homepage\">${homepage_url}</url>\n")
  endif()
  set(RESOURCE_SCREENSHOTS_XML "")
  if(screenshot_url)
    string(CONCAT RESOURCE_SCREENSHOTS_XML
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The window after pressing its button</caption>\n"
      "      <caption xml:lang=\"ru\">Окно после нажатия кнопки</caption>\n"
      "      <image>${screenshot_url}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  resource_write_metainfo("${TEMPLATE}" "${NEWS}" "${HOMEPAGE_URL}" "${SCREENSHOT_URL}" "${OUTPUT}")
endif()
