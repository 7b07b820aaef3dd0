# Sourced by the build scripts.

# Debug information as line tables: backtraces, sanitizer reports and
# profiles keep their file and line, and every build compiles in about
# three fifths of the time full debug information takes.
debug_lines=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
             -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# release_data ROOT JOBS CACHE
# Brings the data files of the release build in build/ up to date
# (configuring it as build.sh release does when it is not), for a build
# that takes its data files from there instead of making them again.
release_data() {
  local root="$1" jobs="$2" cache="$3"
  local linux="$root/build"
  if [ ! -f "$linux/build.ninja" ]; then
    cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${debug_lines[@]}" \
      -DTIDEMERE_CACHE="$cache" >/dev/null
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
