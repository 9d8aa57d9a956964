# Unity builds: a library's or a test binary's sources are compiled in batches, each batch one
# compiler run over several .cpp files included one after the other, so the heavy headers they
# share (the platform layer, the standard library, GoogleTest, GTK) are read once per batch
# instead of once per file. Each file keeps the behaviour it has on its own; a file whose names
# would clash with another's in a batch (two static functions or anonymous-namespace classes of
# the same name, a file-level using-declaration, a macro) is listed below and compiled alone.
# Files with definitions of their own (the test files that are told the source tree's path,
# cmake/ProjectTargets.cmake) are batched with the files that have the same ones, in batches
# <group>_batch_<n>.cpp compiled with those definitions, and never with the other files.
#
#   drawmere_unity(<target> [<files per batch>])   called by drawmere_library and drawmere_tests
#
# The batch files (build/<preset>/<folder>/<target>_unity/batch_<n>.cpp) include their sources by
# paths from the repository root, not by absolute ones as CMake's own unity builds do: a batch
# then reads the same in every clone of the tree, and the compiler cache serves it to all of
# them (cmake/CompilerCache.cmake).
#
# DRAWMERE_UNITY=OFF compiles every file on its own (the check that each file includes what it
# uses); DRAWMERE_UNITY_BATCH sets the number of files per batch of a library,
# DRAWMERE_UNITY_TEST_BATCH of a test binary. A test binary's files are compiled without
# optimisation (cmake/ProjectTargets.cmake), where reading the headers is most of a file's cost:
# a batch of 16 of them costs some 30% less than two of 8.

set(DRAWMERE_UNITY_BATCH 8 CACHE STRING "Source files per unity batch of a library")
set(DRAWMERE_UNITY_TEST_BATCH 16 CACHE STRING "Source files per unity batch of a test binary")

# Compiled alone, relative to the source root, because their names clash with a neighbour's.
set(DRAWMERE_UNITY_ALONE
    RudUvud/core/GridSizing.cpp
    RudUvud/support/DerOdoz.cpp
    RudUvud/support/tests/DragDropTest.cpp
    RudUvud/support/tests/MetafileTest.cpp
    RudUvud/support/tests/UniComboTest.cpp
    RudUvud/tests/CellStreamTest.cpp
    RudUvud/tests/RoundTripConservationTest.cpp
    RudUvud/xlsadapter/SettingRecords.cpp
    RudUvud/xlsadapter/XlsSheet.cpp
    RudUvud/xlsadapter/XlsWorkbook.cpp
    RudUvud/xlsadapter/XlsWorkbookGlobals.cpp
    RudUvud/xlsadapter/bridge/XlsGridBridgeImport.cpp
    RudUvud/xlsadapter/bridge/tests/GridBridgeTest.cpp
    RudUvud/xlsadapter/tests/CellValuesTest.cpp
    RudUvud/xlsadapter/tests/EscherShapesTest.cpp
    RudUvud/xlsadapter/tests/EscherTreeTest.cpp
    RudUvud/xlsadapter/tests/FormulaEditsCrossCheckTest.cpp
    RudUvud/xlsadapter/tests/NotesTest.cpp
    RudUvud/xlsadapter/tests/SheetOperationsTest.cpp
    RudUvud/xlsadapter/tests/SheetSettingsCrossCheckTest.cpp
    RudUvud/xlsadapter/tests/ShrinkingListsTest.cpp
    RudUvud/xlsadapter/tests/WorkbookGlobalsTest.cpp
    RudUvud/xlsadapter/tests/XlsFileTest.cpp
    app/SelectOptionForm.cpp
    engine286/Schema.cpp
    engine286/tests/DelayedCommitTests.cpp
    engine286/tests/DescriptorTests.cpp
    engine286/tests/OpenTests.cpp
    engine286/tests/PowerLossTests.cpp
    engine286/tests/RecordTests.cpp
    platform/backend/gtk/GtkDialogs.cpp
    platform/backend/gtk/GtkDragDrop.cpp
    platform/rtl/tests/RegistryTest.cpp
    platform/rtl/tests/StreamsTest.cpp
    platform/rtl/tests/StringListsTest.cpp
    platform/servers/WordServer.cpp
    platform/servers/XmlDomServer.cpp
    platform/win/NonClient.cpp
    platform/win/RichEditControl.cpp
    platform/win/Window.cpp
    print/VuPageList.cpp
    print/VuTypes.cpp
)

function(drawmere_unity target)
    if(NOT DRAWMERE_UNITY)
        return()
    endif()
    set(size ${DRAWMERE_UNITY_BATCH})
    if(ARGC GREATER 1)
        set(size ${ARGV1})
    endif()
    get_target_property(sources ${target} SOURCES)
    # Files with definitions of their own are batched apart from the rest, with one another when
    # they have the same ones (a test binary's files told the source tree's path): the batches of
    # the other files then stay free of them and read the same in every clone.
    set(plain)
    set(groups)
    foreach(src ${sources})
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
        if(rel MATCHES "^\\.\\./" OR rel IN_LIST DRAWMERE_UNITY_ALONE)
            continue()
        endif()
        get_source_file_property(defines "${src}" COMPILE_DEFINITIONS)
        if(NOT defines)
            list(APPEND plain "${src}")
            continue()
        endif()
        set(found "")
        foreach(group ${groups})
            if("${${group}_defines}" STREQUAL "${defines}")
                set(found ${group})
            endif()
        endforeach()
        if(NOT found)
            list(LENGTH groups index)
            set(found defined_${index})
            list(APPEND groups ${found})
            set(${found}_defines "${defines}")
            set(${found}_sources)
        endif()
        list(APPEND ${found}_sources "${src}")
    endforeach()
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
    drawmere_unity_batches(${target} "${dir}/batch" ${size} "" "${plain}")
    foreach(group ${groups})
        drawmere_unity_batches(${target} "${dir}/${group}_batch" ${size} "${${group}_defines}"
                               "${${group}_sources}")
    endforeach()
endfunction()

# Compiles <sources> of <target> in batches of <size>, written to <prefix>_<n>.cpp and compiled
# with <defines>; a lone file is left to compile on its own.
function(drawmere_unity_batches target prefix size defines sources)
    list(LENGTH sources count)
    if(count LESS 2)
        return()
    endif()
    set(generated)
    set(batch 0)
    set(content "")
    set(in_batch 0)
    foreach(src ${sources})
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
        string(APPEND content "#include \"${rel}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
        if(in_batch EQUAL size)
            drawmere_unity_write("${prefix}_${batch}.cpp" "${content}")
            list(APPEND generated "${prefix}_${batch}.cpp")
            math(EXPR batch "${batch} + 1")
            set(content "")
            set(in_batch 0)
        endif()
    endforeach()
    if(in_batch GREATER 0)
        drawmere_unity_write("${prefix}_${batch}.cpp" "${content}")
        list(APPEND generated "${prefix}_${batch}.cpp")
    endif()
    if(defines)
        set_source_files_properties(${generated} PROPERTIES COMPILE_DEFINITIONS "${defines}")
    endif()
    # The batched files stay listed (for editors and dependency scans) but are not compiled alone.
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${generated})
endfunction()

# Writes a batch file only when its text changes, so that a new configure rebuilds nothing.
function(drawmere_unity_write path content)
    set(text "// Made by cmake/Unity.cmake: a batch of sources compiled as one.\n${content}")
    if(EXISTS "${path}")
        file(READ "${path}" old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${text}")
endfunction()
