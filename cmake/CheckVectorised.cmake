# Checks an engine's CPU row units (ctest runs this once per effect):
#   cmake -DROWS=<cpu_rows.h> -DREPORTS=<a.vec|b.vec|...>
#         -DOBJECTS=<a.o|b.o|...> -DNM=<nm> -P CheckVectorised.cmake
# 1. In every instruction set's report the pixel loop (the line marked
#    ks-vector-loop in cpu_rows.h) vectorised for every path of the engine, and
#    never failed to.
# 2. Each unit defines one global symbol, its own entry: inline functions compiled
#    for a wider instruction set must never be shared with the rest of the bundle.
file(STRINGS "${ROWS}" rows_lines)
set(n 0)
set(marker "")
foreach(line IN LISTS rows_lines)
  math(EXPR n "${n} + 1")
  if(line MATCHES "ks-vector-loop")
    set(marker ${n})
  endif()
endforeach()
if(NOT marker)
  message(FATAL_ERROR "no ks-vector-loop marker in ${ROWS}")
endif()

string(REPLACE "|" ";" REPORTS "${REPORTS}")
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
set(failed "")
foreach(report IN LISTS REPORTS)
  if(NOT EXISTS "${report}")
    list(APPEND failed "${report}: no report")
    continue()
  endif()
  file(STRINGS "${report}" done REGEX "cpu_rows\\.h:${marker}:[0-9]+: optimized: loop vectorized")
  file(STRINGS "${report}" missed REGEX "cpu_rows\\.h:${marker}:[0-9]+: missed: couldn't vectorize loop")
  list(LENGTH done n_done)
  list(LENGTH missed n_missed)
  get_filename_component(name "${report}" NAME)
  message("${name}: ${n_done} vectorised, ${n_missed} not")
  if(n_done EQUAL 0 OR NOT n_missed EQUAL 0)
    list(APPEND failed "${name}: the pixel loop did not vectorise (see the report's 'missed' lines)")
  endif()
endforeach()

foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" -g --defined-only "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND failed "${object}: nm failed")
    continue()
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES " ks_cpu_rows_[a-z0-9]+$")
      list(APPEND failed "${object}: defines ${line}")
    endif()
  endforeach()
endforeach()

if(failed)
  string(REPLACE ";" "\n  " text "${failed}")
  message(FATAL_ERROR "CPU row units:\n  ${text}")
endif()
