#!/bin/sh
# Makes the test stack's TLS certificate, manifest signing key and update signing key in $1,
# once, and its two install scripts around the install helper $2. The hosts are loopback
# addresses so that every server can listen on port 443.
set -eu
dir=$1
helper=$2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The scripts are written on every configure so that they follow the build tree.
# The program runs this where a release runs pkexec: while a test holds the install here
# (QUILL_TEST_INSTALL_HOLD names a directory), it writes its arguments to "held" and waits for
# "release", as the password prompt would wait for the user, and writes the helper's exit status
# to "status" at the end.
cat > "$dir/install-update.sh" <<SCRIPT
#!/bin/sh
set -eu
hold="\${QUILL_TEST_INSTALL_HOLD:-}"
[ -n "\$hold" ] || exec "$helper" "\$@"
printf '%s\n' "\$@" > "\$hold/held.part"
mv "\$hold/held.part" "\$hold/held"
i=0
while [ ! -e "\$hold/release" ]; do
  [ \$i -lt 1200 ] || exit 1
  sleep 0.1
  i=\$((i + 1))
done
status=0
"$helper" "\$@" || status=\$?
echo "\$status" > "\$hold/status"
exit "\$status"
SCRIPT
chmod 755 "$dir/install-update.sh"

# The helper's install command: packages go into a dpkg root under the stack directory (or the
# one QUILL_TEST_DPKG_ROOT names, for tests that run side by side), never into the machine.
cat > "$dir/install-package.sh" <<SCRIPT
#!/bin/sh
set -eu
root="\${QUILL_TEST_DPKG_ROOT:-$dir/dpkg-root}"
mkdir -p "\$root/var/lib/dpkg/info" "\$root/var/lib/dpkg/updates" "\$root/var/lib/dpkg/triggers"
touch "\$root/var/lib/dpkg/status" "\$root/var/lib/dpkg/available"
exec dpkg --root="\$root" --log="\$root/dpkg.log" --force-not-root --force-script-chrootless -i "\$1"
SCRIPT
chmod 755 "$dir/install-package.sh"

[ -f "$dir/done" ] && exit 0
cd "$dir"

cat > hosts.env <<HOSTS
MARKET_HOST=127.0.0.11
CDN_HOST=127.0.0.12
API_HOST=127.0.0.13
CHAIN_HOST=127.0.0.14
IMAGE_HOST=127.0.0.15
SOCIAL_HOST=127.0.0.16
HOSTS

# One self-signed certificate for every test host; it is its own trust anchor.
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=quillmarket test stack" \
  -addext "subjectAltName=IP:127.0.0.11,IP:127.0.0.12,IP:127.0.0.13,IP:127.0.0.14,IP:127.0.0.15,IP:127.0.0.16,DNS:localhost" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,digitalSignature,keyEncipherment,keyCertSign" \
  -keyout tls.key -out tls.crt 2>/dev/null

# Runtime manifest signer (Ed25519).
openssl genpkey -algorithm ed25519 -out manifest.key.pem 2>/dev/null
openssl pkey -in manifest.key.pem -pubout -outform DER | tail -c 32 | base64 -w0 > manifest.pub.b64

# Update signer (minisign, no password).
rm -f update.pub update.key
minisign -G -W -p update.pub -s update.key >/dev/null
base64 -w0 update.pub > update.pub.b64

touch done
