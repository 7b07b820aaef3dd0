# Sourced by the build scripts: brings the data files of the release build
# in build/ up to date (configuring it when it is not), for a build that
# takes its data files from there instead of making them again.
# release_data ROOT JOBS CACHE
release_data() {
  local root="$1" jobs="$2" cache="$3"
  local linux="$root/build"
  if [ ! -f "$linux/build.ninja" ]; then
    cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEMERE_CACHE="$cache" >/dev/null
  fi
  local targets=() target
  for target in tidemere_aquarium_asset tidemere_habitat_assets tidemere_clock_asset tidemere_panel_asset \
                tidemere_pose_model tidemere_gesture_model; do
    if ninja -C "$linux" -t query "$target" >/dev/null 2>&1; then targets+=("$target"); fi
  done
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$linux" -j "$jobs" --target "${targets[@]}"
  fi
}
