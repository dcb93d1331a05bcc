#!/bin/sh
# Makes the test stack's TLS certificate, manifest signing key and update signing key in $1,
# once. The hosts are loopback addresses so that every server can listen on port 443.
set -eu
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# Test builds install update packages into a dpkg root under the stack directory, never into the
# machine. Written on every configure so that it follows the build tree.
cat > "$dir/install-package.sh" <<SCRIPT
#!/bin/sh
set -eu
root="$dir/dpkg-root"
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
