# What the Debian package installs and how CPack builds it ("make package"
# configures a build folder of its own with ZYPHONE_PACKAGE=ON and the
# prefix /usr). Included from the top-level list when the Qt programs are
# built.
include(GNUInstallDirs)
set(ZY_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZY_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ZY_PACKAGING_OUT})

# The programs (zyphone's own rule is next to its target).
install(TARGETS zyphone-cli pbxsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The simulator's scenarios.
install(FILES ${CMAKE_SOURCE_DIR}/tools/pbxsim/scenarios/demo.json
  ${CMAKE_SOURCE_DIR}/tools/pbxsim/scenarios/demo-tariff.csv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zyphone/scenarios)

# The launcher and the handler of zizovu: links; the icon is the one the
# program shows on its windows.
install(FILES ${ZYPHONE_RESOURCE_DIR}/zyphone.desktop ${ZYPHONE_RESOURCE_DIR}/zyphone-zizovu.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZYPHONE_RESOURCE_DIR}/icons/zyphone.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${ZY_PACKAGING_DIR}/zyphone.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME com.corvane.zyphone.metainfo.xml)

# Manual pages: zyphone-cli's and pbxsim's quote the programs' own --help.
set(zy_man_pages "")
foreach(page zyphone zyphone-cli pbxsim)
  set(program "")
  if(NOT page STREQUAL "zyphone")
    set(program $<TARGET_FILE:${page}>)
  endif()
  set(out ${ZY_PACKAGING_OUT}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZY_PACKAGING_OUT}/man
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${ZY_PACKAGING_DIR}/man/${page}.1 -DOUTPUT=${out}
      -DVERSION=${PROJECT_VERSION} "-DPROGRAM=${program}" -P ${ZY_PACKAGING_DIR}/ManPage.cmake
    DEPENDS ${ZY_PACKAGING_DIR}/man/${page}.1 ${ZY_PACKAGING_DIR}/ManPage.cmake ${page}
    COMMENT "Manual page ${page}(1)"
    VERBATIM)
  list(APPEND zy_man_pages ${out})
endforeach()

# The Debian changelog, compressed as the package wants it.
set(zy_changelog ${ZY_PACKAGING_OUT}/changelog.Debian.gz)
add_custom_command(OUTPUT ${zy_changelog}
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${ZY_PACKAGING_DIR}/changelog ${zy_changelog}
  DEPENDS ${ZY_PACKAGING_DIR}/changelog
  VERBATIM)
# Made with everything else only in the package's build.
if(ZYPHONE_PACKAGE)
  set(zy_docs_all ALL)
endif()
add_custom_target(zy_package_docs ${zy_docs_all} DEPENDS ${zy_man_pages} ${zy_changelog})

# Other builds install them only once zy_package_docs has made them.
install(FILES ${zy_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
install(FILES ${zy_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zyphone OPTIONAL)
install(FILES ${ZY_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zyphone)
install(FILES ${ZY_PACKAGING_DIR}/Dalmo.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zyphone/examples)

# The package. Its dependencies are those of the programs' libraries
# (dpkg-shlibdeps); it has no maintainer scripts: the desktop's triggers
# refresh the icon, menu and scheme caches.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zyphone)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane Applications")
set(CPACK_PACKAGE_CONTACT "Corvane Applications <zyphone@corvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telephone for hotel front desks and switchboard operators")
# The summary is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zyphone makes this computer an extension of the PBX: it logs into the PBX
over the network, shows the PBX's display and lamps, and carries the
call's audio through the computer's headset. It offers the panels of an
operator station or a hotel front desk: calls, missed calls, charges,
directories, rooms with check-in and wake-up alarms, programmable keys,
the call queue and messages.

The package also holds zyphone-cli, the phone's command-line client, and
pbxsim, a PBX simulator with demonstration scenarios.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
