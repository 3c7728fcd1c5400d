# The warnings our own code is held to. Every target links kormerge_warnings PRIVATE, so the
# flags reach our sources and never the code of whoever links one of our libraries.
# -Werror is off by default, so that a newer compiler with a new warning still builds the programs;
# scripts/bootstrap turns it on for every build the scripts make (scripts/test, scripts/fuzz, CI).
option(KORMERGE_WERROR "Treat compiler warnings as errors" OFF)

add_library(kormerge_warnings INTERFACE)
target_compile_options(kormerge_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  # __DATE__ and __TIME__ would make every build differ: the date is the release's (release.cmake).
  -Wdate-time
  $<$<BOOL:${KORMERGE_WERROR}>:-Werror>)

# Fails the configure step when a compiled target under `folder` does not link the warnings, so
# that a new target cannot quietly build without them.
function(kormerge_require_warnings folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # Qt's resource compiler makes an object library of generated code: not ours to hold.
    if(target MATCHES "_resources_[0-9]+$")
      continue()
    endif()
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT kormerge_warnings IN_LIST libraries)
        message(FATAL_ERROR "${target} does not link kormerge_warnings: add "
                            "target_link_libraries(${target} PRIVATE kormerge_warnings)")
      endif()
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    # Code built from elsewhere (GoogleTest's sources in the Windows build) is not ours to hold.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subfolder} ours)
    if(ours)
      kormerge_require_warnings(${subfolder})
    endif()
  endforeach()
endfunction()
