# Libraries of the system: one static library per folder, each publishing only
# its own headers. Every library gets an include root of its own in the build
# tree holding links to its headers under their usual names ("core/X.h"); a
# library sees the roots of what it links and nothing else, so a lower layer
# that includes a header of an upper one fails to compile.

set(TV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# Headers most units of a layer use; parsed once per library.
set(TV_PCH_CORE <QString> <QByteArray> <QList> <QStringList> <QVariant>
    <algorithm> <cmath> <cstdint> <cstring> <functional> <memory> <string> <utility> <vector>)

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
  if(TV_PCH)
    target_precompile_headers(${name} PRIVATE ${TV_PCH_CORE})
  endif()
endfunction()
