# Generates databases of the program data into a work folder of this run and renames each file
# into place, so a database in the program-data folder is always whole, never missing while a
# build runs, and two builds at once do not write the same file.
#
#   cmake -DWHAT=template|catalogue -DPD=<program-data folder> -DWORK=<folder for work folders>
#         -DMKDB=<quarnel_mkdb> [-DMKSAMPLE=<quarnel_mksample> -DSEEDS=<seed folder>
#         -DSAMPLES=<name>,<name>...] -P GenerateDatabases.cmake
#
# template: the template database (nxTempPlateData). catalogue: the catalogue (nxDatabaseofDbData)
# listing the samples, and each sample database (Databases/<name>) from <seed folder>/<name>.seed.

string(RANDOM LENGTH 12 run)
set(work "${WORK}/generating-${run}")
file(REMOVE_RECURSE "${work}")

# Runs a tool; on failure removes the work folder and stops.
function(run_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "${ARGV0} failed (${status})")
  endif()
endfunction()

set(made)  # pairs of folder made in the work folder and folder below the program data
if(WHAT STREQUAL "template")
  run_tool("${MKDB}" project "${work}/nxTempPlateData")
  list(APPEND made nxTempPlateData nxTempPlateData)
elseif(WHAT STREQUAL "catalogue")
  string(REPLACE "," ";" samples "${SAMPLES}")
  run_tool("${MKDB}" catalogue "${work}/nxDatabaseofDbData")
  foreach(name IN LISTS samples)
    run_tool("${MKSAMPLE}" "${SEEDS}/${name}.seed" "${work}/${name}")
    list(APPEND made "${name}" "Databases/${name}")
  endforeach()
  run_tool("${MKSAMPLE}" --catalogue "${work}/nxDatabaseofDbData")
  # Last, so the catalogue never names a sample before it is in place.
  list(APPEND made nxDatabaseofDbData nxDatabaseofDbData)
else()
  message(FATAL_ERROR "WHAT must be template or catalogue")
endif()

# Each database is one file (no write-ahead log); renaming it over the old one replaces that
# at once. A journal or log left beside the old file by a killed run would be applied to the
# new one, so it goes first.
list(LENGTH made count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET made ${i} from)
  list(GET made ${j} to)
  file(MAKE_DIRECTORY "${PD}/${to}")
  foreach(end -journal -wal -shm)
    file(REMOVE "${PD}/${to}/Quarnel.sqlite${end}")
  endforeach()
  file(RENAME "${work}/${from}/Quarnel.sqlite" "${PD}/${to}/Quarnel.sqlite")
endforeach()
file(REMOVE_RECURSE "${work}")
