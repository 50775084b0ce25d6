# The Windows program built with the Qt of scripts/build-qt-mingw: every executable goes to
# bin/ of the build, and the DLLs it loads are copied there (Qt's, the MinGW-w64 C++ runtime's,
# the platform plugins under platforms/, the native style under styles/), so that the tests run
# under Wine as they are and the zip is made from that folder.
if(NOT (WIN32 AND VORNEL_QT_MINGW_PREFIX))
  return()
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(VORNEL_WINDOWS_BIN ${CMAKE_BINARY_DIR}/bin)

set(runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW-w64 runtime ${dll} was not found (${CMAKE_CXX_COMPILER})")
  endif()
  list(APPEND runtime_dlls ${path})
endforeach()

set(qt_dlls)
foreach(module Core Gui Widgets PrintSupport Test)
  list(APPEND qt_dlls ${VORNEL_QT_MINGW_PREFIX}/bin/Qt6${module}.dll)
endforeach()

file(COPY ${runtime_dlls} ${qt_dlls} DESTINATION ${VORNEL_WINDOWS_BIN})
file(COPY ${VORNEL_QT_MINGW_PREFIX}/plugins/platforms/qwindows.dll
  ${VORNEL_QT_MINGW_PREFIX}/plugins/platforms/qoffscreen.dll
  DESTINATION ${VORNEL_WINDOWS_BIN}/platforms)
if(EXISTS ${VORNEL_QT_MINGW_PREFIX}/plugins/styles/qwindowsvistastyle.dll)
  file(COPY ${VORNEL_QT_MINGW_PREFIX}/plugins/styles/qwindowsvistastyle.dll
    DESTINATION ${VORNEL_WINDOWS_BIN}/styles)
endif()

# The program's icon: this Qt has no SVG module, so the SVG is drawn here, on the build machine,
# with its own Qt (cmake/render-icon.cpp): a PNG picture for the window, an icon file for the
# executable.
set(VORNEL_WINDOWS_ICONS ${CMAKE_BINARY_DIR}/icons)
set(svg ${PROJECT_SOURCE_DIR}/packaging/vornel.svg)
if(NOT EXISTS ${VORNEL_WINDOWS_ICONS}/vornel.ico OR ${svg} IS_NEWER_THAN ${VORNEL_WINDOWS_ICONS}/vornel.ico
   OR ${PROJECT_SOURCE_DIR}/cmake/render-icon.cpp IS_NEWER_THAN ${VORNEL_WINDOWS_ICONS}/vornel.ico)
  file(MAKE_DIRECTORY ${VORNEL_WINDOWS_ICONS})
  find_program(VORNEL_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  execute_process(COMMAND pkg-config --cflags --libs Qt6Gui OUTPUT_VARIABLE qt_flags
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The build machine's Qt 6 (qt6-base-dev) is needed to draw the icon")
  endif()
  separate_arguments(qt_flags UNIX_COMMAND "${qt_flags}")
  execute_process(COMMAND ${VORNEL_HOST_CXX} -std=c++17 -fPIC ${PROJECT_SOURCE_DIR}/cmake/render-icon.cpp
      ${qt_flags} -o ${VORNEL_WINDOWS_ICONS}/render-icon RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        ${VORNEL_WINDOWS_ICONS}/render-icon ${svg} ${VORNEL_WINDOWS_ICONS}/vornel.png
        ${VORNEL_WINDOWS_ICONS}/vornel.ico RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The icon could not be drawn from ${svg} (libqt6svg6 draws SVG pictures)")
  endif()
endif()
file(WRITE ${VORNEL_WINDOWS_ICONS}/vornel.rc "IDI_ICON1 ICON \"${VORNEL_WINDOWS_ICONS}/vornel.ico\"\n")
enable_language(RC)
