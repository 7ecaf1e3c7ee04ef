# Called by ctest (see CMakeLists.txt here). Installs into STAGE through DESTDIR, so nothing outside
# the build folder is touched, then compares the installed files with the built ones.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${log}")
endif()

set(library Contents/x86_64-linux/orvel.so)
set(installed
    "${STAGE}${VST3_DIR}/orvel.vst3/${library}" "${BUNDLE}/${library}"
    "${STAGE}${PREFIX}/${BIN_DIR}/orvel" "${STANDALONE}")
while(installed)
    list(POP_FRONT installed copy original)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${copy} ${original} RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${copy} is missing or differs from ${original}; installed:\n${log}")
    endif()
endwhile()

execute_process(COMMAND test -x "${STAGE}${PREFIX}/${BIN_DIR}/orvel" RESULT_VARIABLE notExecutable)
if(notExecutable)
    message(FATAL_ERROR "the installed application is not executable")
endif()
file(REMOVE_RECURSE ${STAGE})
