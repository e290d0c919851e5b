# Runs an art tool into an empty folder and fails unless every picture it writes is, byte for
# byte, the committed picture of that name:
#   cmake -DTOOL=<program> -DOUT=<scratch folder> -DCOMMITTED=<folder> -P CommittedArt.cmake
foreach(var TOOL OUT COMMITTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CommittedArt.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${OUT} failed (${rc})")
endif()

file(GLOB written RELATIVE "${OUT}" "${OUT}/*.png")
list(LENGTH written count)
if(count EQUAL 0)
  message(FATAL_ERROR "${TOOL} wrote no pictures")
endif()
set(stale "")
foreach(name IN LISTS written)
  if(NOT EXISTS "${COMMITTED}/${name}")
    string(APPEND stale "\n  ${name} (not committed)")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${COMMITTED}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND stale "\n  ${name}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "pictures ${TOOL} draws other than ${COMMITTED} holds (its drawing, as written, is in ${OUT}):"
                      "${stale}\nRedraw them with `${TOOL} ${COMMITTED}` and look at each before committing.")
endif()
message(STATUS "${count} pictures as committed")
