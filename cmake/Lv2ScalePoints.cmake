# Makes the menu entries of the generated LV2 description agree with its
# ranges. The framework's writer gives each choice parameter a range in plain
# values (0 to 18 for a note) but writes its scale points as normalised values
# (0, 0.0556, ...), so a host that offers them as a menu would set the wrong
# choice. A scale point's value becomes the plain value of its choice: the
# range's minimum plus its position in the list.
#
# Run as a script: cmake -DTTL_FILES=<file>[;<file>...] -P Lv2ScalePoints.cmake
# Running it again on a file it has already mended changes nothing.

foreach(ttl IN LISTS TTL_FILES)
    if(NOT EXISTS "${ttl}")
        message(FATAL_ERROR "no LV2 description at ${ttl}")
    endif()

    file(READ "${ttl}" content)
    # Turtle ends statements with semicolons, which CMake would take for list
    # separators, and its square brackets would stop a list from splitting:
    # stand them in for the duration.
    string(REPLACE ";" "@SEMICOLON@" content "${content}")
    string(REPLACE "[" "@OPEN@" content "${content}")
    string(REPLACE "]" "@CLOSE@" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")

    set(output "")
    set(parameter "")
    set(minimum "")
    set(maximum "")
    set(points 0)

    foreach(line IN LISTS lines)
        if(line MATCHES "^plug:([A-Za-z0-9_]+)$")
            set(parameter "${CMAKE_MATCH_1}")
            set(minimum "")
            set(maximum "")
            set(points 0)
        elseif(line MATCHES "^\tlv2:minimum ([^ \t]+)")
            set(minimum "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^\tlv2:maximum ([^ \t]+)")
            set(maximum "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^\t\trdf:value [^ ]+ @SEMICOLON@$")
            if(NOT minimum MATCHES "^-?[0-9]+$")
                message(FATAL_ERROR "${ttl}: ${parameter} has menu entries but no whole-number minimum")
            endif()

            math(EXPR value "${minimum} + ${points}")
            set(line "\t\trdf:value ${value} @SEMICOLON@")
            math(EXPR points "${points} + 1")
        endif()

        # The statement about a parameter ends with " ."; by then every choice
        # in its range must have had exactly one entry.
        if(parameter AND points GREATER 0 AND line MATCHES " \\.$")
            math(EXPR expected "${maximum} - ${minimum} + 1")

            if(NOT points EQUAL expected)
                message(FATAL_ERROR "${ttl}: ${parameter} lists ${points} menu entries for ${expected} choices")
            endif()

            set(parameter "")
        endif()

        string(APPEND output "${line}\n")
    endforeach()

    string(REGEX REPLACE "\n$" "" output "${output}")
    string(REPLACE "@SEMICOLON@" ";" output "${output}")
    string(REPLACE "@OPEN@" "[" output "${output}")
    string(REPLACE "@CLOSE@" "]" output "${output}")
    file(WRITE "${ttl}" "${output}")
endforeach()
