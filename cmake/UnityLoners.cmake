# Units compiled alone in a batched build (TV_UNITY): each defines a
# file-local name (a constant, a helper, a fixture type) that another unit of
# its batch defines too. A new unit that meets such a name fails the batched
# build with "redefinition of" or "is ambiguous": give the name a
# file-specific spelling, use the shared one, or list the unit here.
set(TV_UNITY_LONERS
  draft2d/commands/HatchGen.cpp
  draft2d/commands/SpecialLine.cpp
  draft2d/editor/AutoCommand.cpp
  draft2d/editor/Child2DForm.cpp
  draft2d/editor/SnapRaster.cpp
  draft2d/editor/VorCommands.cpp
  draft2d/legacy/GprDatKarkas3D.cpp
  draft2d/legacy/Karkas3DPanel.cpp
  draft2d/legacy/Karkas3DScena.cpp
  draft2d/legacy/UnitMebD.cpp
  draft2d/model/DraftCurves.cpp
  draft2d/model/DraftListOps.cpp
  draft2d/model/DraftScreen.cpp
  draft2d/model/ListIntersect.cpp
  draft2d/model/geom.cpp
  geometry/ContourOffset2d.cpp
  tests/app/test_framerailsopen.cpp
  tests/app/test_framerailsslide.cpp
  tests/app/test_furndbchecks.cpp
  tests/app/test_mainwindowrecovery.cpp
  tests/app/test_startercatalogue.cpp
  tests/app_gl/test_previewdoor_gl.cpp
  tests/core/test_vorparams.cpp
  tests/core/test_vorparamslibs.cpp
  tests/coreui/test_taskdialog.cpp
  tests/doors/test_doorpanels.cpp
  tests/doors/test_doorsmaker.cpp
  tests/doors/test_fragmentkinds.cpp
  tests/doors/test_furnrailslide.cpp
  tests/doors/test_railslide.cpp
  tests/draft2d_commands/test_hatch.cpp
  tests/draft2d_commands/test_speciallines.cpp
  tests/draft2d_editor/test_select_model.cpp
  tests/draft2d_editor/test_select_steps.cpp
  tests/draft2d_legacy/test_karkas_golden.cpp
  tests/draft2d_legacy/test_karkas_kontur.cpp
  tests/draft2d_legacy/test_karkas_panel.cpp
  tests/draft2d_legacy/test_karkas_threads.cpp
  tests/draft2d_legacy/test_panel.cpp
  tests/draft2d_legacy/test_sheetpanels.cpp
  tests/draft2d_legacy/test_unit3d_draw.cpp
  tests/draft2d_model/test_costing_files.cpp
  tests/draft2d_model/test_draftlistops.cpp
  tests/draft2d_model/test_draftpick.cpp
  tests/draft2d_model/test_draftscreen.cpp
  tests/draft2d_model/test_elemedit.cpp
  tests/draft2d_model/test_geom.cpp
  tests/draft2d_model/test_primitives.cpp
  tests/drawings/test_drawingslinks.cpp
  tests/drawings/test_drawingsparams.cpp
  tests/editing/test_contoursmalltools.cpp
  tests/editing/test_contourtools.cpp
  tests/editing/test_contourtransformtools.cpp
  tests/furniture/test_drilling.cpp
  tests/furniture/test_fasteners.cpp
  tests/furniture/test_furninfo.cpp
  tests/geometry/IrregularOutlines.cpp
  tests/geometry/test_contouroffset.cpp
  tests/geometry/test_elements2d.cpp
  tests/geometry/test_elemlist2d.cpp
  tests/geometry/test_fillets.cpp
  tests/geometry/test_geometry2d.cpp
  tests/kernel3d/test_c3dconvert.cpp
  tests/kernel3d/test_camera.cpp
  tests/kernel3d/test_meshes3d.cpp
  tests/kernel3d/test_model.cpp
  tests/kernel3d/test_object3d.cpp
  tests/render_gl/test_glcontrol_gl.cpp
  tests/render_gl/test_renderer_gl.cpp
  tests/render_gl/test_text3d_gl.cpp
  tests/render_gl/test_textures_gl.cpp
)

# Marks the listed units of every target under the source tree. A suite's
# units are batched only when git knows them: a test file added to a checkout
# and not committed (a reviewer's, say) may give its helpers the names ours
# have, and is compiled alone.
function(tv_unity_loners)
  tv_compiling_targets(targets)
  execute_process(COMMAND git ls-files -- tests WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE tracked RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed)
    set(tracked "")
  endif()
  string(REPLACE "\n" ";" tracked "${tracked}")
  foreach(target ${targets})
    get_target_property(srcdir ${target} SOURCE_DIR)
    tv_target_files(${target} "\\.cpp$" srcs)
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      set(alone OFF)
      if(rel IN_LIST TV_UNITY_LONERS)
        set(alone ON)
      elseif(srcdir MATCHES "/tests$" AND NOT rel IN_LIST tracked)
        set(alone ON)
      endif()
      if(alone)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
