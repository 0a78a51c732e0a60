#!/usr/bin/env bash
# The installed program, as a Linux user gets it: builds the Debian package,
# installs it, checks its desktop files, and runs the installed program under
# the X session of DISPLAY as two test users: one of the administrators (the
# sudo group), who shares the data in /var/lib/tarnwick-contacts with root,
# and one outside the group, whose program keeps to its private data. The
# same build installed into a staging prefix keeps every file under it.
#
# Changes the machine (a package, two users): for CI and throwaway machines.
# Needs root and DISPLAY (tests/desktop/session.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "tests/install/run.sh needs root" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "tests/install/run.sh needs DISPLAY" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
  desktop-file-utils appstream dpkg-dev file >/dev/null

echo "== package"
# Built as the tests' plain build is (-O2, as Debian builds its packages;
# line tables only), its debugging information stripped from the package;
# with ccache (as CI sets it up) the objects of the plain build serve again.
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DTW_TESTS=OFF -DTW_BENCH=OFF >/dev/null
cmake --build build-pkg -j "$(nproc)" >/dev/null
(cd build-pkg && cpack >/dev/null)
deb=$(ls build-pkg/tarnwick-contacts_*.deb)
dpkg-deb -f "$deb" Depends Installed-Size
apt-get -o DPkg::Lock::Timeout=600 install -y -qq "./$deb" >/dev/null

fail=0
check() { if "$@"; then echo "ok: $*"; else echo "FAILED: $*"; fail=1; fi; }

echo "== desktop files"
check desktop-file-validate /usr/share/applications/tarnwick-contacts.desktop
check desktop-file-validate /etc/xdg/autostart/tarnwick-contacts.desktop
check appstreamcli validate --no-net /usr/share/metainfo/io.github.tarnwick.Contacts.metainfo.xml
check test -x /usr/bin/tarnwick-contacts
check test -x /usr/libexec/tarnwick-contacts/lnch2
check test -f "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tarnwick-contacts/printing.so"
# The printer module's libraries are the package's dependencies.
check sh -c "dpkg-deb -f '$deb' Depends | grep -q libcups2"
check sh -c "dpkg-deb -f '$deb' Depends | grep -q libqt6printsupport6"
check test -f /usr/share/icons/hicolor/scalable/apps/tarnwick-contacts.svg
check test -f /usr/share/icons/hicolor/48x48/apps/tarnwick-contacts.png
check test -f /usr/share/man/man1/tarnwick-contacts.1
check sh -c '/usr/bin/tarnwick-contacts --version | grep -q "^Tarnwick Contacts "'
shared=/var/lib/tarnwick-contacts
check test "$(stat -c %a:%G "$shared")" = "2770:sudo"

echo "== an install into another prefix keeps to it"
check bash tests/install/staging.sh build-pkg

echo "== users"
getent group sudo >/dev/null || groupadd sudo
for u in twadmin twuser; do
  id "$u" >/dev/null 2>&1 || useradd -m -s /bin/sh "$u"
done
usermod -aG sudo twadmin
gpasswd -d twuser sudo >/dev/null 2>&1 || true

# A contact root keeps in the shared data: cut short, as a full disk might
# leave it, so that an administrator's program fills the file up around it.
python3 - "$shared" <<'PY'
import os, struct, sys
shared = sys.argv[1]
name = b"Shared by root".ljust(60)
record = struct.pack("<i", 0x00FFFF80) + name + b" " * 120
with open(os.path.join(shared, "Group0.dat"), "wb") as f:
    f.write(record)
os.chmod(os.path.join(shared, "Group0.dat"), 0o660)
os.chown(os.path.join(shared, "Group0.dat"), 0, __import__("grp").getgrnam("sudo").gr_gid)
PY

settings() {  # user, data location: a valid "Dial.ini" that chooses the shared data or not
  local u=$1 loc=$2 dir="/home/$1/.local/share/Tarnwick Software/TarnwickContacts_Data"
  runuser -u "$u" -- sh -c "umask 077; mkdir -p '$dir'"
  python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<ii14h',0,0,0,0,1,2,0,0,1,0,0,0,0,0,0,$loc))" \
    | runuser -u "$u" -- tee "$dir/Dial.ini" >/dev/null
}
run_as() {  # user: starts the installed program, checks it runs from /usr/bin, stops it
  local u=$1
  runuser -u "$u" -- env -i HOME="/home/$u" USER="$u" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    QT_QPA_PLATFORM=xcb /usr/bin/tarnwick-contacts >"/tmp/tw-install-$u.log" 2>&1 &
  local runner=$! pid="" exe=""
  for _ in $(seq 100); do
    [ -f "/home/$u/.local/share/Tarnwick Software/TarnwickContacts_Data/Group2.dat" ] && break
    sleep 0.1
  done
  sleep 1
  pid=$(pgrep -n -u "$u" -f /usr/bin/tarnwick-contacts || true)
  [ -n "$pid" ] && exe=$(readlink "/proc/$pid/exe" || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  check test "$exe" = /usr/bin/tarnwick-contacts
}
location() {  # user: the data-location field of the user's "Dial.ini"
  python3 -c "import struct,sys; print(struct.unpack('<ii14h', open(sys.argv[1],'rb').read()[:36])[15])" \
    "/home/$1/.local/share/Tarnwick Software/TarnwickContacts_Data/Dial.ini"
}

echo "== an administrator shares the data with root"
settings twadmin 1
run_as twadmin
check test "$(location twadmin)" = 1
check test "$(stat -c %s "$shared/Group0.dat")" = $((30 * 4784))
check sh -c "head -c 18 '$shared/Group0.dat' | tail -c 14 | grep -q 'Shared by root'"
check test "$(stat -c %U:%G:%a "$shared/Group1.dat")" = "twadmin:sudo:660"
check test "$(stat -c %a "/home/twadmin/.local/share/Tarnwick Software/TarnwickContacts_Data")" = 700

echo "== a user outside the administrators keeps to the private data"
settings twuser 1
run_as twuser
check test "$(location twuser)" = 0
check test -f "/home/twuser/.local/share/Tarnwick Software/TarnwickContacts_Data/Group0.dat"
check sh -c "! find '$shared' -user twuser | grep -q ."

echo "== removal keeps the users' data"
apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tarnwick-contacts >/tmp/tw-purge.log 2>&1
check grep -q "/var/lib/tarnwick-contacts" /tmp/tw-purge.log
check test -f "$shared/Group0.dat"
check test ! -e /usr/bin/tarnwick-contacts

exit $fail
