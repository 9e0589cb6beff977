# host_tool(<tool> <command-var> <depends-var>)
#
# How a build step runs one of the build-time tools (compile_form, unpack_icon):
# <command-var> gets the command, <depends-var> what the step depends on so
# that it runs after the tool is built and again when the tool changes. In a
# native build that is the tool's target; in a cross build the host's build of
# it (tools/host_tools.cmake), named by its path, for a target name would run
# under the cross build's emulator, or be looked for on PATH without one.
function(host_tool tool command_var depends_var)
  if(CMAKE_CROSSCOMPILING)
    set(${command_var} "${RESOURCE_HOST_TOOLS_DIR}/${tool}" PARENT_SCOPE)
    set(${depends_var} host_tools "${RESOURCE_HOST_TOOLS_DIR}/${tool}" PARENT_SCOPE)
  else()
    set(${command_var} ${tool} PARENT_SCOPE)
    set(${depends_var} ${tool} PARENT_SCOPE)
  endif()
endfunction()
