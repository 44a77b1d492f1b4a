#!/usr/bin/env bash
# Installs the built programs into a temporary prefix, runs them from there and
# validates what an installed copy ships; then builds the Debian package and
# looks into it. Reuses the build: nothing is compiled here.
#   install.sh BUILD_DIR
set -u
build="$(cd "$1" && pwd)"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
dir="$(mktemp -d)"
gui_pid=
trap '[ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null; rm -rf "$dir"' EXIT
id=example.trevik.velmoran
prefix="$dir/usr"
share="$prefix/share"

cmake --install "$build" --prefix "$prefix" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; exit 1; }
for f in bin/velmoran bin/velmoran-cli share/velmoran/LANGUAGE/English.lng \
         share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
         share/metainfo/$id.metainfo.xml share/man/man1/velmoran.1.gz share/man/man1/velmoran-cli.1.gz \
         share/bash-completion/completions/velmoran-cli; do
    check "installed $f" '[ -f "$prefix/$f" ]'
done

# The installed programs keep their data in the user's data folder, not in bin.
home="$dir/home"
mkdir -p "$home"
run() { env -u XDG_DATA_HOME HOME="$home" "$@"; }
cli="$prefix/bin/velmoran-cli"
out="$(run "$cli" --version)"; rc=$?
check "installed --version" '[ $rc -eq 0 ] && grep -q "product type" <<<"$out"'
out="$(run "$cli" --version)"
check "installed CLI uses ~/.local/share/velmoran" \
    'grep -qxF "application folder: $home/.local/share/velmoran (user)" <<<"$out" || echo "$out"'
touch "$prefix/bin/portable"
check "a portable marker keeps it in bin" \
    'run "$cli" --version | grep -qxF "application folder: $prefix/bin (portable)"'
rm "$prefix/bin/portable"
out="$(run "$cli" profile --json)"; rc=$?
check "installed profile --json" '[ $rc -eq 0 ] && grep -q "\"software_code\":" <<<"$out"'

# Shipped language files are found; the user's file of the same name wins.
printf 'STR18 = shipped Deutsch\r\n' >"$share/velmoran/LANGUAGE/Deutsch.lng"
check "shipped language file" '[ "$(run "$cli" text 18 --language Deutsch)" = "shipped Deutsch" ]'
user_lang="$home/.local/share/velmoran/LANGUAGE"
mkdir -p "$user_lang"
printf 'STR18 = my Deutsch\r\n' >"$user_lang/Deutsch.lng"
check "user's language file wins" '[ "$(run "$cli" text 18 --language Deutsch)" = "my Deutsch" ]'
check "XDG_DATA_HOME moves the folder" \
    '[ "$(env XDG_DATA_HOME="$dir/xdg" HOME="$home" "$cli" text 18 --language Deutsch)" = "shipped Deutsch" ]'

# The window starts offscreen with its folders under the user's data folder.
gui="$prefix/bin/velmoran"
check "velmoran --version" 'run "$gui" --version | grep -q "product type"'
check "velmoran --help" 'run "$gui" --help | grep -q -- "--app-dir DIR"'
check "velmoran --version names the model asked for" 'run "$gui" --product-type 400 --version | grep -q "(product type 400)"'
run "$gui" --no-such-option >/dev/null 2>&1; rc=$?
check "velmoran: unknown option is bad usage" '[ $rc -eq 2 ]'
# start_window FOLDER [ARGS]: starts the window offscreen, waits until FOLDER/PROJECTS
# exists (the window makes its folders first), checks it still runs, ends it.
start_window() {
    local folder="$1"
    shift
    # Not through run(): a backgrounded function is a subshell, and $! would be
    # its PID, not the window's (env execs the program, so here they are one).
    env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen "$gui" "$@" >"$dir/gui.log" 2>&1 &
    gui_pid=$!
    for _ in $(seq 300); do
        [ -d "$folder/PROJECTS" ] && break
        sleep 0.1
    done
    check "the window made its folders in $folder" '[ -d "$folder/PROJECTS" ] || { cat "$dir/gui.log"; false; }'
    check "the window is still running" 'kill -0 "$gui_pid"'
    kill "$gui_pid" 2>/dev/null
    wait "$gui_pid" 2>/dev/null
    check "the window ended" '! pgrep -f "^$gui( |$)" >/dev/null'
    gui_pid=
}
start_window "$home/.local/share/velmoran"
start_window "$dir/chosen" --app-dir "$dir/chosen"
check "nothing was made in bin" '[ ! -e "$prefix/bin/PROJECTS" ]'

# Desktop entry, metainfo and manual pages pass their validators.
check "desktop-file-validate" 'desktop-file-validate "$share/applications/$id.desktop"'
check "appstreamcli validate" 'appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$dir/as.log" || { cat "$dir/as.log"; false; }'
check "the icon is an SVG" 'head -c 200 "$share/icons/hicolor/scalable/apps/$id.svg" | grep -q "<svg"'
for page in velmoran velmoran-cli; do
    zcat "$share/man/man1/$page.1.gz" >"$dir/$page.1"
    check "$page.1 formats without warnings" \
        '[ -z "$(groff -man -ww -z -Tutf8 "$dir/$page.1" 2>&1)" ] || groff -man -ww -z -Tutf8 "$dir/$page.1"'
done
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
for c in $commands; do
    check "manual page describes $c" 'grep -q "^\.SS $(sed "s/-/\\\\\\\\-/g" <<<"$c")\b" "$dir/velmoran-cli.1"'
    check "manual page has the summary of $c" \
        'grep -qF "$("$cli" "$c" --help | sed -n 3p | sed "s/-/\\\\-/g")" "$dir/velmoran-cli.1"'
done
for code in 0 1 2; do
    check "manual page explains exit status $code" 'sed -n "/^\.SH EXIT STATUS/,/^\.SH/p" "$dir/velmoran-cli.1" | grep -qx "\.B $code"'
done

# Bash completion: commands, the command's options, product types, folders.
# complete_with PROGRAM WORDS...: the completions the program's script offers for the last word.
complete_with() {
    bash -c 'source "$1"; fn=_${2//-/_}; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); $fn; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$share/bash-completion/completions/$1" "$@"
}
complete_words() { complete_with velmoran-cli "$@"; }
check "completes commands" 'complete_words velmoran-cli "" | grep -qx check'
check "completes common options" 'complete_words velmoran-cli --app | grep -qx -- --app-dir'
check "completes a command's options" 'complete_words velmoran-cli update-files PROJECTS/Plant1 --d | grep -qx -- --device'
check "completes product types" 'complete_words velmoran-cli --product-type 2 | grep -qx 23'
check "completes lang's subcommands" 'complete_words velmoran-cli lang "" | grep -qx export'
check "completes the window's product types" 'complete_with velmoran velmoran --product-type 40 | grep -qx 400'
check "completes the window's options" 'complete_with velmoran velmoran --pro | grep -qx -- --product-type'

# The Debian package: runtime dependencies, contents, and programs that run from it.
if command -v dpkg-shlibdeps >/dev/null && [ -f "$build/CPackConfig.cmake" ]; then
    (cd "$dir" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir/pkg" >"$dir/cpack.log" 2>&1) ||
        { cat "$dir/cpack.log"; exit 1; }
    deb="$(ls "$dir"/pkg/velmoran_*.deb 2>/dev/null | head -1)"
    check "cpack made velmoran_*.deb" '[ -f "$deb" ]'
    depends="$(dpkg-deb -f "$deb" Depends)"
    # pugixml is linked in (see src/core/CMakeLists.txt), so it is no dependency.
    for lib in libqt6widgets6 libqt6gui6 libqt6core6 libpcre2-8-0 libssl3 libcurl4; do
        check "package depends on $lib" 'grep -q "\b$lib\b" <<<"$depends" || { echo "Depends: $depends"; false; }'
    done
    dpkg-deb -c "$deb" >"$dir/contents"
    for f in usr/bin/velmoran usr/bin/velmoran-cli usr/share/velmoran/LANGUAGE/English.lng \
             usr/share/applications/$id.desktop usr/share/man/man1/velmoran-cli.1.gz; do
        check "package holds $f" 'grep -q " \./$f$" "$dir/contents"'
    done
    dpkg-deb -x "$deb" "$dir/root"
    check "the packaged CLI runs" 'run "$dir/root/usr/bin/velmoran-cli" profile --json | grep -q "\"product_type\":"'
else
    echo "SKIP: package (dpkg-shlibdeps or CPackConfig.cmake missing)"
fi
exit $fail
