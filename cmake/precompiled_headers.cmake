# Precompiled headers: what most files of a target include and what takes most of their compile
# time (GoogleTest, Qt, JSON) is parsed once for the target. Arguments as target_precompile_headers.
function(kormerge_precompile_headers target)
  target_precompile_headers(${target} ${ARGN})
  # ccache caches a file built with a precompiled header only with these allowances; our sources
  # use no __DATE__ or __TIME__ (kormerge_warnings fails on them) that the cache could make stale.
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${launcher}")
  endif()
endfunction()
