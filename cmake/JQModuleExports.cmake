# jq_module_exports(TARGET SOURCE MACRO): links a run-time module with a
# version script that exports only the functions SOURCE marks with MACRO
# ("MACRO <type> Name(") and hides everything else the module holds: the
# runtime's C++ symbols, the standard library's template instances. The list
# is read from the source each time it changes, so it cannot drift from it.
function(jq_module_exports target source macro)
  file(READ ${source} text)
  string(REGEX MATCHALL "${macro}[^(;{}\"]*[ *&][A-Za-z_][A-Za-z_0-9]*\\(" marked "${text}")
  set(names "")
  foreach(m IN LISTS marked)
    string(REGEX MATCH "([A-Za-z_][A-Za-z_0-9]*)\\($" _ "${m}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names)
    message(FATAL_ERROR "jq_module_exports: no ${macro} function in ${source}")
  endif()
  list(JOIN names ";\n    " body)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${body};\n  local: *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
endfunction()
