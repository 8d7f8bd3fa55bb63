# Run by cpack between staging the install tree and building the Debian package: strips the
# programs, compresses the manual pages and adds the files Debian's policy asks of every package
# (copyright, changelog.Debian.gz), as Debian's own packages carry them. The staged tree is
# CPACK_TEMPORARY_INSTALL_DIRECTORY, with the prefix CPACK_PACKAGING_INSTALL_PREFIX under it.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_VELMARET_SOURCE_DIR}")
set(doc "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
find_program(GZIP gzip REQUIRED)
if(NOT CPACK_VELMARET_BUILD_TYPE STREQUAL "Release")
  message(WARNING "Packaging a ${CPACK_VELMARET_BUILD_TYPE} build; scripts/package.sh makes the "
                  "Release build that the package is meant to hold")
endif()

# gzip -9n: best compression and no name or time stamp in the header, so that the same input
# gives the same package.
function(gzip_file path)
  execute_process(COMMAND ${GZIP} -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
endfunction()

# As Debian's own tools strip: all symbols, and the compiler's notes that nothing reads.
file(GLOB programs "${stage}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_VELMARET_STRIP} --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()

file(GLOB manual_pages "${stage}/share/man/man*/*.[1-9]")
foreach(page IN LISTS manual_pages)
  gzip_file("${page}")
endforeach()

# The one lintian finding that does not apply, said where lintian looks for it.
file(MAKE_DIRECTORY "${stage}/share/lintian/overrides")
file(COPY_FILE "${source}/packaging/lintian-overrides"
     "${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${source}/packaging/changelog" "${doc}/changelog.Debian")
gzip_file("${doc}/changelog.Debian")

# The copyright file in Debian's machine-readable form, with the licence text of LICENSE (the
# MIT licence, which Debian names Expat) below its copyright line.
file(STRINGS "${source}/LICENSE" license_lines)
set(holder "")
set(body "")
foreach(line IN LISTS license_lines)
  if(holder STREQUAL "")
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(holder "${CMAKE_MATCH_1}")
    endif()
  elseif(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "${source}/LICENSE has no copyright line")
endif()
string(REGEX REPLACE "^ \\.\n" "" body "${body}")
file(WRITE "${doc}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
     "Source: ${CPACK_DEBIAN_PACKAGE_HOMEPAGE}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     "${body}")
