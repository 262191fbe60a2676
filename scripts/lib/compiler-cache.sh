# Sourced by the build scripts from the checkout's root. The compiler cache (CMake uses ccache
# when it is installed) then keys compilations on paths relative to the checkout, so a fresh
# clone in another directory reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
