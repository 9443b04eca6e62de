#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks that the
# desktop sees it as a desktop program: the menu entry validates, the MIME
# package compiles, the prefix's data folder makes Ferrow the program that
# opens saved results and criteria sets, and opening a saved result the way a
# file manager does (gio open) starts ferrow with the file's path.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}

for tool in cmake desktop-file-validate update-mime-database update-desktop-database xdg-mime gio; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
share=$prefix/share
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# A desktop of our own: no user or system settings take part.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
export XDG_CONFIG_DIRS=$tmp/etc-xdg XDG_DATA_DIRS=$share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_SESSION_DESKTOP || true
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_DIRS"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; exit 1; }
ok "cmake --install into $prefix"

# What was installed.
for f in bin/ferrow bin/ferrow-update; do
  [ -x "$prefix/$f" ] && ok "$f" || fail "$f is missing or not executable"
done
for f in share/applications/ferrow.desktop share/mime/packages/ferrow.xml share/ferrow/help/index.html \
         share/icons/hicolor/scalable/apps/ferrow.svg; do
  [ -f "$prefix/$f" ] && ok "$f" || fail "$f is missing"
done
for size in 16 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/ferrow.png
  if [ ! -f "$icon" ]; then
    fail "icon ${size}x${size} is missing"
  elif ! head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e470d0a1a0a.\{16\}$(printf '%08x%08x' "$size" "$size")$"; then
    fail "icon ${size}x${size} is not a ${size}x${size} PNG"
  fi
done

# The menu entry.
desktop=$share/applications/ferrow.desktop
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
  ok "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# Saved results are files: they go over as paths, as many as were opened.
[ "$exec_line" = "ferrow %F" ] && ok "Exec=$exec_line" || fail "Exec line is '$exec_line'"
[ -x "$prefix/bin/${exec_line%% *}" ] && ok "Exec names the installed program" || fail "Exec names no installed program"

# The MIME package compiles without a word of complaint and knows both globs.
if out=$(update-mime-database "$share/mime" 2>&1) && [ -z "$out" ]; then
  ok "update-mime-database"
else
  fail "update-mime-database: $out"
fi
grep -qx 'application/x-ferrow-saved-result:\*\.ztli' "$share/mime/globs" && ok "*.ztli is a saved result" \
  || fail "*.ztli is not in the compiled globs"
grep -qx 'application/x-ferrow-criteria-set:\*\.criteria' "$share/mime/globs" && ok "*.criteria is a criteria set" \
  || fail "*.criteria is not in the compiled globs"

# Which program opens each type.
update-desktop-database "$share/applications"
for type in application/x-ferrow-saved-result application/x-ferrow-criteria-set; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "the entry does not list $type"
  default=$(xdg-mime query default "$type" 2>&1 || true)
  [ "$default" = "ferrow.desktop" ] && ok "xdg-mime query default $type" \
    || fail "xdg-mime query default $type answered '$default'"
done

# The double click of a file manager: the file's type by the compiled
# database, then the menu entry's command with the file's path. A stand-in
# ferrow first in PATH notes the arguments it was started with.
mkdir -p "$tmp/stub" "$tmp/docs"
cat >"$tmp/stub/ferrow" <<STUB
#!/bin/sh
for a in "\$@"; do echo "\$a"; done >"$tmp/launched"
STUB
chmod +x "$tmp/stub/ferrow"
saved="$tmp/docs/My result.ztli"
cat >"$saved" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict/></plist>
PLIST
type=$(gio info -a standard::content-type "$saved" 2>&1 | sed -n 's/^ *standard::content-type: //p')
[ "$type" = "application/x-ferrow-saved-result" ] && ok "a .ztli file is a saved result to the file manager" \
  || fail "gio gives the type '$type' to a .ztli file"
PATH="$tmp/stub:$PATH" timeout 20 gio open "$saved" 2>"$tmp/open.log" || true
for _ in $(seq 50); do [ -s "$tmp/launched" ] && break; sleep 0.1; done
if [ -s "$tmp/launched" ] && [ "$(cat "$tmp/launched")" = "$saved" ]; then
  ok "opening a saved result starts ferrow with its path"
else
  fail "opening a saved result started: '$(cat "$tmp/launched" 2>/dev/null)' ($(cat "$tmp/open.log"))"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all install checks passed"
