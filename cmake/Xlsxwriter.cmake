# libxlsxwriter as the target kz9_xlsxwriter: Debian's package through pkg-config on Linux; on
# Windows the static library that scripts/windows cross-built into the prefix, with MinGW's static
# zlib, so that neither needs a DLL.
add_library(kz9_xlsxwriter INTERFACE)
if(WIN32)
    find_library(KZ9_XLSXWRITER_LIBRARY NAMES libxlsxwriter.a xlsxwriter REQUIRED)
    find_path(KZ9_XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
    find_library(KZ9_ZLIB_STATIC NAMES libz.a REQUIRED)
    target_include_directories(kz9_xlsxwriter INTERFACE ${KZ9_XLSXWRITER_INCLUDE_DIR})
    target_link_libraries(kz9_xlsxwriter INTERFACE ${KZ9_XLSXWRITER_LIBRARY} ${KZ9_ZLIB_STATIC})
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
    target_link_libraries(kz9_xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
endif()
