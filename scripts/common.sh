# Shared by scripts/run and scripts/test: set-up, ccache and a CMake build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content
JOBS="${JOBS:-$(nproc)}"

# configure_and_build <build-dir> <cmake args...>
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
