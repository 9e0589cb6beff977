# make package-windows: for this tree's architecture, the zip a user unpacks
# anywhere (resource.exe, LICENSE, NEWS.md) and the installer made with wixl
# from resources/resource.wxs, resource-<version>-<arch>.zip and .msi in the
# tree. Each architecture keeps its own UpgradeCode and component GUIDs for
# good: a later version with the same codes replaces an installed one. The two
# are products apart, by name too: installed side by side, they share nothing.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(arch i686)
  set(wixl_arch x86)
  set(RESOURCE_PRODUCT_NAME Resource)
  set(RESOURCE_UPGRADE_CODE C3960367-32FD-4BCE-8AB6-61F606ADC2EE)
  set(program_component D542EB3B-1393-4C58-83EB-7866BF625F9A)
  set(shortcut_component FE8FA007-F704-4D85-8042-C794D4342ED0)
  set(folder_component B0B42D9E-890B-44E3-81A1-27FE8AAB50D7)
else()
  set(arch x64)
  set(wixl_arch x64)
  set(RESOURCE_PRODUCT_NAME "Resource (64-bit)")
  set(RESOURCE_UPGRADE_CODE 7EF6E813-8C79-49A4-BD88-85B8AFFC669A)
  set(program_component F999B9E9-C1D9-4CD1-A293-9D88D7A8EE9F)
  set(shortcut_component 2209002A-8869-4E78-BF43-4C358F1DA9F9)
  set(folder_component B6C77732-0370-4006-9050-7F842A78A6FD)
endif()
set(stem "resource-${PROJECT_VERSION}-${arch}")
set(RESOURCE_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${stem}.zip")
set(RESOURCE_WINDOWS_MSI "${CMAKE_BINARY_DIR}/${stem}.msi")
set(wxs "${PROJECT_SOURCE_DIR}/resources/resource.wxs")
set(icon "${PROJECT_SOURCE_DIR}/resources/leopard.ico")
set(licence "${PROJECT_SOURCE_DIR}/LICENSE")
set(news "${PROJECT_SOURCE_DIR}/NEWS.md")

# The zip's files flat, stamped with the source's time.
set(zip_dir "${CMAKE_BINARY_DIR}/package-windows/zip")
add_custom_command(
  OUTPUT "${RESOURCE_WINDOWS_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${zip_dir}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${zip_dir}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:resource>" "${licence}" "${news}" "${zip_dir}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${RESOURCE_WINDOWS_ZIP}"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${zip_dir}" "${CMAKE_COMMAND}" -E tar cf "${RESOURCE_WINDOWS_ZIP}" --format=zip
    resource.exe LICENSE NEWS.md
  DEPENDS resource "${licence}" "${news}"
  COMMENT "Zipping ${stem}.zip"
  VERBATIM)

# wixl takes only relative file names: it runs in a folder of the files.
set(msi_dir "${CMAKE_BINARY_DIR}/package-windows/msi")
find_program(WIXL_PROGRAM wixl)
add_custom_command(
  OUTPUT "${RESOURCE_WINDOWS_MSI}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${msi_dir}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${msi_dir}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:resource>" "${licence}" "${news}" "${icon}" "${msi_dir}"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${msi_dir}" "$<IF:$<BOOL:${WIXL_PROGRAM}>,${WIXL_PROGRAM},wixl>" -a ${wixl_arch}
    -D "Name=${RESOURCE_PRODUCT_NAME}" -D "Version=${PROJECT_VERSION}" -D "Publisher=${RESOURCE_PUBLISHER}" -D "UpgradeCode=${RESOURCE_UPGRADE_CODE}"
    -D "ProgramComponent=${program_component}" -D "ShortcutComponent=${shortcut_component}"
    -D "FolderComponent=${folder_component}"
    -D Program=resource.exe -D Licence=LICENSE -D News=NEWS.md -D Icon=leopard.ico
    -o "${RESOURCE_WINDOWS_MSI}" "${wxs}"
  DEPENDS resource "${wxs}" "${icon}" "${licence}" "${news}"
  COMMENT "Making the installer ${stem}.msi with wixl"
  VERBATIM)
add_custom_target(package_windows DEPENDS "${RESOURCE_WINDOWS_ZIP}" "${RESOURCE_WINDOWS_MSI}")
