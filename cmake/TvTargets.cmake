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
set(TV_WIDGET_FOLDERS app editing tools render render/window core/ui draft2d/ui draft2d/editor draft2d/annotation/ui draft2d/commands/ui drawings/ui)
if(TV_PCH)
  tv_add_pch(tv_pch ${TV_PCH_CORE})
  set(TV_PCH_LIBS Qt6::Widgets)
  tv_add_pch(tv_pch_widgets ${TV_PCH_CORE} ${TV_PCH_WIDGETS})
  unset(TV_PCH_LIBS)
endif()

# Our own headers that at least half of a target's units include, directly or
# through other headers: parsing them is most of a unit's cost, so a target of
# many units precompiles them with the common headers above into a header of
# its own (tv_own_pch); a smaller one shares tv_pch. The list follows the
# code: it is worked out from the units' include lines at each configure.
set(TV_PCH_OWN_MIN_UNITS 6)

# The project headers a file includes by name, resolved beside the file, from
# the source root or from the given folders (memoised for the configure run).
function(tv_direct_includes file out)
  string(MAKE_C_IDENTIFIER "${file}" key)
  get_property(done GLOBAL PROPERTY TV_INC_${key} SET)
  if(done)
    get_property(found GLOBAL PROPERTY TV_INC_${key})
    set(${out} "${found}" PARENT_SCOPE)
    return()
  endif()
  get_filename_component(here ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  set(found)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    foreach(dir ${here} ${CMAKE_SOURCE_DIR} ${ARGN})
      if(EXISTS ${dir}/${name} AND NOT IS_DIRECTORY ${dir}/${name})
        get_filename_component(path ${dir}/${name} ABSOLUTE)
        list(APPEND found ${path})
        break()
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY TV_INC_${key} "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# tv_common_headers(<out> <units> [folders...]): the headers, as include
# names, that half of the units or more read.
function(tv_common_headers out units)
  set(counted)
  list(LENGTH units count)
  foreach(unit ${units})
    tv_direct_includes(${unit} pending ${ARGN})
    set(seen)
    while(pending)
      list(POP_FRONT pending header)
      if(header IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${header})
      tv_direct_includes(${header} more ${ARGN})
      list(APPEND pending ${more})
    endwhile()
    foreach(header ${seen})
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED n_${key})
        set(n_${key} 0)
        list(APPEND counted ${header})
      endif()
      math(EXPR n_${key} "${n_${key}} + 1")
    endforeach()
  endforeach()
  set(common)
  foreach(header ${counted})
    string(MAKE_C_IDENTIFIER "${header}" key)
    math(EXPR twice "${n_${key}} * 2")
    if(twice GREATER_EQUAL count)
      # The libraries' headers only: a suite's own helpers have names that
      # units of the suite may give their own helpers too.
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
      if(NOT rel MATCHES "^(tests|bench|fuzz)/")
        list(APPEND common "<${rel}>")
      endif()
    endif()
  endforeach()
  list(SORT common)
  set(${out} "${common}" PARENT_SCOPE)
endfunction()

# tv_own_pch(<target> <shared pch> HEADERS <headers...> [FOLDERS <dirs...>]):
# the target's own precompiled header when it has units enough and headers
# in common, else the shared one.
function(tv_own_pch target shared)
  cmake_parse_arguments(ARG "" "" "HEADERS;FOLDERS" ${ARGN})
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(units)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
      if(NOT IS_ABSOLUTE ${src})
        set(src ${srcdir}/${src})
      endif()
      list(APPEND units ${src})
    endif()
  endforeach()
  list(LENGTH units count)
  set(enough OFF)
  if(TV_UNITY)
    # Batched, a header of its own pays only where its headers would be
    # parsed by three compiles or more (batches of eight and the units
    # compiled alone): for fewer it costs more to make than it saves.
    set(alone 0)
    foreach(src ${units})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(rel IN_LIST TV_UNITY_LONERS)
        math(EXPR alone "${alone} + 1")
      endif()
    endforeach()
    math(EXPR jobs "(${count} - ${alone} + 7) / 8 + ${alone}")
    if(jobs GREATER_EQUAL 3)
      set(enough ON)
    endif()
  elseif(count GREATER_EQUAL TV_PCH_OWN_MIN_UNITS)
    set(enough ON)
  endif()
  set(common)
  if(enough)
    tv_common_headers(common "${units}" ${ARG_FOLDERS})
  endif()
  if(common)
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS} ${common})
  else()
    target_precompile_headers(${target} REUSE_FROM ${shared})
  endif()
endfunction()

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
    tv_own_pch(${name} tv_pch_widgets HEADERS ${TV_PCH_CORE} ${TV_PCH_WIDGETS})
  elseif(TV_PCH)
    tv_own_pch(${name} tv_pch HEADERS ${TV_PCH_CORE})
  endif()
endfunction()

# The meta-object compiler: a target whose sources declare no Qt meta-object
# (Q_OBJECT, Q_GADGET, Q_NAMESPACE) gets no moc pass at all. Where it ran for
# every target it cost each of them a pass over its sources and an extra unit
# (mocs_compilation) compiled with the precompiled header: a third of a fresh
# build's time went there, for the few dozen targets that need it.
function(tv_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tv_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The targets under the source tree that compile units.
function(tv_compiling_targets out)
  tv_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(found)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A target's own source files of the given extensions, as absolute paths.
function(tv_target_files target pattern out)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(found)
  foreach(src ${srcs})
    if(src MATCHES "^\\$<" OR NOT src MATCHES "${pattern}")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${srcdir}/${src})
    endif()
    list(APPEND found ${src})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tv_automoc_where_needed)
  tv_compiling_targets(targets)
  foreach(target ${targets})
    tv_target_files(${target} "\\.(h|hpp|cpp)$" srcs)
    set(needed OFF)
    foreach(src ${srcs})
      # moc also reads the header beside a unit of the same name.
      set(files ${src})
      if(src MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" beside ${src})
        list(APPEND files ${beside})
      endif()
      foreach(file ${files})
        if(EXISTS ${file})
          file(STRINGS ${file} hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
          if(hit)
            set(needed ON)
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC ${needed})
  endforeach()
endfunction()
