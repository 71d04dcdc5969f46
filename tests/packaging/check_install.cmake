# Installs the build into PREFIX (emptied first) and checks what a user of the package gets.
# Arguments: BUILD_DIR, PREFIX, VERSION.

function(fail what)
  message(FATAL_ERROR "install_tree: ${what}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}): ${out}${err}")
endif()

foreach(path IN ITEMS
    bin/tessaly bin/tessaly-start bin/tessaly-cli bin/tessaly-sim
    share/applications/tessaly.desktop
    share/icons/hicolor/scalable/apps/tessaly.svg
    share/tessaly/eModuleSave/default/start_logo.omp
    share/tessaly/eModuleSave/default/Font_type_1.vtf
    share/tessaly/eModuleSave/default/border_skin_1.osd)
  if(NOT EXISTS ${PREFIX}/${path})
    fail("${path} is not installed")
  endif()
endforeach()

# The desktop entry starts the launcher and names the installed icon.
file(READ ${PREFIX}/share/applications/tessaly.desktop entry)
foreach(line IN ITEMS "Type=Application" "Exec=tessaly-start" "Icon=tessaly" "Name=QX Tessaly")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    fail("the desktop entry lacks ${line}")
  endif()
endforeach()

# The installed programs run from the prefix.
foreach(program IN ITEMS tessaly-cli tessaly-sim)
  execute_process(COMMAND ${PREFIX}/bin/${program} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" MATCHES "usage: ${program}")
    fail("${program} --help: ${rc}: ${out}${err}")
  endif()
endforeach()

# The launcher prepares a working folder from the installed factory files and starts the
# program there; an existing file of the folder is kept.
set(work ${PREFIX}/work)
file(WRITE ${work}/eModuleSave/default/start_logo.omp "the operator's own")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TESSALY_WORKDIR=${work} ${PREFIX}/bin/tessaly-start --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^tessaly ${VERSION}\n$")
  fail("tessaly-start --version: ${rc}: ${out}${err}")
endif()
if(NOT EXISTS ${work}/eModuleSave/default/Font_type_1.vtf)
  fail("tessaly-start did not copy the factory files into ${work}")
endif()
file(READ ${work}/eModuleSave/default/start_logo.omp kept)
if(NOT kept STREQUAL "the operator's own")
  fail("tessaly-start replaced a file of the working folder")
endif()

file(REMOVE_RECURSE ${PREFIX})
