# The programs are built hardened as Debian builds its packages: position-independent
# executables, a read-only relocation table bound at start (relro, bindnow), fortified libc
# calls and stack protection. On by default; the sanitizer and fuzzer builds leave it out, as
# their own instrumentation checks the same and more. Fortification needs an optimised build, so
# a Debug build goes without it.
option(WL_HARDEN "Build hardened executables (PIE, relro, bindnow, fortify, stack protector)" ON)
if(WL_HARDEN AND NOT WL_SANITIZE AND NOT WL_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
