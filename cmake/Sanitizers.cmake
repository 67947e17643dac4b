# KZ9_SANITIZE: every target with AddressSanitizer and UndefinedBehaviorSanitizer. Undefined
# behaviour stops the program like a memory error does, so a finding fails the run that meets it.
# KZ9_FUZZ: the same sanitizers, and every library instrumented for libFuzzer's coverage; the fuzz
# targets themselves link libFuzzer (fuzz/CMakeLists.txt).
set(KZ9_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

if(KZ9_SANITIZE AND KZ9_FUZZ)
    message(FATAL_ERROR "KZ9_SANITIZE and KZ9_FUZZ go in build folders of their own")
endif()

if(KZ9_SANITIZE)
    # After the build type's own -O2 -g, so these win: -O1 keeps the reports' stacks faithful and the
    # build quick, line tables are all a report needs, and the whole suite must still fit in CI.
    add_compile_options(${KZ9_SANITIZER_FLAGS} -O1 -g1)
    add_link_options(${KZ9_SANITIZER_FLAGS})
endif()

if(KZ9_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KZ9_FUZZ needs clang: cmake -DCMAKE_CXX_COMPILER=clang++ ...")
    endif()
    add_compile_options(${KZ9_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
    add_link_options(${KZ9_SANITIZER_FLAGS})
endif()
