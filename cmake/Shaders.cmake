# The shader build step: GLSL 4.50 stage files are checked and compiled to
# SPIR-V with glslangValidator (OpenGL semantics), cross-compiled to GLSL 4.10
# core and to HLSL shader model 5 with spirv-cross, and embedded as C++
# strings. A shader that does not compile fails the build, and so does HLSL
# that glslang's HLSL front end does not accept (its parse and type check
# stand in for the Windows compiler, which does not run here).
#
# tidemere_shader_programs(<target> SOURCE_DIR <dir> [HEADER_DIR <name>])
#   Every <dir>/*.vert and <dir>/*.frag is compiled. Each <program>.frag is a
#   program; its vertex stage is <program>.vert, or the stage named in the
#   fragment file by a line "// vertex: <name>" (<dir>/<name>.vert; the first
#   such line counts), so two programs can share one vertex stage. Each program gives
#   generated/<name>/<program>.h (<name> defaults to "shaders") declaring
#     namespace tidemere::shaders {
#       extern const char* const <program>_vertex;
#       extern const char* const <program>_fragment;
#     }
#   On Windows the generated source also holds both stages' HLSL and hands
#   each GLSL/HLSL pair to the Direct3D 11 backend when the program starts
#   (gpu::d3d11::register_stage), so callers name only the GLSL.
#   compiled into the static library <target>.

find_program(TIDEMERE_GLSLANG glslangValidator REQUIRED)
find_program(TIDEMERE_SPIRV_CROSS spirv-cross REQUIRED)
set(TIDEMERE_EMBED_SHADER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedShader.cmake)

function(tidemere_shader_programs target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;HEADER_DIR" "" ${ARGN})
  if(NOT ARG_HEADER_DIR)
    set(ARG_HEADER_DIR shaders)
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/generated/${ARG_HEADER_DIR})
  set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/shader_step)
  file(MAKE_DIRECTORY ${out_dir} ${work_dir})
  file(GLOB stages CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.vert ${ARG_SOURCE_DIR}/*.frag)

  # Each stage file: GLSL 4.50 -> SPIR-V -> GLSL 4.10 and HLSL 5.0. The HLSL
  # is checked under a temporary name, so a failed check leaves no output
  # that a later build would take for done.
  set(stage_outputs)
  foreach(stage ${stages})
    get_filename_component(file_name ${stage} NAME)
    get_filename_component(extension ${stage} LAST_EXT)
    string(SUBSTRING ${extension} 1 -1 stage_kind)
    set(spv ${work_dir}/${file_name}.spv)
    set(glsl ${work_dir}/${file_name}.glsl)
    set(hlsl ${work_dir}/${file_name}.hlsl)
    add_custom_command(OUTPUT ${glsl} ${hlsl}
      COMMAND ${TIDEMERE_GLSLANG} -G --quiet -o ${spv} ${stage}
      COMMAND ${TIDEMERE_SPIRV_CROSS} --version 410 --no-es --combined-samplers-inherit-bindings
              --output ${glsl} ${spv}
      COMMAND ${TIDEMERE_SPIRV_CROSS} --hlsl --shader-model 50 --output ${hlsl}.unchecked ${spv}
      COMMAND ${TIDEMERE_GLSLANG} -D -V -e main -S ${stage_kind} --quiet -o ${spv}.hlsl-check ${hlsl}.unchecked
      COMMAND ${CMAKE_COMMAND} -E rename ${hlsl}.unchecked ${hlsl}
      DEPENDS ${stage}
      COMMENT "Compiling shader ${file_name}"
      VERBATIM)
    list(APPEND stage_outputs ${glsl} ${hlsl})
  endforeach()

  set(sources)
  foreach(stage ${stages})
    get_filename_component(program ${stage} NAME_WE)
    get_filename_component(extension ${stage} LAST_EXT)
    if(NOT extension STREQUAL ".frag")
      continue()
    endif()
    # The first line may name a shared vertex stage; re-run the configure when
    # the file changes so a changed name is seen.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stage})
    file(STRINGS ${stage} directive LIMIT_COUNT 1 REGEX "^[ \t]*//[ \t]*vertex:")
    set(vertex ${program})
    if(directive MATCHES "^[ \t]*//[ \t]*vertex:[ \t]*([A-Za-z0-9_]+)")
      set(vertex ${CMAKE_MATCH_1})
    endif()
    if(NOT EXISTS ${ARG_SOURCE_DIR}/${vertex}.vert)
      # The stage files are still compiled (and fail the build when broken);
      # only the program is left out until its vertex stage is named.
      message(WARNING "shader program ${program}: no vertex stage ${ARG_SOURCE_DIR}/${vertex}.vert; "
                      "name it with a line \"// vertex: <name>\" in ${program}.frag")
      continue()
    endif()
    set(header ${out_dir}/${program}.h)
    set(source ${work_dir}/${program}.cpp)
    add_custom_command(OUTPUT ${header} ${source}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program}
              -DVERTEX=${work_dir}/${vertex}.vert.glsl -DFRAGMENT=${work_dir}/${program}.frag.glsl
              -DVERTEX_HLSL=${work_dir}/${vertex}.vert.hlsl -DFRAGMENT_HLSL=${work_dir}/${program}.frag.hlsl
              -DWITH_HLSL=${WIN32}
              -DHEADER=${header} -DSOURCE=${source} -DHEADER_DIR=${ARG_HEADER_DIR}
              -P ${TIDEMERE_EMBED_SHADER_SCRIPT}
      DEPENDS ${work_dir}/${vertex}.vert.glsl ${work_dir}/${program}.frag.glsl
              ${work_dir}/${vertex}.vert.hlsl ${work_dir}/${program}.frag.hlsl ${TIDEMERE_EMBED_SHADER_SCRIPT}
      COMMENT "Embedding shader program ${program}"
      VERBATIM)
    list(APPEND sources ${source} ${header})
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
    if(WIN32)
      target_link_libraries(${target} PUBLIC tidemere_gpu)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_BINARY_DIR}/generated)
  endif()
  # Stages that no program uses are still checked by the build.
  add_custom_target(${target}_stages ALL DEPENDS ${stage_outputs})
  add_dependencies(${target} ${target}_stages)
endfunction()
