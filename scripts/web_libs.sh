#!/usr/bin/env bash
# Builds the game's libraries for WebAssembly from Debian's source packages into a prefix, once:
# emscripten's own ports download their sources, which a build machine here cannot do.
# Sourced by scripts/web.sh, which sets: cache (the folder the prefix goes in), jobs.
# Leaves: prefix (the finished prefix), em_config (emscripten's config file).

lib_sources=(libsdl2 libsdl2-mixer bullet sqlite3 imgui)
# Bumped whenever the recipes below change, so an old prefix is not reused.
recipe=7

# deb-src entries for the machine's own Debian sources (the release's suites only), so that
# `apt-get source` works without naming a mirror here.
web_add_deb_src() {
    local list=/etc/apt/sources.list.d/busgame-web-src.sources
    [ -f "$list" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "web: apt-get source needs deb-src entries; adding them needs root" >&2
        exit 1
    fi
    python3 - "$list" <<'EOF'
import glob, re, sys
codename = dict(l.strip().split("=", 1) for l in open("/etc/os-release") if "=" in l)["VERSION_CODENAME"].strip('"')
def ours(suite): return suite == codename or suite.startswith(codename + "-")
stanzas = []
for f in glob.glob("/etc/apt/sources.list.d/*.sources"):
    for st in open(f).read().split("\n\n"):
        lines = [l for l in st.splitlines() if l.strip() and not l.startswith("#")]
        fields = dict((k.strip(), v.strip()) for k, v in (l.split(":", 1) for l in lines if ":" in l))
        if "deb" not in fields.get("Types", "").split():
            continue
        if not any(ours(s) for s in fields.get("Suites", "").split()):
            continue
        fields["Types"] = "deb-src"
        stanzas.append("\n".join(f"{k}: {v}" for k, v in fields.items()))
for f in ["/etc/apt/sources.list"] + glob.glob("/etc/apt/sources.list.d/*.list"):
    try:
        text = open(f).read()
    except OSError:
        continue
    for line in text.splitlines():
        m = re.match(r"\s*deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
        if m and ours(m.group(3)):
            opts = m.group(1) or ""
            stanzas.append(f"Types: deb-src\nURIs: {m.group(2)}\nSuites: {m.group(3)}\nComponents: {m.group(4).strip()}"
                           + ("\n" + opts.strip("[] \n").replace("=", ": ").replace("signed-by", "Signed-By") if opts else ""))
if not stanzas:
    sys.exit("web: no Debian apt source found to mirror as deb-src")
open(sys.argv[1], "w").write("\n\n".join(stanzas) + "\n")
EOF
    apt-get update -qq
}

# The cache key: emscripten's version, each source package's version and the recipe.
web_lib_key() {
    local key="emcc-$(cat /usr/share/emscripten/emscripten-version.txt | tr -d '"\n') recipe-$recipe"
    local p v
    for p in "${lib_sources[@]}"; do
        v=$(apt-cache showsrc --only-source "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
        [ -n "$v" ] || { echo "web: no source package $p (is deb-src set up?)" >&2; exit 1; }
        key+=" $p-$v"
    done
    echo "$key"
}

# A writable copy of Debian's frozen emscripten cache, with a config file of our own pointing at it.
web_em_config() {
    local emcache=$cache/emcache
    if [ ! -f "$emcache/.complete" ]; then
        echo "web: copying emscripten's cache into $emcache"
        rm -rf "$emcache"
        cp -a /usr/share/emscripten/cache "$emcache"
        touch "$emcache/.complete"
    fi
    em_config=$cache/emscripten.config
    sed -e '/^FROZEN_CACHE/d' /usr/share/emscripten/.emscripten >"$em_config.tmp"
    printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$emcache" >>"$em_config.tmp"
    mv "$em_config.tmp" "$em_config"
    export EM_CONFIG=$em_config
    # emcc's JavaScript optimiser needs acorn, which Debian installs outside node's default path.
    export NODE_PATH=/usr/share/nodejs
}

# web_compile OUT "FLAGS" -- FILES...: compiles each file into OUT, $jobs at a time.
web_compile() {
    local out=$1 flags=$2 f name
    shift 3
    mkdir -p "$out"
    for f in "$@"; do
        name=${f#"$work"/}
        printf '%s\0%s\0' "$f" "$out/${name//\//_}.o"
    done | xargs -0 -n 2 -P "$jobs" bash -c \
        'case "$0" in *.cpp) c=em++ ;; *) c=emcc ;; esac; exec $c -O2 -w '"$flags"' -c "$0" -o "$1"' ||
        { echo "web: compiling into $out failed" >&2; exit 1; }
}

# web_pc NAME CFLAGS LIBS: a pkg-config file in the prefix.
web_pc() {
    printf 'prefix=%s\nName: %s\nDescription: %s for the web build\nVersion: 0\nCflags: %s\nLibs: -L${prefix}/lib %s\n' \
        "$prefix" "$1" "$1" "$2" "$3" >"$prefix/lib/pkgconfig/$1.pc"
}

web_build_libs() {
    local key
    key=$(web_lib_key)
    local hash
    hash=$(echo "$key" | sha256sum | cut -c1-16)
    prefix=$cache/libs-$hash
    if [ -f "$prefix/.complete" ]; then
        echo "web: libraries from the cache ($prefix)"
        return 0
    fi
    echo "web: building the libraries into $prefix ($key)"
    local work
    work=$(mktemp -d "$cache/work.XXXXXX")
    rm -rf "$prefix"
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/lib/cmake"
    (cd "$work" && apt-get source -qq "${lib_sources[@]}" >/dev/null 2>"$work/source.log") || {
        cat "$work/source.log" >&2
        exit 1
    }
    local t0 src
    t0=$SECONDS

    # SDL2 as emscripten's own port builds it: its sources compiled straight, with the
    # configuration SDL ships for emscripten. Its CMake configure runs some three hundred test
    # links through emcc, which takes longer than the build.
    src=$(echo "$work"/libsdl2-2*)
    echo "web: SDL2"
    local d files=("$src"/src/*.c)
    for d in atomic audio cpuinfo events file haptic joystick libm locale misc power render \
        render/opengles2 render/software sensor stdlib thread timer video video/yuv2rgb \
        audio/emscripten audio/dummy audio/disk filesystem/emscripten joystick/emscripten locale/emscripten \
        misc/emscripten power/emscripten video/emscripten video/dummy timer/unix loadso/dlopen \
        thread/generic haptic/dummy sensor/dummy; do
        files+=("$src/src/$d"/*.c)
    done
    web_compile "$work/sdl2" "-I$src/include" -- "${files[@]}"
    emar rcs "$prefix/lib/libSDL2.a" "$work"/sdl2/*.o
    mkdir -p "$prefix/include/SDL2"
    cp "$src"/include/*.h "$prefix/include/SDL2/"
    web_pc sdl2 "-I\${prefix}/include/SDL2" "-lSDL2"
    echo "web: SDL2 done ($((SECONDS - t0)) s)"

    # SDL2_mixer likewise: WAV built in, Ogg Vorbis through its bundled stb_vorbis.
    src=$(echo "$work"/libsdl2-mixer-2*)
    echo "web: SDL2_mixer"
    web_compile "$work/mixer" "-I$prefix/include/SDL2 -I$src/include -I$src/src -I$src/src/codecs -DMUSIC_WAV -DMUSIC_OGG -DOGG_USE_STB" \
        -- "$src"/src/*.c "$src"/src/codecs/*.c
    emar rcs "$prefix/lib/libSDL2_mixer.a" "$work"/mixer/*.o
    cp "$src"/include/SDL_mixer.h "$prefix/include/SDL2/"
    web_pc SDL2_mixer "-I\${prefix}/include/SDL2" "-lSDL2_mixer -lSDL2"
    echo "web: SDL2_mixer done ($((SECONDS - t0)) s)"

    # Bullet through its own one-file-per-library sources (single precision, as Debian's).
    src=$(echo "$work"/bullet-3*)
    echo "web: Bullet"
    web_compile "$work/bullet" "-I$src/src" -- "$src"/src/btLinearMathAll.cpp \
        "$src"/src/btBulletCollisionAll.cpp "$src"/src/btBulletDynamicsAll.cpp
    emar rcs "$prefix/lib/libBullet.a" "$work"/bullet/*.o
    mkdir -p "$prefix/include/bullet"
    (cd "$src/src" && cp btBullet*Common.h "$prefix/include/bullet/" &&
        find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents -t "$prefix/include/bullet/" {} +)
    web_pc bullet "-I\${prefix}/include/bullet" "-lBullet"
    echo "web: Bullet done ($((SECONDS - t0)) s)"

    src=$(echo "$work"/sqlite3-3*/)
    echo "web: SQLite"
    # The amalgamation is generated by the host's tools, then compiled for the web.
    (cd "$src" && mkdir -p host && cd host && ../configure --disable-tcl >"$work/sqlite.log" 2>&1 &&
        make sqlite3.c >>"$work/sqlite.log" 2>&1) || { tail -30 "$work/sqlite.log" >&2; exit 1; }
    # Exclusive locking: one page holds the store, and the write-ahead log keeps its index in
    # memory instead of a shared-memory file the browser's file system cannot map.
    # The store runs a handful of statements a level, so SQLite is built for size (-Os and the
    # features it has no use for left out: 150 KB less to download, gzipped).
    web_compile "$work/sqlite" "-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1 \
        -Os -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE \
        -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_JSON \
        -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_GET_TABLE -DSQLITE_DQS=0 \
        -DSQLITE_LIKE_DOESNT_MATCH_BLOBS" -- "$src/host/sqlite3.c"
    emar rcs "$prefix/lib/libsqlite3.a" "$work"/sqlite/*.o
    cp "$src/host/sqlite3.h" "$src/host/sqlite3ext.h" "$prefix/include/"
    web_pc sqlite3 "-I\${prefix}/include" "-lsqlite3"
    echo "web: SQLite done ($((SECONDS - t0)) s)"

    src=$(echo "$work"/imgui-1*/)
    echo "web: Dear ImGui"
    mkdir -p "$prefix/include/imgui" "$prefix/share/imgui/backends" "$work/imgui"
    web_compile "$work/imgui" "" -- "$src"/imgui.cpp "$src"/imgui_draw.cpp "$src"/imgui_tables.cpp \
        "$src"/imgui_widgets.cpp
    emar rcs "$prefix/lib/libimgui.a" "$work"/imgui/*.o
    cp "$src"/*.h "$prefix/include/imgui/"
    cp "$src"/backends/imgui_impl_sdl.* "$src"/backends/imgui_impl_opengl3* "$prefix/share/imgui/backends/"
    web_pc imgui "-I\${prefix}/include/imgui" "-limgui"
    echo "web: Dear ImGui done ($((SECONDS - t0)) s)"

    # Header-only ones from the host's Debian packages, copied so that no -I/usr/include comes along.
    cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
    mkdir -p "$prefix/include/stb"
    cp /usr/include/stb/*.h "$prefix/include/stb/"
    # Debian's libstb is a compiled library; here just the PNG writer the screenshots use.
    printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' >"$work/stb_write.c"
    web_compile "$work/stb" "-I$prefix/include/stb" -- "$work/stb_write.c"
    emar rcs "$prefix/lib/libstb.a" "$work"/stb/*.o
    web_pc stb "-I\${prefix}/include/stb" "-lstb"
    local pkg target
    for pkg in nlohmann_json:nlohmann_json::nlohmann_json CLI11:CLI11::CLI11; do
        target=${pkg#*:}
        pkg=${pkg%%:*}
        mkdir -p "$prefix/lib/cmake/$pkg"
        printf 'if(NOT TARGET %s)\n  add_library(%s INTERFACE IMPORTED)\n  set_target_properties(%s PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "%s/include")\nendif()\nset(%s_FOUND TRUE)\n' \
            "$target" "$target" "$target" "$prefix" "$pkg" >"$prefix/lib/cmake/$pkg/${pkg}Config.cmake"
    done
    # pkg-config files with a relocated prefix must not name the host's folders.
    grep -l /usr/include "$prefix"/lib/pkgconfig/*.pc && { echo "web: a .pc names /usr/include" >&2; exit 1; }
    echo "$key" >"$prefix/versions.txt"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "web: libraries built in $((SECONDS - t0)) s"
}
