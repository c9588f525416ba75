# Runs `kavori --selftest` over the embedded data and checks the report line by line: every
# capability the field's sources list is solved, every formula typesets, the verdict is PASS and
# the exit status 0. A verbose run names the model it starts on standard error.
execute_process(COMMAND ${KAVORI} --selftest OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "kavori --selftest: status ${rc}, stderr [${err}]\n${out}")
endif()

set(n ${CAPS})
set(num "[0-9]+")
set(pct "[0-9]+\\.[0-9]")
set(expected_lines
    "KAVORI Actuarial Science and Insurance 1\\.2\\.0 self-test: 1 models"
    "model                       caps  solved  figures  explain        ms"
    "actuarial_science +${n} +${n} +${num} +0 +${num}"
    "ASK example_questions=${n} read_as_own_capability=${num} \\(${pct}%\\) own_in_top6=${num} \\(${pct}%\\)"
    "MATH formulas=${n} typeset=${n} \\(100\\.00%\\) shown_as_text=0 conditions=${num} conditions_with_typeset_math=${num} failed=0"
    "SUMMARY models=1 capabilities=${n} solved=${n} not_answered=0 crashed=0 figures=${num} \\(capabilities with figures ${num}\\) figures_not_drawn=0 explained=0 slowest=${num}ms \\(actuarial_science/act_[a-z_]+\\) total=${pct}s threads=[1-8] => PASS")
string(REGEX REPLACE "\n$" "" body "${out}")
string(REPLACE "\n" ";" lines "${body}")
list(LENGTH lines got)
list(LENGTH expected_lines want)
if(NOT got EQUAL want OR NOT out MATCHES "\n$")
  message(FATAL_ERROR "kavori --selftest: ${got} lines, want ${want}:\n${out}")
endif()
foreach(i RANGE 0 5)
  list(GET lines ${i} line)
  list(GET expected_lines ${i} pattern)
  if(NOT line MATCHES "^${pattern}$")
    message(FATAL_ERROR "kavori --selftest, line ${i}:\n got: [${line}]\nwant: [${pattern}]")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env KAVORI_SELFTEST_VERBOSE= ${KAVORI} --selftest
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "start actuarial_science\n" OR NOT out MATCHES "=> PASS\n$")
  message(FATAL_ERROR "kavori --selftest, verbose: status ${rc}, stderr [${err}]\n${out}")
endif()
