# Warnings for the project's own sources only. The framework's headers are
# included as system headers there (GCC drops a -I that is also -isystem), so
# what is reported is the project's own; the framework itself trips GCC 12's
# -Wdangling-pointer and -Wdouble-promotion all over.
set(VELLOTAP_WARNING_FLAGS -isystem "${JUCE_MODULES_DIR}" -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wdouble-promotion -Wformat=2 -Wno-dangling-pointer)

# vellotap_warnings(<file>...) turns the project's warning flags on for those files.
function(vellotap_warnings)
    set_source_files_properties(${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS "${VELLOTAP_WARNING_FLAGS}")
endfunction()
