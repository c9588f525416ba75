# Fails when a file of the desktop outside app/ includes a header of app/ (the window sits on top
# of the rest), or names a desktop header by a spelling other than its path under src/.
# Usage: cmake -DDESKTOP=<dir holding src/> -P layering.cmake
set(faults "")
file(GLOB_RECURSE files ${DESKTOP}/src/*.cpp ${DESKTOP}/src/*.hpp)
foreach(file IN LISTS files)
  file(RELATIVE_PATH name ${DESKTOP}/src ${file})
  file(STRINGS ${file} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "^app/" AND NOT name MATCHES "^app/")
      list(APPEND faults "${name}: includes ${header} of the window's app/")
    elseif(header MATCHES "(^|/)\\.\\.?/" OR (NOT header MATCHES "^(qo|act)/" AND NOT EXISTS ${DESKTOP}/src/${header}))
      list(APPEND faults "${name}: \"${header}\" is no path under src/")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  # Printed as it stands: an error message would be wrapped where the paths' lengths decide.
  message(NOTICE "${text}")
  message(FATAL_ERROR "the desktop's includes cross its folders")
endif()
