# Sourced by the build scripts from the checkout's root. The compiler cache (CMake uses ccache
# when it is installed) then keys compilations on paths relative to the checkout, so a fresh
# clone in another directory reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# Files are compiled with a precompiled header (cmake/precompiled_headers.cmake): the cache
# takes the header's content, not its time stamps, as what the compilation depends on.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
