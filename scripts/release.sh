#!/bin/bash
# Cuts a release: builds KORVEL_Setup.exe twice (scripts/check-reproducible.sh)
# and refuses to go on when the two builds differ, then fills release/ with
#   KORVEL_Setup.exe          signed when a certificate is configured (the
#                             KORVEL_SIGN_* variables of scripts/sign.sh)
#   KORVEL_Setup.cdx.json     the bill of materials (CycloneDX 1.5) of that exe
#   THIRD-PARTY-NOTICES.txt   the notices the exe also carries inside itself
#   KORVEL_Suppression.cmd    the script that removes what the package installs
#   KORVEL_Installation.cmd   the deployment guide's batch file for a startup
#                             script (or any tool), as the guide gives it
#   deploying.md              the deployment guide
#   SHA256SUMS                the SHA-256 of each of the files above
#
#   scripts/release.sh [PRODUCT_FOLDER]
#
# Without a product folder, the stand-in product is released (for a trial).
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/strict.sh"
cd "$here"

if ! "$here/scripts/check-reproducible.sh" "$@"; then
  echo "release: the two builds differ; nothing released" >&2
  exit 1
fi
build="$here/build/reproducible/one"
release="$here/release"
rm -rf "$release"
mkdir -p "$release"

if [ -n "${KORVEL_SIGN_PFX:-}" ]; then
  "$here/scripts/sign.sh" "$build/src/KORVEL_Setup.exe" "$release/KORVEL_Setup.exe"
  signed="signed"
else
  cp "$build/src/KORVEL_Setup.exe" "$release/KORVEL_Setup.exe"
  signed="not signed: KORVEL_SIGN_PFX is not set"
fi
# The bill of materials names the exe as released, signature included.
/usr/bin/python3 "$here/tools/third_party.py" sbom "$build/generated/third-party.json" \
  "$release/KORVEL_Setup.exe" "$build/assets/korvel.pkg" "$build/host-tools/korvel_pack" \
  "$release/KORVEL_Setup.cdx.json"
cp "$build/generated/THIRD-PARTY-NOTICES.txt" "$build/KORVEL_Suppression.cmd" "$release/"
cp "$here/docs/deploying.md" "$release/deploying.md"
# The guide's batch file, exactly as the guide (and its test) gives it.
/usr/bin/python3 - "$here/docs/deploying.md" "$release/KORVEL_Installation.cmd" <<'PY'
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r"<!-- test: file KORVEL_Installation.cmd -->\n```bat\n(.*?)```\n", text, re.S)
if not m:
    sys.exit("release: the guide has no KORVEL_Installation.cmd")
with open(sys.argv[2], "wb") as f:
    f.write(m.group(1).replace("\n", "\r\n").encode("utf-8"))
PY
(cd "$release" && sha256sum KORVEL_Setup.exe KORVEL_Setup.cdx.json THIRD-PARTY-NOTICES.txt \
  KORVEL_Suppression.cmd KORVEL_Installation.cmd deploying.md > SHA256SUMS)

echo "release: made in $release:"
(cd "$release" && for f in KORVEL_Setup.exe KORVEL_Setup.cdx.json THIRD-PARTY-NOTICES.txt \
    KORVEL_Suppression.cmd KORVEL_Installation.cmd deploying.md SHA256SUMS; do
  printf '  %-26s %10d bytes\n' "$f" "$(stat -c %s "$f")"
done)
echo "release: KORVEL_Setup.exe is $signed; sha256 $(sha256sum "$release/KORVEL_Setup.exe" | cut -d' ' -f1)"
