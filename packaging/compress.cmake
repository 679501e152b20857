# Run by cpack after it has installed the packages' files into their staging
# folders: the manual pages and the changelogs compressed as Debian keeps them
# (gzip -9n: no name or time stamp, so the packages are reproducible).
file(GLOB_RECURSE files "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${files})
  if(file MATCHES "/usr/share/man/man[1-9]/[^/]+\\.[1-9]$" OR file MATCHES "/usr/share/doc/[^/]+/changelog\\.Debian$")
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
