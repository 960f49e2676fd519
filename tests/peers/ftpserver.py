#!/usr/bin/python3
"""FTP peer for the tests: anonymous read-only and one user, both rooted at one folder."""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password-file", help="file holding the user's password")
    parser.add_argument("--read-only-user", action="store_true")
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    if args.user:
        with open(args.password_file, encoding="utf-8") as f:
            password = f.read()
        authorizer.add_user(args.user, password, args.root,
                            perm="elr" if args.read_only_user else "elradfmwMT")

    handler = FTPHandler
    handler.authorizer = authorizer
    server = FTPServer((args.host, args.port), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
