# Runs the release signing tool as a maker would: make a key file, sign a release with it, and
# refuse to overwrite an existing key file or to use one that others may read. Called by ctest
# with -DTOOL=<tool> -DWORK_DIR=<dir> -DTEST_SEED=<the tests' throw-away seed> and
# -DDEFAULT_TAG=<ON when the tool was built with the default message tag>.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(keyFile ${WORK_DIR}/release.key)

execute_process(COMMAND ${TOOL} --generate-key ${keyFile} RESULT_VARIABLE rc OUTPUT_VARIABLE publicKey)
if(NOT rc EQUAL 0 OR NOT publicKey MATCHES "^[0-9a-f]+\n$")
    message(FATAL_ERROR "--generate-key failed: ${rc} ${publicKey}")
endif()
string(LENGTH "${publicKey}" length)
if(NOT length EQUAL 65)
    message(FATAL_ERROR "the public key is not 64 hex digits: ${publicKey}")
endif()

execute_process(COMMAND ${TOOL} --generate-key ${keyFile} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "--generate-key overwrote an existing key file")
endif()

execute_process(COMMAND ${TOOL} --key-file ${keyFile} 1.3.0 https://example.invalid/r
                RESULT_VARIABLE rc OUTPUT_VARIABLE answer)
if(NOT rc EQUAL 0 OR NOT answer MATCHES
   "^{\"latest\": \"1.3.0\", \"url\": \"https://example.invalid/r\", \"sig\": \"[0-9a-f]+\"}\n$")
    message(FATAL_ERROR "signing failed: ${rc} ${answer}")
endif()

# A key file that its group or other users may reach is refused, with the reason.
foreach(permissions GROUP_READ WORLD_READ GROUP_WRITE WORLD_EXECUTE)
    file(CHMOD ${keyFile} PERMISSIONS OWNER_READ OWNER_WRITE ${permissions})
    execute_process(COMMAND ${TOOL} --key-file ${keyFile} 1.3.0 https://example.invalid/r
                    RESULT_VARIABLE rc OUTPUT_VARIABLE refusedAnswer ERROR_VARIABLE reason)
    if(rc EQUAL 0 OR NOT refusedAnswer STREQUAL "" OR NOT reason MATCHES "refusing .*: its mode 06[0-7][0-7] .*chmod 600")
        message(FATAL_ERROR "a key file with ${permissions} was not refused: ${rc} ${refusedAnswer} ${reason}")
    endif()
endforeach()
file(CHMOD ${keyFile} PERMISSIONS OWNER_READ OWNER_WRITE)

# The help says where a key given on the command line shows.
execute_process(COMMAND ${TOOL} RESULT_VARIABLE rc ERROR_VARIABLE help)
string(REPLACE "\n" " " help "${help}")
if(rc EQUAL 0 OR NOT help MATCHES "--key HEX .* process list")
    message(FATAL_ERROR "the help does not warn that --key shows in the process list: ${help}")
endif()

file(READ ${keyFile} seed)
string(STRIP "${seed}" seed)
execute_process(COMMAND ${TOOL} --key ${seed} 1.3.0 https://example.invalid/r OUTPUT_VARIABLE sameAnswer)
if(NOT sameAnswer STREQUAL answer)
    message(FATAL_ERROR "--key and --key-file sign differently")
endif()

execute_process(COMMAND ${TOOL} --key abcd 1.3.0 https://example.invalid/r RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "a short key was accepted")
endif()
# The answer for a fixed key and record, written out (signed over "orvel.update.v01|1.3.0|<url>").
if(DEFAULT_TAG)
    execute_process(COMMAND ${TOOL} --key ${TEST_SEED} 1.3.0 https://example.invalid/orvel/1.3.0
                    RESULT_VARIABLE rc OUTPUT_VARIABLE knownAnswer)
    set(expected "{\"latest\": \"1.3.0\", \"url\": \"https://example.invalid/orvel/1.3.0\", \"sig\": \"")
    string(APPEND expected "0616fa4be92e4cd94ab05e94f2979407cf4340f0b8eb540f68330675f365b259"
                           "7816899bd76753a95688acc814b37569b1bb5d69ca916c994119f0185c021b01\"}\n")
    if(NOT rc EQUAL 0 OR NOT knownAnswer STREQUAL expected)
        message(FATAL_ERROR "the answer for the fixed key and record differs: ${rc} ${knownAnswer}")
    endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
