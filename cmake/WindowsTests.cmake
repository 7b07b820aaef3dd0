# Tests of the Windows build. Debian ships GoogleTest for MinGW only as
# source (/usr/src/googletest), so it is built here with the program's
# toolchain; the tests run under Wine through the crossing emulator, which
# CTest puts in front of every test command.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# The unit tests whose subject is the same on Windows: the pure modules, the
# settings store on the system's profile functions, the Win32 platform, and
# the readers over the data files the Linux build generated.
set(TIDEMERE_WINDOWS_TESTS
  life_aquarium_test life_clock_placement_test life_fish_activity_test life_fish_responses_test
  life_fish_school_test life_habitat_motion_test life_habitat_placement_test life_habitat_responses_test
  life_interaction_test life_reactions_test life_scene_director_test life_school_invariants_test
  life_trace_row_test
  platform_windows_profile_file_test platform_windows_window_messages_test platform_windows_system_paths_test platform_windows_screen_saver_test
  platform_windows_capture_program_test platform_windows_screen_saver_install_test platform_windows_d3d11_display_test
  platform_windows_microphone_test platform_windows_microphone_absent_test
  platform_windows_camera_test platform_windows_camera_without_media_test platform_windows_notices_dialog_test
  platform_windows_monitor_covers_test
  sensing_gesture_clip_test sensing_gesture_decision_test sensing_pose_input_test sensing_pose_tracker_test
  sensing_replay_test
  app_options_test app_settings_test app_system_events_test
  app_motion_trace_test
  render_render_camera_test render_render_uniforms_test
  render_asset_pack_test render_mesh_payload_test render_texture_payload_test habitat_bank_atlas_test
  habitat_biome_pack_test clock_clock_pack_test overlay_language_pack_test
  gpu_image_format_test gpu_orientation_test gpu_pass_test gpu_pipeline_state_test gpu_resource_test
  gpu_sampler_test gpu_uniform_test
  render_asset_pack_upload_test habitat_biome_pack_upload_test clock_clock_pack_upload_test
  overlay_language_pack_upload_test habitat_habitat_render_assets_test habitat_habitat_render_blocks_test
)
# The Linux INI tests exercise POSIX files (FIFOs, modes, links, killed
# savers); the Windows profile test covers the system's profile functions.
# Left out there: cases about POSIX file modes and links; byte-exact files
# (the system's profile functions end lines with CR LF and lay out sections
# their own way); and numbers beyond the int range, which the system's
# reader wraps instead of saturating. The program relies on none of these
# (the values it reads are range-checked); the Windows profile test checks
# what it does rely on.
set(TIDEMERE_TEST_ARGS_app_settings_test
  "--gtest_filter=-SettingsWrite.NewFileHasEveryKeyInOrder:SettingsWrite.KeepsForeignSectionsAndComments")
# The graphics-layer tests and the uploads of the generated data files run a
# second time against the Direct3D 11 backend, as <test>_d3d11 (the
# graphics-layer fixture picks the backend from TIDEMERE_GPU_BACKEND; its
# test programs come in HLSL that Wine's compiler takes). Left out: tests
# that compile the program's own shaders, which Wine's HLSL compiler cannot
# (the OpenGL runs cover them).
set(TIDEMERE_WINDOWS_D3D11_TESTS
  gpu_image_format_test gpu_orientation_test gpu_pass_test gpu_pipeline_state_test gpu_resource_test
  gpu_sampler_test gpu_uniform_test
  render_asset_pack_upload_test habitat_biome_pack_upload_test clock_clock_pack_upload_test
  overlay_language_pack_upload_test
)
function(tidemere_add_d3d11_tests)
  foreach(test ${TIDEMERE_WINDOWS_D3D11_TESTS})
    if(TARGET ${test})
      add_test(NAME ${test}_d3d11 COMMAND ${test})
      set_tests_properties(${test}_d3d11 PROPERTIES ENVIRONMENT "TIDEMERE_GPU_BACKEND=d3d11")
    endif()
  endforeach()
endfunction()
# The test targets are made by the module folders, after this file.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tidemere_add_d3d11_tests)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh CACHE FILEPATH "Runs a test under Wine")
