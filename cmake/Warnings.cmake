# SPDX-License-Identifier: GPL-3.0-or-later
# zelvano_warnings: an interface target every project target links privately, so the
# strict flags apply to our own code and never leak into consumers or system headers.
add_library(zelvano_warnings INTERFACE)
target_compile_options(zelvano_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough)
if(ZELVANO_WERROR)
  target_compile_options(zelvano_warnings INTERFACE -Werror)
endif()
