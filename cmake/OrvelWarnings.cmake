# Warning flags for the project's own targets. Framework sources that JUCE adds to a
# target are not ours; targets that compile them use orvel_own_sources_warnings instead.
set(ORVEL_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2)

function(orvel_warnings target)
    target_compile_options(${target} PRIVATE ${ORVEL_WARNING_FLAGS})
    if(ORVEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# For targets that mix our sources with JUCE's module sources: the flags go on our files only.
function(orvel_own_sources_warnings)
    set(flags ${ORVEL_WARNING_FLAGS})
    if(ORVEL_WERROR)
        list(APPEND flags -Werror)
    endif()
    list(JOIN flags ";" joined)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${joined}")
endfunction()
