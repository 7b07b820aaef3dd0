# How long the slow tests take (seconds of a release run), so that CTest
# starts them first in a clean build: in a parallel run the short tests then
# fill the other cores while the long ones run, instead of the long ones
# running alone at the end. Every other test counts 1, except the tests that
# run alone (RUN_SERIAL), which count 0 and so come last: by then only
# short tests are left to be waited for, and the first runs of the program
# have filled the shader cache (a cold one stalls the first frames for
# seconds, and these tests follow sound and input in real time). CTest keeps
# measured costs of its own in Testing/ after a run and prefers those; the
# figures here only order a build's first run, so rough ones do.
set(TIDEMERE_TEST_COSTS
  app_clap_count_program_test 0
  app_panel_program_test 0
  app_false_alarm_program_test 0
  app_program_test 37
  app_replay_program_test 32
  app_device_switching_program_test 25
  sensing_microphone_body_test 17
  life_school_invariants_test 12
  app_scene_capture_test 10
  tools_gesture_net_test 14
  clock_clock_capture_test 9
  app_xscreensaver_hack_test 8
  tools_asset_gen_test 8
  platform_window_test 8
  render_layered_frame_test 7
  sensing_camera_body_test 7
  platform_windows_capture_program_test 8
  platform_windows_screen_saver_test 7
  render_render_scene_test 5
  habitat_habitat_render_frame_test 4
  app_visibility_test 4
  app_status_line_capture_test 3
  tools_model_convert_test 3
  app_panel_capture_test 2
  gpu_shader_step_test 2
  tools_gesture_camera_test 2
  tools_clock_gen_test 2
  app_window_manners_test 2
)
set(name_or_cost "")
foreach(item ${TIDEMERE_TEST_COSTS})
  if(name_or_cost STREQUAL "")
    set(name_or_cost ${item})
  else()
    set(TIDEMERE_TEST_COST_${name_or_cost} ${item})
    set(name_or_cost "")
  endif()
endforeach()
unset(name_or_cost)
