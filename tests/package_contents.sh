#!/usr/bin/env bash
# Builds the Debian package and checks what it ships and what it needs: the
# program, the menu entry, the icons, the AppStream description and the
# manual, the empty database and payslip layout a first start copies; runtime
# packages only in Depends; the shipped desktop entry and metainfo validate.
set -euo pipefail
build="$1"
cmake --build "$build" --target package >/dev/null
deb="$(ls -t "$build"/qinghe_*.deb | head -1)"
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in \
  ./usr/bin/qinghe \
  ./usr/share/applications/cn.qinghe.Qinghe.desktop \
  ./usr/share/metainfo/cn.qinghe.Qinghe.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/qinghe.svg \
  ./usr/share/icons/hicolor/48x48/apps/qinghe.png \
  ./usr/share/icons/hicolor/128x128/apps/qinghe.png \
  ./usr/share/icons/hicolor/256x256/apps/qinghe.png \
  "./usr/share/qinghe/青禾工资管理系统说明书.html" \
  ./usr/share/qinghe/help/main.png \
  ./usr/share/qinghe/data/zt000.mdb \
  ./usr/share/qinghe/rep/gzbar.frf \
  ./usr/share/doc/qinghe/copyright; do
  grep -qxF "$f" <<<"$contents" || { echo "missing from the package: $f" >&2; exit 1; }
done
# nothing of a build or a user's data: no tests, no config.ini, nothing outside /usr
if grep -E '^\./(etc|opt|home|root|var)/|test_|bench_|config\.ini|createdb|qinghe-demo' <<<"$contents"; then
  echo "the package ships what it should not" >&2
  exit 1
fi

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for p in libqt6widgets6 libqt6printsupport6 libqt6svg6 libsqlite3-0 libzip4 libxlsxwriter libsodium23 fonts-arphic-uming \
  qt6-translations-l10n; do
  grep -q "$p" <<<"$depends" || { echo "Depends lacks $p" >&2; exit 1; }
done
# each name alone, without its version
names="$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | sed '/^$/d')"
if grep -E -- '-dev$|^(libgtest|libgmock|libbenchmark|googletest|cmake|make|g\+\+|gcc|cpp|pkg-config|xvfb|xauth|poppler-utils|imagemagick|xdotool|sqlite3|dpkg-dev|ccache)' <<<"$names"; then
  echo "Depends names a build or test package" >&2
  exit 1
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
desktop-file-validate "$tmp/usr/share/applications/cn.qinghe.Qinghe.desktop"
grep -qx 'Name=青禾工资管理系统' "$tmp/usr/share/applications/cn.qinghe.Qinghe.desktop"
grep -qx 'Categories=Office;Finance;' "$tmp/usr/share/applications/cn.qinghe.Qinghe.desktop"
grep -qx 'Icon=qinghe' "$tmp/usr/share/applications/cn.qinghe.Qinghe.desktop"
appstreamcli validate --no-net "$tmp/usr/share/metainfo/cn.qinghe.Qinghe.metainfo.xml"
# the shipped database is a fresh one: the administrator and nothing else
[ "$(sqlite3 "$tmp/usr/share/qinghe/data/zt000.mdb" "select count(*) from worker")" = 0 ]
[ "$(sqlite3 "$tmp/usr/share/qinghe/data/zt000.mdb" "select opername from operator")" = admin ]
echo "package: ok"
