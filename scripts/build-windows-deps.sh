#!/usr/bin/env bash
# Cross-builds the tools' libraries for 64-bit Windows from Debian's source
# packages: pixman, libpng (on Debian's MinGW zlib) and cairo with its win32
# surface and font back end, and pugixml, as static libraries. Built once into
# build-windows/deps/prefix and reused while its stamp file is there and the
# prefix holds every library; a prefix made before a library joined the list
# gets that library alone.
#
# The sources come through apt-get with a deb-src list of our own in
# build-windows/deps/apt; the system's sources are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
deps="$PWD/build-windows/deps"
prefix="$deps/prefix"
host=x86_64-w64-mingw32
stamp="$prefix/.complete"
# Each library with the file its build installs last; a library is built when
# its file is missing.
libraries=(pixman libpng1.6 cairo pugixml)
declare -A installs=(
  [pixman]="$prefix/lib/libpixman-1.a" [libpng1.6]="$prefix/lib/libpng16.a"
  [cairo]="$prefix/lib/libcairo.a" [pugixml]="$prefix/lib/libpugixml.a"
)
missing=()
for name in "${libraries[@]}"; do
  [ -f "${installs[$name]}" ] || missing+=("$name")
done
[ -f "$stamp" ] && [ ${#missing[@]} -eq 0 ] && exit 0
[ ${#missing[@]} -eq 0 ] && { touch "$stamp"; exit 0; }

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev pkg-config dpkg-dev
echo "cross-building ${missing[*]} for Windows into $prefix (once)"

# ---- Debian source packages, through a private deb-src list ------------------
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
# Every source package's upstream tarball is required; where Debian's own
# patch set cannot be fetched, the upstream source is built as it is.
(cd "$deps/src" && apt-get "${apt_options[@]}" -qq source --download-only "${missing[@]}" \
   >"$deps/src/download.log" 2>&1) || true
for name in "${missing[@]}"; do
  if ! ls "$deps/src/${name}"_*.orig.tar.* >/dev/null 2>&1; then
    cat "$deps/src/download.log" >&2
    echo "cannot fetch the Debian source package $name (log: $deps/src/download.log)" >&2
    exit 1
  fi
done

# Unpacks one source package into $deps/src/<name>, with Debian's patches when
# the whole package arrived, else the upstream tarball alone.
unpack() {
  local name=$1 tree="$deps/src/$1"
  rm -rf "$tree"
  local dsc; dsc=$(ls "$deps/src/${name}"_*.dsc 2>/dev/null | head -n 1 || true)
  if [ -n "$dsc" ] && (cd "$deps/src" && dpkg-source --no-check -x "$dsc" "$tree" >/dev/null 2>&1); then
    return
  fi
  local orig; orig=$(ls "$deps/src/${name}"_*.orig.tar.* | head -n 1)
  mkdir -p "$tree"
  tar -xf "$orig" -C "$tree" --strip-components=1
  echo "$name: upstream source without Debian's patches (patch set not available)"
}

# The MinGW-w64 zlib's own pkg-config file serves libpng and cairo.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig"
export PKG_CONFIG_PATH=""
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export CFLAGS="-O2"
jobs=$(nproc)
configure_static=(--host=$host --prefix="$prefix" --enable-static --disable-shared --disable-dependency-tracking)

log="$deps/build.log"
: >"$log"
# Runs one build step with its output in the log; shows the log's end on failure.
step() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "cross-building the Windows libraries failed at: $*" >&2
    exit 1
  fi
}

# Each library is built once; a run that stopped part way resumes at the first
# library not yet installed.

# ---- pixman: the pixel library cairo draws with ------------------------------
if [ ! -f "$prefix/lib/libpixman-1.a" ]; then
  unpack pixman
  cd "$deps/src/pixman"
  step ./configure "${configure_static[@]}" --disable-gtk --disable-libpng --disable-openmp
  step make -j "$jobs" -C pixman install
  step make install-pkgconfigDATA
fi

# ---- libpng: on the MinGW zlib ----------------------------------------------
if [ ! -f "$prefix/lib/libpng16.a" ]; then
  unpack libpng1.6
  cd "$deps/src/libpng1.6"
  step ./configure "${configure_static[@]}"
  step make -j "$jobs" install
fi

# ---- cairo: image surface, PNG output, win32 surface and fonts ---------------
if [ ! -f "$prefix/lib/libcairo.a" ]; then
  unpack cairo
  cd "$deps/src/cairo"
  # Debian's build-system patches serve its own autoreconf; the configure script
  # and makefiles shipped in the source serve this build, so make must not try
  # to regenerate them: every file is dated before the generated ones, and these
  # in the order they are generated.
  find . -exec touch -h -d '2000-01-01' {} +
  touch -d '2001-01-01' aclocal.m4
  touch -d '2002-01-01' configure config.h.in
  find . -name Makefile.in -exec touch -d '2003-01-01' {} +
  step ./configure "${configure_static[@]}" \
    --enable-win32 --enable-win32-font --enable-png \
    --disable-xlib --disable-xlib-xrender --disable-xcb --disable-ft --disable-fc \
    --disable-ps --disable-pdf --disable-svg --disable-script --disable-interpreter \
    --disable-gobject --disable-trace --disable-symbol-lookup --disable-valgrind \
    --disable-gtk-doc
  step make -j "$jobs" -C src install
fi

# ---- pugixml: the XML BSDF files; one source file, built as it is ------------
if [ ! -f "$prefix/lib/libpugixml.a" ]; then
  unpack pugixml
  cd "$deps/src/pugixml"
  mkdir -p "$prefix/include/pugixml" "$prefix/lib"
  step $CXX -O2 -std=c++17 -c src/pugixml.cpp -o pugixml.o
  step cp src/pugixml.hpp src/pugiconfig.hpp "$prefix/include/pugixml/"
  step $AR rcs "$prefix/lib/libpugixml.a" pugixml.o
fi

touch "$stamp"
echo "Windows libraries ready in $prefix"
