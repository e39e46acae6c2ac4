cmake_minimum_required(VERSION 3.20)
# End to end on one machine: a two-component mem project (S 0.3 / 0.75,
# tc 1.0 / 2.2 ns, W 1.5 / 2.8 G, weights 0.7 / 0.3), its spectrum made by
# `korvel synth`, the project started from two equal guesses, ten runs of
# `korvel heo`, then `veltamaker --batch` on the run set with the real
# korvelBBW: the condensation must find both components and the weight
# correction their weights.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SRC}/truth.mtp DESTINATION ${WORK})
execute_process(COMMAND ${KORVEL} synth ${WORK}/truth.mtp RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "korvel synth failed (${rc})")
endif()
# The start: both components S 0.5, tc 2 ns, W 1 G, pa 1, half the weight.
file(READ ${WORK}/truth.mtp text)
string(REPLACE "1 2 mem 0.300 1.000 1.500 1.0000 1.000000 0.700" "1 2 mem 0.500 2.000 1.000 1.0000 1.000000 0.500" text "${text}")
string(REPLACE "2 2 mem 0.750 2.200 2.800 1.0500 1.000000 0.300" "2 2 mem 0.500 2.000 1.000 1.0000 1.000000 0.500" text "${text}")
file(WRITE ${WORK}/start.mtp "${text}")
file(REMOVE ${WORK}/truth.mtp)

execute_process(COMMAND ${KORVEL} heo ${WORK}/start.mtp --runs 10 --jobs 2 --seed 1 --json
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "korvel heo failed (${rc}): ${err}")
endif()
string(JSON start GET "${out}" heo experiments 0 start_fitness)
string(JSON best GET "${out}" heo experiments 0 fitness)
string(JSON runs GET "${out}" heo experiments 0 runs)
# chi^2 is about 1.09 at the truth.
if(NOT runs EQUAL 10 OR NOT start GREATER 10 OR best GREATER 1.2)
  message(FATAL_ERROR "runs ${runs}, chi2 ${start} -> ${best}")
endif()
foreach(n RANGE 1 10)
  string(LENGTH "00${n}" len)
  math(EXPR cut "${len} - 3")
  string(SUBSTRING "00${n}" ${cut} 3 number)
  if(NOT EXISTS ${WORK}/proj_POP/res${number}.pop)
    message(FATAL_ERROR "missing proj_POP/res${number}.pop")
  endif()
endforeach()

execute_process(COMMAND ${VELTAMAKER} --batch ${WORK}/proj_POP/res001.pop --ini ${WORK}/VeltaMaker.ini
                        --engine ${BBW} --json
                WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "veltamaker failed (${rc}): ${err}")
endif()
string(JSON count LENGTH "${out}" solutions)
string(JSON status GET "${out}" wc status)
if(NOT count EQUAL 2 OR NOT status STREQUAL "finished")
  message(FATAL_ERROR "expected two solutions and a finished weight correction: ${out}")
endif()
# Solutions come in ascending S: the 0.7 component (S 0.3, tc 1.0 ns)
# first. Each case: index, then lowest and highest accepted corrected
# weight (truth within 0.03), S (within 0.06) and tc (within 25 %).
foreach(case "0;0.67;0.73;0.24;0.36;0.75;1.25" "1;0.27;0.33;0.69;0.81;1.65;2.75")
  list(GET case 0 i)
  string(JSON w GET "${out}" solutions ${i} corrected_weight)
  string(JSON s GET "${out}" solutions ${i} mean 0)
  string(JSON t GET "${out}" solutions ${i} mean 1)
  set(k 1)
  foreach(value w s t)
    list(GET case ${k} lo)
    math(EXPR k "${k} + 1")
    list(GET case ${k} hi)
    math(EXPR k "${k} + 1")
    if(${value} LESS lo OR ${value} GREATER hi)
      message(FATAL_ERROR "solution ${i}: ${value} = ${${value}} is not in ${lo}..${hi}: ${out}")
    endif()
  endforeach()
endforeach()

# A further run continues the numbering; a missing experiment is refused.
execute_process(COMMAND ${KORVEL} heo ${WORK}/start.mtp --runs 1 --generations 2 --jobs 1
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/proj_POP/res011.pop)
  message(FATAL_ERROR "the next run did not write res011.pop (${rc}): ${err}")
endif()
execute_process(COMMAND ${KORVEL} heo ${WORK}/start.mtp --experiment 2 OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT err MATCHES "experiment 2 does not exist")
  message(FATAL_ERROR "experiment 2 was not refused (${rc}): ${err}")
endif()
