# Gives `target` the file "prelude.inc": the first header of generated code, as a string literal. The records in it are
# read from the headers that the plug-ins compile, so the two cannot differ.
function(torvane_embed_prelude target)
  set(template ${PROJECT_SOURCE_DIR}/host/services/codegen/prelude.h.in)
  set(headers mechanism.h binding.h engine_exports.h)
  list(TRANSFORM headers PREPEND ${PROJECT_SOURCE_DIR}/common/records/)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template} ${headers})

  set(RECORD_HEADERS "")
  foreach(header IN LISTS headers)
    file(READ ${header} text)
    string(REGEX REPLACE "#(pragma once|include [^\n]*)\n+" "" text "${text}")
    string(APPEND RECORD_HEADERS "${text}\n")
  endforeach()

  file(READ ${template} prelude)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(CONFIGURE OUTPUT ${folder}/prelude.inc CONTENT "R\"prelude(${prelude})prelude\"\n" @ONLY)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
