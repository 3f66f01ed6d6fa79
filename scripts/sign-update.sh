#!/bin/sh
# Signs an update package for the update check: writes PACKAGE.sig, the
# detached Ed25519 signature of PACKAGE made with the maker's private key.
#
#   scripts/sign-update.sh PRIVATE-KEY.pem Pelto.zip    writes Pelto.zip.sig
#   scripts/sign-update.sh --public-key PRIVATE-KEY.pem  prints the public key
#                                                        for -DPELTO_UPDATE_PUBLIC_KEY
#   scripts/sign-update.sh --new-key PRIVATE-KEY.pem     makes a new key pair
#
# The private key never belongs in the repository.
set -eu

usage() {
    echo "usage: $0 PRIVATE-KEY.pem PACKAGE | --public-key PRIVATE-KEY.pem | --new-key PRIVATE-KEY.pem" >&2
    exit 2
}

[ "$#" -eq 2 ] || usage
case $1 in
    --public-key)
        # The last 32 bytes of the public key's DER form are the key itself.
        openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
        echo
        ;;
    --new-key)
        [ ! -e "$2" ] || { echo "$0: $2 exists already" >&2; exit 1; }
        (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
        ;;
    -*)
        usage
        ;;
    *)
        openssl pkeyutl -sign -rawin -inkey "$1" -in "$2" -out "$2.sig.tmp"
        mv -f "$2.sig.tmp" "$2.sig"
        ;;
esac
