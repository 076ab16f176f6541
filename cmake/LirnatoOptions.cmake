# Compiler settings shared by every target of the project.

function(lirnato_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wnon-virtual-dtor -Wcast-qual
                                           -Wformat=2 -Wundef)
  if(LIRNATO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ThreadSanitizer cannot share a process with AddressSanitizer, so it is an option of its own.
option(LIRNATO_TSAN "Build with ThreadSanitizer" OFF)
if(LIRNATO_TSAN AND (LIRNATO_SANITIZE OR LIRNATO_FUZZ))
  message(FATAL_ERROR "LIRNATO_TSAN excludes LIRNATO_SANITIZE and LIRNATO_FUZZ (both use ASan)")
endif()

if(LIRNATO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LIRNATO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(LIRNATO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (use the fuzz preset)")
  endif()
  # Everything is instrumented for coverage; only the fuzz executables link the libFuzzer main.
  # Undefined behaviour ends the run as a crash does, so that it counts as a finding.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
