# Sourced by scripts/test (QC_TEST_SANITIZE) and scripts/sanitize from the checkout's root: how a
# sanitizer build is configured and the settings its tests run with.
#
#   sanitizer_configure DIR address|thread [CMAKE_ARGS...]   configures DIR for that sanitizer,
#                                                            tests included

# -O1 with line tables: quicker to build than -O2, fast enough to run, readable reports.
# GCC 12 reports false "maybe uninitialized" warnings inside <regex> when sanitizers are on;
# they stay visible but do not fail the build. Every other warning is still an error.
sanitizer_configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DQC_SANITIZE="$2" \
    -DQC_WERROR=ON -DQC_BUILD_TESTS=ON -DQC_UNITY_BUILD="${QC_UNITY_BUILD:-OFF}" \
    -DCMAKE_CXX_FLAGS="-Wno-error=maybe-uninitialized" "${@:3}" >/dev/null
}

# A sanitizer report fails the process that made it; child processes started by the tests
# (the plug-in, the simulator) inherit the same settings.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Instrumented frames are several times larger: the deepest documents the JSON reader accepts
# take about 2 MiB of stack in a normal build and overflow the usual 8 MiB under
# AddressSanitizer. The tests and the programs they start get a larger stack.
ulimit -s 65536 2>/dev/null || ulimit -s unlimited 2>/dev/null || true
