# Runs the kavori binary with the informational options and compares its output exactly.
function(expect_output args expected)
  execute_process(COMMAND ${KAVORI} ${args} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kavori ${args}: exit status ${rc}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "kavori ${args}:\n got: [${out}]\nwant: [${expected}]")
  endif()
endfunction()

set(version "KAVORI Actuarial Science and Insurance 1.2.0 (model actuarial_science)\n")
set(usage "usage: kavori-actuarial-science [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version\n")
expect_output("--version" "${version}")
expect_output("-V" "${version}")
expect_output("--selftest;--version" "${version}")
expect_output("--help" "${usage}")
expect_output("--help;--selftest" "${usage}")
expect_output("-h" "${usage}")

# Without any display the window cannot open: one line on standard error and status 1.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR
                        --unset=SDL_VIDEODRIVER ${KAVORI} --theme dark
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^KAVORI could not open its window: [^\n]+\n$")
  message(FATAL_ERROR "kavori without a display: status ${rc}, stdout [${out}], stderr [${err}]")
endif()
