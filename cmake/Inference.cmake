# The neural-network runtime: its C header for the build and its shared
# library for the program, both from the pinned npm package that
# scripts/setup.sh unpacks into the cache. The library is copied to
# inference/libonnxruntime.so.1 beside the executable (its soname), where the
# program loads it at run time.
if(NOT TIDEMERE_CACHE)
  set(TIDEMERE_CACHE /var/cache/tidemere)
endif()
set(TIDEMERE_ORT_PACKAGE ${TIDEMERE_CACHE}/npm/onnxruntime-0.4.9/package)
set(TIDEMERE_ORT_INCLUDE
  "${TIDEMERE_ORT_PACKAGE}/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers")
if(WIN32)
  set(TIDEMERE_ORT_LIBRARY ${TIDEMERE_ORT_PACKAGE}/Plugins/Windows/x64/onnxruntime.dll)
else()
  set(TIDEMERE_ORT_LIBRARY ${TIDEMERE_ORT_PACKAGE}/Plugins/Linux/x64/libonnxruntime.so)
endif()
if(NOT EXISTS "${TIDEMERE_ORT_INCLUDE}/onnxruntime_c_api.h" OR NOT EXISTS ${TIDEMERE_ORT_LIBRARY})
  message(FATAL_ERROR "The inference runtime package is missing from ${TIDEMERE_CACHE}: run scripts/setup.sh")
endif()
if(WIN32)
  set(TIDEMERE_ORT_RUNTIME ${TIDEMERE_BIN_DIR}/inference/onnxruntime.dll)
else()
  set(TIDEMERE_ORT_RUNTIME ${TIDEMERE_BIN_DIR}/inference/libonnxruntime.so.1)
endif()
if(NOT TARGET tidemere_inference_runtime)
  add_custom_command(OUTPUT ${TIDEMERE_ORT_RUNTIME}
    COMMAND ${CMAKE_COMMAND} -E copy ${TIDEMERE_ORT_LIBRARY} ${TIDEMERE_ORT_RUNTIME}
    DEPENDS ${TIDEMERE_ORT_LIBRARY}
    COMMENT "Placing the inference runtime (inference/libonnxruntime.so.1)"
    VERBATIM)
  set(ort_licenses ${TIDEMERE_BIN_DIR}/licenses/onnxruntime)
  add_custom_command(OUTPUT ${ort_licenses}/LICENSE ${ort_licenses}/ThirdPartyNotices.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ort_licenses}
    COMMAND ${CMAKE_COMMAND} -E copy ${TIDEMERE_ORT_PACKAGE}/LICENSE ${ort_licenses}/LICENSE
    COMMAND ${CMAKE_COMMAND} -E copy ${TIDEMERE_ORT_PACKAGE}/ThirdPartyNotices.txt ${ort_licenses}/ThirdPartyNotices.txt
    DEPENDS ${TIDEMERE_ORT_PACKAGE}/LICENSE ${TIDEMERE_ORT_PACKAGE}/ThirdPartyNotices.txt
    VERBATIM)
  add_custom_target(tidemere_inference_runtime ALL DEPENDS ${TIDEMERE_ORT_RUNTIME} ${ort_licenses}/LICENSE)
endif()
