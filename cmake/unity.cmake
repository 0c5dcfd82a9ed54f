# Unity build of the program's libraries: each folder's sources compiled in
# groups, a group one translation unit that includes its files by their path
# under Src/ (so that the unit's text, and the compiler cache's key, is the
# same in every checkout). The headers that most files share are parsed once
# a group instead of once a file. The tests are built file by file.
# QVK_UNITY=OFF builds the libraries file by file too, as the fuzz build
# (QVK_FUZZ) always does.
option(QVK_UNITY "Build the program's libraries in groups of files" ON)
set(QVK_UNITY_GROUP 8 CACHE STRING "Source files a group")
# Files that are compiled alone: each defines, in its own unnamed namespace or
# as a static, a name that another file of its folder defines too, or needs
# its includes in an order that a group can not keep.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity_alone.txt QVK_UNITY_ALONE REGEX "^[^#]")

# Replaces the list in out_var (absolute paths of folder's sources) by the
# group units and the files compiled alone.
function(qvk_unity_sources folder out_var)
  # The fuzz build links the readers' own instrumented objects beside the
  # libraries: a group holding one of them would define it twice.
  if(NOT QVK_UNITY OR QVK_FUZZ)
    return()
  endif()
  set(grouped "")
  set(alone "")
  foreach(src ${${out_var}})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/Src ${src})
    if(rel IN_LIST QVK_UNITY_ALONE)
      list(APPEND alone ${src})
    else()
      list(APPEND grouped ${rel})
    endif()
  endforeach()
  string(REPLACE "/" "_" name ${folder})
  set(units "")
  set(index 0)
  list(LENGTH grouped count)
  while(count GREATER 0)
    set(text "// Made by CMake: a group of the folder ${folder}.\n")
    set(taken 0)
    while(taken LESS QVK_UNITY_GROUP AND count GREATER 0)
      list(POP_FRONT grouped rel)
      string(APPEND text "#include \"${rel}\"\n")
      math(EXPR taken "${taken} + 1")
      math(EXPR count "${count} - 1")
    endwhile()
    set(unit ${CMAKE_BINARY_DIR}/unity/${name}_${index}.cpp)
    # Written only when it changes, so that a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
    list(APPEND units ${unit})
    math(EXPR index "${index} + 1")
  endwhile()
  # A type of a file's unnamed namespace is, seen from a group unit, one of
  # an included file's: GCC's warning for such a type in a header says
  # nothing about a group.
  if(units)
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${out_var} ${units} ${alone} PARENT_SCOPE)
endfunction()
