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
# The help is the usage line, then every option with an example.
function(expect_help args)
  execute_process(COMMAND ${KAVORI} ${args} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  string(FIND "${out}" "${usage}" at)
  if(NOT rc EQUAL 0 OR NOT at EQUAL 0)
    message(FATAL_ERROR "kavori ${args}: status ${rc}, no usage line first:\n${out}")
  endif()
  foreach(line "\n  --open <model>/<capability>  " "e.g. --open actuarial_science/act_annuity_certain\n"
               "\n  --theme dark|light  " "e.g. --theme light\n" "\n  --ask \"question\"  "
               "e.g. --ask \"Accumulated value: P = 1000, i = 0.05, t = 10\"\n" "\n  --selftest  "
               "\n  -V, --version  " "\n  -h, --help  ")
    string(FIND "${out}" "${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "kavori ${args}: the help lacks [${line}]:\n${out}")
    endif()
  endforeach()
endfunction()
expect_help("--help")
expect_help("--help;--selftest")
expect_help("-h")

# Without any display the window cannot open: the failure in one line, then how to start it, on
# standard error, and status 1. What the command line asked and the window will not do comes
# first, one line each.
set(no_display "kavori: no display was found: start it in a desktop session (X11 or Wayland), or with DISPLAY or \
WAYLAND_DISPLAY set; --selftest runs headless, without a window.\n")
function(expect_notes args notes)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR
                          --unset=SDL_VIDEODRIVER ${KAVORI} ${args}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REGEX MATCHALL "KAVORI could not open its window: [^\n]+\n" failure "${err}")
  string(REGEX REPLACE "KAVORI could not open its window: [^\n]+\n" "" rest "${err}")
  list(LENGTH failure failures)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT failures EQUAL 1 OR NOT rest STREQUAL "${notes}${no_display}")
    message(FATAL_ERROR "kavori ${args} without a display: status ${rc}, stdout [${out}], stderr [${err}]")
  endif()
endfunction()
expect_notes("--theme;dark" "")
expect_notes("--open;actuarial_science/act_annuity_certain;--theme;light" "")
expect_notes("--open;actuarial_science" "")
expect_notes("--open;--ask;what colour is the sky" "") # --ask wins over --open
expect_notes("--theme;purple"
             "kavori: --theme \"purple\" is not understood (dark or light): the theme follows the desktop.\n")
expect_notes("--open;act_annuity_certain" "kavori: --open \"act_annuity_certain\" names no model (e.g. --open \
actuarial_science/act_annuity_certain): the Home page is shown.\n")
expect_notes("--open;actuarial_science/act_no_such_thing" "kavori: --open \"actuarial_science/act_no_such_thing\": \
the model actuarial_science has no capability \"act_no_such_thing\": the Home page is shown.\n")
expect_notes("--open;physics/energy" "kavori: --open \"physics/energy\" names no installed model (e.g. --open \
actuarial_science/act_annuity_certain): the Home page is shown.\n")
expect_notes("--theme;Dark;--open" "kavori: --open has no value (e.g. --open actuarial_science/act_annuity_certain): \
it is ignored.\nkavori: --theme \"Dark\" is not understood (dark or light): the theme follows the desktop.\n")
expect_notes("--them;light" "kavori: \"--them\" is not an option (see --help): it is ignored.\n\
kavori: \"light\" is not an option (see --help): it is ignored.\n")

# An argument that is no option is said on standard error whatever the other options do, before
# what they print.
set(frobnicate "kavori: \"--frobnicate\" is not an option (see --help): it is ignored.\n")
function(expect_reported args out_pattern)
  execute_process(COMMAND ${KAVORI} ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "${frobnicate}" OR NOT out MATCHES "${out_pattern}")
    message(FATAL_ERROR "kavori ${args}: status ${rc}, stdout [${out}], stderr [${err}]")
  endif()
endfunction()
expect_reported("--version;--frobnicate" "^KAVORI Actuarial Science and Insurance 1\\.2\\.0 \\(model actuarial_science\\)\n$")
expect_reported("--frobnicate;-V" "^KAVORI Actuarial Science and Insurance 1\\.2\\.0 \\(model actuarial_science\\)\n$")
expect_reported("--help;--frobnicate" "^usage: kavori-actuarial-science ")
expect_reported("--frobnicate;--selftest" "=> PASS\n$")

# A display that is named but does not answer: the failure, then what was tried and how to start
# the window or go without it. Wayland is tried only where its runtime directory is set.
set(nothing_here "")
foreach(n RANGE 900 999)
  if(NOT EXISTS "/tmp/.X11-unix/X${n}" AND NOT EXISTS "/tmp/.X${n}-lock")
    set(nothing_here ":${n}")
    break()
  endif()
endforeach()
set(runtime "${CMAKE_CURRENT_BINARY_DIR}/kavori-cli-runtime")
file(REMOVE_RECURSE "${runtime}")
file(MAKE_DIRECTORY "${runtime}")
set(start_it "start it in a desktop session (X11 or Wayland), or with DISPLAY or WAYLAND_DISPLAY")
set(headless "; --selftest runs headless, without a window.\n")
function(expect_failure environment hint)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_RUNTIME_DIR
                          --unset=SDL_VIDEODRIVER ${environment} ${KAVORI}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REGEX REPLACE "^KAVORI could not open its window: [^\n]+\n" "" rest "${err}")
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR rest STREQUAL err OR NOT rest STREQUAL hint)
    message(FATAL_ERROR "kavori with ${environment}: status ${rc}, stdout [${out}], stderr [${err}]\nwant [${hint}]")
  endif()
endfunction()
expect_failure("DISPLAY=${nothing_here}"
               "kavori: no display answered at DISPLAY \"${nothing_here}\": ${start_it} naming a running one${headless}")
expect_failure("XDG_RUNTIME_DIR=${runtime};WAYLAND_DISPLAY=kavori-no-socket" "kavori: no display answered at \
WAYLAND_DISPLAY \"kavori-no-socket\": ${start_it} naming a running one${headless}")
expect_failure("XDG_RUNTIME_DIR=${runtime};WAYLAND_DISPLAY=kavori-no-socket;DISPLAY=${nothing_here}" "kavori: no \
display answered at WAYLAND_DISPLAY \"kavori-no-socket\" or DISPLAY \"${nothing_here}\": ${start_it} naming a running \
one${headless}")
expect_failure("WAYLAND_DISPLAY=kavori-no-socket" "kavori: no display was found (WAYLAND_DISPLAY \"kavori-no-socket\" \
is set, but not XDG_RUNTIME_DIR, where its socket lies): ${start_it} set${headless}")
file(REMOVE_RECURSE "${runtime}")
