#!/usr/bin/env python3
"""A mail server for the tests, on loopback: takes every message (aiosmtpd, Debian's
python3-aiosmtpd) and writes it to FOLDER as N.eml (the bytes as received), with N.envelope
(MAIL FROM, then each RCPT TO, one a line) and, for each text part, N.plain and N.html
decoded. N.eml is written last, under a temporary name renamed into place, so that a reader that
sees it sees all of them. With --login USER:PASSWORD it takes mail only after AUTH with them
(LOGIN or PLAIN, without TLS: loopback only) and writes the user of each mail to N.login; with
--starttls CERT KEY it offers STARTTLS with that certificate and takes mail only after it; with
--smtps CERT KEY it speaks TLS from the first byte (implicit TLS). A mail that came over TLS has
its TLS version in N.tls. Runs until killed.

    mail-receiver.py FOLDER PORT [--login USER:PASSWORD] [--starttls CERT KEY | --smtps CERT KEY]
"""
import argparse
import asyncio
import email
import email.policy
import os
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Keep:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".envelope", "w") as out:
            out.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        if getattr(session, "user", None) is not None:
            with open(base + ".login", "w") as out:
                out.write(session.user + "\n")
        tls = server.transport.get_extra_info("ssl_object")
        if tls is not None:
            with open(base + ".tls", "w") as out:
                out.write(tls.version() + "\n")
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        for part in message.walk():
            kind = part.get_content_type()
            if kind in ("text/plain", "text/html"):
                with open(base + "." + kind.split("/")[1], "w", encoding="utf-8") as out:
                    out.write(part.get_content())
        with open(base + ".tmp", "wb") as out:
            out.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 OK"


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("folder")
    arguments.add_argument("port", type=int)
    arguments.add_argument("--login")
    tls = arguments.add_mutually_exclusive_group()
    tls.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    tls.add_argument("--smtps", nargs=2, metavar=("CERT", "KEY"))
    args = arguments.parse_args()
    options = {}
    if args.login:
        user, password = args.login.split(":", 1)

        def authenticator(server, session, envelope, mechanism, auth_data):
            good = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
                    and auth_data.password == password.encode())
            if good:
                session.user = user
            return AuthResult(success=good)

        options.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
    if args.starttls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.starttls)
        options.update(tls_context=context, require_starttls=True)
    if args.smtps:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.smtps)
        options.update(ssl_context=context)
    controller = Controller(Keep(args.folder), hostname="127.0.0.1", port=args.port, **options)
    controller.start()
    with open(os.path.join(args.folder, "ready"), "w") as out:
        out.write("ready\n")
    try:
        asyncio.new_event_loop().run_forever()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
