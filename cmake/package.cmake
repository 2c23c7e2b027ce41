# The Debian package (./package.sh): the programs' own install rules put them
# in place; here the rest of what a Debian system expects of an installed
# program (man pages, AppStream metadata, copyright and changelog), and CPack's
# DEB generator, whose dependencies dpkg-shlibdeps computes from the programs.
include(GNUInstallDirs)
find_program(RAVELBOX_GZIP gzip REQUIRED)

# Man pages and the changelog carry the version and go in compressed, without
# a time stamp, as Debian's own tools install them.
set(RAVELBOX_VERSION ${PROJECT_VERSION})
set(package_files)
foreach(source IN ITEMS docs/man/ravelbox.1 docs/man/ravelbox-cli.1 docs/changelog.in)
  get_filename_component(name ${source} NAME)
  string(REPLACE ".in" "" name ${name})
  configure_file(${source} ${CMAKE_BINARY_DIR}/package/${name} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/${name}.gz
    COMMAND ${RAVELBOX_GZIP} -9nf ${name}
    DEPENDS ${CMAKE_BINARY_DIR}/package/${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package VERBATIM)
  list(APPEND package_files ${CMAKE_BINARY_DIR}/package/${name}.gz)
endforeach()
add_custom_target(ravelbox_package_files ALL DEPENDS ${package_files})
configure_file(resources/io.github.ravelbox.Ravelbox.metainfo.xml ${CMAKE_BINARY_DIR}/package/ @ONLY)

install(FILES ${CMAKE_BINARY_DIR}/package/ravelbox.1.gz ${CMAKE_BINARY_DIR}/package/ravelbox-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/io.github.ravelbox.Ravelbox.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ravelbox)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ravelbox RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelbox)
set(CPACK_PACKAGE_VENDOR "The Ravelbox developers")
set(CPACK_PACKAGE_CONTACT "The Ravelbox developers <ravelbox@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pack files into one resource file for VDS programs")
# The synopsis above; this is the extended description under it.
set(CPACK_PACKAGE_DESCRIPTION
    "Ravelbox packs an ordered list of files end to end into one resource file,
shows each file's offset and size, and writes into a Visual DialogScript
script a block with one variable per packed file, naming the resource file
and the offset where that file starts.

This package holds the desktop program (Qt) and ravelbox-cli, which
compiles, checks and lists the same projects from build scripts.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RAVELBOX_ABOUT_URL})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only the libraries the programs link; the desktop
# program also loads Qt plugins: its pictures are all SVGs, drawn by the SVG
# icon engine and image format, and its windows go through the X11 platform
# plugin. Depends names the package holding each, which CPack puts before
# what dpkg-shlibdeps finds.
if(RAVELBOX_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
  set(runtime_packages)
  foreach(plugin IN ITEMS QSvgIconPlugin QSvgPlugin QXcbIntegrationPlugin)
    # Qt's own way of defining a module's plugins, which Debian's Qt leaves out.
    include(${Qt6Gui_DIR}/Qt6${plugin}Config.cmake)
    get_target_property(file Qt6::${plugin} LOCATION)
    execute_process(COMMAND dpkg-query --search ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "No installed package holds ${file}, a plugin the desktop program loads")
    endif()
    # "libqt6svg6:amd64: /usr/lib/..."
    string(REGEX REPLACE "[:,].*" "" package "${owner}")
    list(APPEND runtime_packages "${package} (>= ${Qt6_VERSION})")
  endforeach()
  list(REMOVE_DUPLICATES runtime_packages)
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${runtime_packages})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
