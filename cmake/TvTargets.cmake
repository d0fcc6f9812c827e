# Libraries of the system: one static library per folder, each publishing only
# its own headers. Every library gets an include root of its own in the build
# tree holding links to its headers under their usual names ("core/X.h"); a
# library sees the roots of what it links and nothing else, so a lower layer
# that includes a header of an upper one fails to compile.

set(TV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# Headers most units use, precompiled once for all libraries (tv_pch) and once
# for all test suites (tv_pch_tests, with GoogleTest): every unit compiles with
# the same flags, so one precompiled header serves them all.
set(TV_PCH_CORE <QString> <QByteArray> <QList> <QStringList> <QVariant>
    <algorithm> <cmath> <cstdint> <cstring> <functional> <memory> <string> <utility> <vector>)

# tv_add_pch(<target> headers...): an object library that only precompiles.
function(tv_add_pch target)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${target}.cpp CONTENT "// Generated: the precompiled headers' own unit.\n")
  add_library(${target} OBJECT ${CMAKE_BINARY_DIR}/${target}.cpp)
  target_link_libraries(${target} PRIVATE Qt6::Core ${TV_PCH_LIBS})
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()
# The window layers parse Qt's widget and painting headers in nearly every
# unit (a few seconds of each unit's compile): they get a second precompiled
# header with those as well (tv_pch_widgets).
set(TV_PCH_WIDGETS <QWidget> <QDialog> <QAction> <QIcon> <QPixmap> <QImage> <QPainter> <QMouseEvent>
    <QLabel> <QLineEdit> <QComboBox> <QPushButton> <QToolButton> <QCheckBox> <QGroupBox>
    <QHBoxLayout> <QVBoxLayout>)
# Folders whose libraries link Qt Widgets.
set(TV_WIDGET_FOLDERS app editing tools render render/window core/ui draft2d/ui)
if(TV_PCH)
  tv_add_pch(tv_pch ${TV_PCH_CORE})
  set(TV_PCH_LIBS Qt6::Widgets)
  tv_add_pch(tv_pch_widgets ${TV_PCH_CORE} ${TV_PCH_WIDGETS})
  unset(TV_PCH_LIBS)
endif()

function(tv_publish_headers target folder)
  set(root ${TV_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(h ${headers})
    get_filename_component(n ${h} NAME)
    file(CREATE_LINK ${h} ${root}/${folder}/${n} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# tv_add_library(<name> <folder> [PUBLIC deps...] [PRIVATE deps...])
function(tv_add_library name folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  tv_publish_headers(${name} ${folder})
  if(TV_PCH AND folder IN_LIST TV_WIDGET_FOLDERS)
    target_precompile_headers(${name} REUSE_FROM tv_pch_widgets)
  elseif(TV_PCH)
    target_precompile_headers(${name} REUSE_FROM tv_pch)
  endif()
endfunction()
