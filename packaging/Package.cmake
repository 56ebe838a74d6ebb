# The Debian package: the program under /usr, the shipped empty database and
# payslip layout that a first start copies into the user's own data folder,
# the manual, the menu entry, the icons and the AppStream description.
# Everything here belongs to the component "deb", which a plain
# `cmake --install` leaves out: that one lays out a self-contained program
# directory instead (see the top-level CMakeLists.txt).
include(GNUInstallDirs)
set(_share "${CMAKE_INSTALL_DATADIR}/qinghe")
set(_pkg "${CMAKE_CURRENT_LIST_DIR}")

install(TARGETS qinghe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/rep/gzbar.frf" DESTINATION "${_share}/rep" COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${CMAKE_SOURCE_DIR}/docs/manual/青禾工资管理系统说明书.html" DESTINATION "${_share}"
        COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/docs/manual/help" DESTINATION "${_share}" COMPONENT deb EXCLUDE_FROM_ALL)
install(CODE "
  set(_db \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_share}/data/zt000.mdb\")
  file(REMOVE \"\${_db}\")
  execute_process(COMMAND \"$<TARGET_FILE:qinghe-createdb>\" \"\${_db}\" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR \"could not create the shipped database: \${_rc}\")
  endif()
" COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${_pkg}/cn.qinghe.Qinghe.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${_pkg}/cn.qinghe.Qinghe.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${_pkg}/icons/qinghe.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        COMPONENT deb EXCLUDE_FROM_ALL)
foreach(_size 48 128 256)
  install(FILES "${_pkg}/icons/qinghe-${_size}.png" RENAME qinghe.png
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps" COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
install(FILES "${_pkg}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qinghe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "青禾工资管理系统 <qinghe@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "青禾工资管理系统: payroll for a small piece-rate workshop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reference data, piece-work records, salary items and formulas, a monthly\nsalary sheet with payslips, payment sheet and department summary, operators\nwith permissions, backup and restore. Each user's data lives in\n~/.local/share/qinghe and is never touched by an upgrade.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries come from dpkg-shlibdeps; the rest is what the program
# needs at run time without linking it: the 宋体 stand-in, Qt's own Chinese
# texts and Qt's SVG plugins, which draw the toolbar, the icon and the background.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, qt6-translations-l10n, libqt6svg6")
# 帮助主题 opens the manual through the desktop's opener
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Only the package's own layout goes in.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
include(CPack)
