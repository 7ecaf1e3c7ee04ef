# The framework (Debian's JUCE 7.0.5) and the settings every target that compiles its modules
# shares. JUCE adds its module sources to each consuming target; those are compiled without
# warnings, and its headers are included as system headers, so the warning flags of
# orvel_warnings() judge only our own code.
find_package(JUCE CONFIG REQUIRED)

set(ORVEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
)

file(GLOB_RECURSE ORVEL_JUCE_MODULE_SOURCES CONFIGURE_DEPENDS
     ${JUCE_MODULES_DIR}/*.cpp ${JUCE_MODULES_DIR}/*.c)

# Call on every target that links framework modules (console apps, the plug-in and its
# format targets, test programs).
function(orvel_juce_target target)
    target_compile_definitions(${target} PRIVATE ${ORVEL_JUCE_DEFINITIONS})
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)
    set_source_files_properties(${ORVEL_JUCE_MODULE_SOURCES} TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS -w)
    orvel_warnings(${target})
endfunction()
