# The layers of the code and what each may include, from the bottom up. Configure fails when a
# source includes a header of a folder it may not use, so that every arrow keeps pointing down:
# a header-only include upwards would otherwise slip past the linker.
set(kormerge_layers
  "platform:platform"
  "recording:platform,recording"
  "check:platform,recording,check"
  "merge:platform,recording,check,merge"
  "plan:platform,recording,check,merge,plan"
  "batch:platform,recording,check,merge,plan,repair,batch"
  "repair:platform,recording,check,merge,repair"
  "samples:platform,recording,check,samples"
  "cli:platform,recording,check,merge,plan,batch,repair,cli,version"
  "mainwindow:platform,recording,check,merge,plan,batch,repair,mainwindow,version"
  "app:platform,recording,check,merge,plan,mainwindow,app,version")

function(kormerge_check_layers source_root)
  foreach(layer IN LISTS kormerge_layers)
    string(REPLACE ":" ";" parts ${layer})
    list(GET parts 0 folder)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed ${allowed})
    file(GLOB sources CONFIGURE_DEPENDS ${source_root}/${folder}/*.h ${source_root}/${folder}/*.cc)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
      foreach(include IN LISTS includes)
        string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used ${include})
        if(NOT used IN_LIST allowed)
          list(JOIN allowed ", " allowed_text)
          message(FATAL_ERROR "${source} includes ${used}/, which ${folder}/ may not use: "
                              "it may use ${allowed_text} (cmake/layers.cmake)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
