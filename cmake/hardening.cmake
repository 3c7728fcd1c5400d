# Debian's hardening flags, as `dpkg-buildflags` gives them with hardening=+all, for the programs
# and the libraries they are made of (everything under src/): fortified C library calls
# (-D_FORTIFY_SOURCE=2, which needs optimisation), stack protection, format strings checked,
# relocations read-only and bound at start (full RELRO). Position-independent executables are
# the default of Debian's gcc and clang, as dpkg-buildflags assumes.
#
# On by default, for the optimised build types only (Release, RelWithDebInfo, MinSizeRel): a
# Debug build, such as the sanitizer build of scripts/fuzz, gets none of them. Fortify is left out
# under the sanitizers, whose own checks of those calls it would get in the way of. Tests, fuzz
# targets and benchmarks are not hardened: test code compiles unoptimised.
option(KORMERGE_HARDENING "Build the programs with Debian's hardening flags (optimised builds)" ON)

set(kormerge_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
set(kormerge_fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
if(KORMERGE_SANITIZE OR KORMERGE_FUZZ OR KORMERGE_TSAN)
  set(kormerge_fortify)
endif()
set(kormerge_hardening_compile_options
    ${kormerge_fortify} -fstack-protector-strong -Wformat -Werror=format-security)
set(kormerge_hardening_link_options LINKER:-z,relro LINKER:-z,now)
if(WIN32)
  # Windows programs have no RELRO; what stands for it there, address space layout randomisation
  # (dynamic base, high-entropy 64-bit addresses) and no execution of data (NX), is asked for
  # here (scripts/windows checks the built programs). The stack protector's runtime is linked in
  # with its flag.
  set(kormerge_hardening_link_options LINKER:--dynamicbase LINKER:--nxcompat
      LINKER:--high-entropy-va -fstack-protector-strong)
endif()

# Hardens every compiled target under `folder`, and its subfolders.
function(kormerge_harden folder)
  if(NOT KORMERGE_HARDENING)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE
        "$<${kormerge_optimised}:${kormerge_hardening_compile_options}>")
    endif()
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_link_options(${target} PRIVATE
        "$<${kormerge_optimised}:${kormerge_hardening_link_options}>")
    elseif(WIN32 AND type STREQUAL "STATIC_LIBRARY")
      # mingw's stack protector lives in a library of its own, which every program linking
      # these (the tests too) needs.
      target_link_options(${target} INTERFACE "$<${kormerge_optimised}:-fstack-protector-strong>")
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    kormerge_harden(${subfolder})
  endforeach()
endfunction()
