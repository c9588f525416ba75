# kavori_documents(<target> <option> <file> ...): assembles the named embedded documents
# (--package, --index, --catalogue) from the field's sources into the build tree at build
# time, and makes <target> depend on them.
set(KAVORI_DATA_DIR ${PROJECT_SOURCE_DIR}/actuarial-science/data)
file(GLOB KAVORI_DATA_SOURCES CONFIGURE_DEPENDS ${KAVORI_DATA_DIR}/*.json ${KAVORI_DATA_DIR}/caps/*.json)

function(kavori_documents target)
  set(args ${ARGN})
  set(outputs)
  set(options)
  while(args)
    list(POP_FRONT args opt file)
    list(APPEND outputs ${file})
    list(APPEND options ${opt} ${file})
  endwhile()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND kavori_assemble --data ${KAVORI_DATA_DIR} ${options}
    DEPENDS kavori_assemble ${KAVORI_DATA_SOURCES}
    COMMENT "Assembling the embedded documents of ${target}"
    VERBATIM)
  # Listed as sources so that this directory's build runs the command; the embedding's
  # OBJECT_DEPENDS then rebuilds the objects that carry them.
  target_sources(${target} PRIVATE ${outputs})
endfunction()
