# VARNEL_FUZZ=ON builds the libFuzzer harnesses of tests/fuzz, with every
# library of ours instrumented for coverage and checked by AddressSanitizer
# and UBSan. libFuzzer comes with clang, so the option needs clang; it is
# meant for a build folder of its own:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVARNEL_FUZZ=ON -DVARNEL_GUI=OFF
# With another compiler, or a clang without its fuzzer runtime, the option
# turns itself off and says why.
option(VARNEL_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)

if(VARNEL_FUZZ)
  set(varnel_fuzz_off_reason "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    set(varnel_fuzz_off_reason
        "libFuzzer needs clang, but the compilers are ${CMAKE_C_COMPILER_ID} and ${CMAKE_CXX_COMPILER_ID}")
  else()
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
    check_cxx_source_compiles(
      "#include <cstddef>
       #include <cstdint>
       extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
      VARNEL_CLANG_HAS_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT VARNEL_CLANG_HAS_LIBFUZZER)
      set(varnel_fuzz_off_reason
          "clang cannot link -fsanitize=fuzzer,address,undefined (Debian: install libclang-rt-14-dev)")
    endif()
  endif()

  if(varnel_fuzz_off_reason)
    message(WARNING "VARNEL_FUZZ is off: ${varnel_fuzz_off_reason}.")
    # A plain variable hides the cached ON for this configure only, so the
    # request stands once the compiler is right.
    set(VARNEL_FUZZ OFF)
  else()
    message(STATUS "VARNEL_FUZZ: libFuzzer harnesses with AddressSanitizer and UBSan")
    # Libraries get coverage only; the harness programs link the fuzzer's main().
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
