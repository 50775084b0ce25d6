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
