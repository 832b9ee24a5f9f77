#!/usr/bin/python3
"""PyNaCl's side of the sealed-box interoperability test.

  nacl_box.py public SECRET                      the X25519 public key of a secret
  nacl_box.py seal SECRET RECIPIENT PLAINTEXT    prints the nonce and the data, one a line
  nacl_box.py open SECRET SENDER NONCE DATA      prints the plaintext, or fails with exit code 1
All keys, nonces, data and plaintexts are standard Base64.
"""
import base64
import sys

import nacl.exceptions
from nacl.public import Box, PrivateKey, PublicKey


def raw(text):
    return base64.b64decode(text, validate=True)


def main(args):
    secret = PrivateKey(raw(args[1]))
    if args[0] == "public":
        print(base64.b64encode(bytes(secret.public_key)).decode())
        return 0
    box = Box(secret, PublicKey(raw(args[2])))
    if args[0] == "seal":
        sealed = box.encrypt(raw(args[3]))
        print(base64.b64encode(sealed.nonce).decode())
        print(base64.b64encode(sealed.ciphertext).decode())
        return 0
    try:
        print(base64.b64encode(box.decrypt(raw(args[4]), raw(args[3]))).decode())
    except nacl.exceptions.CryptoError:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
