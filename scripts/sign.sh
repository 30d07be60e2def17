#!/bin/bash
# Signs the installer with Authenticode, so that Windows shows its maker and
# SmartScreen lets it run.
#
#   scripts/sign.sh IN.exe OUT.exe
#
#   KORVEL_SIGN_PFX            the code-signing certificate with its private
#                              key, as a PKCS#12 (.pfx) file
#   KORVEL_SIGN_PASSWORD_FILE  a file holding the .pfx file's password (its
#                              first line); the password is handed to
#                              osslsigncode by file, never on a command line
#   KORVEL_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping server;
#                              the signature then stays valid after the
#                              certificate expires
#
# OUT.exe is written only when signing succeeded. IN.exe is left unchanged.
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"

fail() { echo "sign.sh: $*" >&2; exit 1; }
[ $# -eq 2 ] || fail "usage: scripts/sign.sh IN.exe OUT.exe"
in=$1 out=$2
[ -f "$in" ] || fail "no such file: $in"
[ -n "${KORVEL_SIGN_PFX:-}" ] || fail "KORVEL_SIGN_PFX must name the certificate file (.pfx)"
[ -n "${KORVEL_SIGN_PASSWORD_FILE:-}" ] || fail "KORVEL_SIGN_PASSWORD_FILE must name the file holding its password"
[ -r "$KORVEL_SIGN_PFX" ] || fail "cannot read the certificate file named by KORVEL_SIGN_PFX"
[ -r "$KORVEL_SIGN_PASSWORD_FILE" ] || fail "cannot read the password file named by KORVEL_SIGN_PASSWORD_FILE"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/setup.sh installs it)"

args=(sign -pkcs12 "$KORVEL_SIGN_PFX" -readpass "$KORVEL_SIGN_PASSWORD_FILE" -h sha256
      -n "Installation de KORVEL - Vantorel")
if [ -n "${KORVEL_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$KORVEL_SIGN_TIMESTAMP_URL")
fi

# Signed beside the output first, so that a failed signing leaves no OUT.exe.
partial="$out.partial"
rm -f "$partial"
if ! osslsigncode "${args[@]}" -in "$in" -out "$partial"; then
  rm -f "$partial"
  fail "osslsigncode could not sign $in"
fi
mv -f "$partial" "$out"
echo "sign.sh: signed $out"
