# The environment the tests run in (sourced by test.sh, fuzz.sh and .ci/run): sanitizer
# options, the null audio driver and headless software GL.
# Leak checking is on by default; a test program may turn it off in its own default options.
# A 64 MB quarantine of freed memory (a quarter of the default) still holds every block a
# test frees for many frames; with the default, the whole client spent about a fifth of its
# time faulting in fresh pages because freed ones were not reused.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}"
export LIBGL_ALWAYS_SOFTWARE=1
# llvmpipe draws on the calling thread: the tests' frames are small, and each of its worker
# threads costs a process about a second under the thread sanitizer (the GL tests ran 1.3 s
# each instead of 0.25 s). The tests' own threads are unchanged.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
