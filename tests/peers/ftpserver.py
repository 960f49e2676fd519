#!/usr/bin/python3
"""FTP peer for the tests: anonymous read-only and one user, both rooted at one folder.

Options shape the server for the engine's tests: another listen address (::1), no MLSD,
DOS-style listings, extra listing lines (hostile names) and throttled data (abort tests)."""
import argparse
import logging
import os
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def dos_line(fs, basedir, name):
    st = fs.lstat(os.path.join(basedir, name))
    stamp = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
    if fs.isdir(os.path.join(basedir, name)):
        return "%s       <DIR>          %s\r\n" % (stamp, name)
    return "%s %20d %s\r\n" % (stamp, st.st_size, name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password-file", help="file holding the user's password")
    parser.add_argument("--read-only-user", action="store_true")
    parser.add_argument("--no-mlsd", action="store_true", help="offer LIST only")
    parser.add_argument("--dos-listing", action="store_true", help="LIST in the DOS/IIS format")
    parser.add_argument("--listing-line", action="append", default=[], help="a line added to every LIST")
    parser.add_argument("--throttle", type=int, default=0, help="data bytes per second each way")
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    if args.user:
        with open(args.password_file, encoding="utf-8") as f:
            password = f.read()
        authorizer.add_user(args.user, password, args.root,
                            perm="elr" if args.read_only_user else "elradfmwMT")

    class Filesystem(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            if args.dos_listing:
                for name in listing:
                    yield dos_line(self, basedir, name).encode("utf8", self.cmd_channel.unicode_errors)
            else:
                yield from super().format_list(basedir, listing, ignore_err)
            for line in args.listing_line:
                yield (line + "\r\n").encode("utf8", self.cmd_channel.unicode_errors)

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.abstracted_fs = Filesystem
    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        Handler.dtp_handler = Throttled
    server = FTPServer((args.host, args.port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
