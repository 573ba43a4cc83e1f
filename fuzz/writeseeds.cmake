# Writes the seed corpora afresh, one folder per target under SEEDS: the
# tables cut_seeds.py cuts from the installed fonts, then what each program
# of WRITERS (separated by "|") writes from the program's own writers.
#   cmake -DSEEDS=<folder> "-DWRITERS=<program>|<program>..." -P writeseeds.cmake
file(REMOVE_RECURSE ${SEEDS})
execute_process(COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/cut_seeds.py ${SEEDS} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "|" ";" WRITERS "${WRITERS}")
foreach(writer IN LISTS WRITERS)
  execute_process(COMMAND ${writer} ${SEEDS} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
