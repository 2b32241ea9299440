# Installation as a Linux desktop program: the executables, a desktop entry
# that opens files with the IDE, its icon and a MIME type for .psm/.asm, and
# a Debian package built from the tree by "cpack -G DEB".
include(GNUInstallDirs)

# ipwizard installs itself (with its templates) in its own folder.
foreach(program TarvikIDE tarvik-asm tarvik-sim tarvik-lsp)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET TarvikIDE)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvik-ide.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/shell/qt/glyphs/tarvik-ide.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvik-ide-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tarvik-ide.xml)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # The package's copyright and changelog, where Debian's tools look.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
  add_custom_target(tarvik_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # An install of one's own (--prefix ~/.local) registers the MIME type at
  # once; a package does it in its postinst instead (DESTDIR is set then).
  install(CODE [[
    find_program(TARVIK_UPDATE_MIME update-mime-database)
    if(TARVIK_UPDATE_MIME AND "$ENV{DESTDIR}" STREQUAL "")
      execute_process(COMMAND ${TARVIK_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
  ]])
endif()

# The editor set-ups of the language server: the VS Code extension folder.
if(TARGET tarvik-lsp)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/editors)
endif()

set(CPACK_PACKAGE_NAME tarvik-ide)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane <support@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Development environment for the PicoBlaze 8-bit soft processors")
set(CPACK_PACKAGE_DESCRIPTION
    "An editor, assembler and simulator for the PicoBlaze family of 8-bit soft\n\
processors, with memory-image, VHDL, Verilog and SVF writers. The package\n\
holds the IDE (TarvikIDE), the command-line assembler (tarvik-asm) and\n\
simulator (tarvik-sim), a language server (tarvik-lsp) and ipwizard, which\n\
writes a VHDL project for a Picoblaze 3 system.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.orvane.example/")
# The libraries the programs link, found by dpkg-shlibdeps when it is there.
find_program(TARVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6printsupport6, libqt6svg6, libqscintilla2-qt6-15, libstdc++6")
endif()
# The desktop picks up the new entry, icon and MIME type.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
