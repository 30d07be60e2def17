"""Signing the installer with scripts/sign.sh, with a throwaway self-signed
code-signing certificate made for the test: osslsigncode accepts the
signature (and refuses it once the package is changed), a local time-stamping
server's time stamp is in it, and the signed installer installs exactly as the
unsigned one does. The certificate's password never appears in the output."""

import hashlib
import http.server
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(__file__))
import harness as h  # noqa: E402
from product import SAMPLE_FILES, UNATTENDED, summary  # noqa: E402

SIGN = os.path.join(h.SOURCE, "scripts", "sign.sh")


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, **kw)


def make_certificates(secret):
    """A code-signing certificate as a .pfx with its password file, and a
    time-stamping certificate for the local time-stamping server."""
    password = secrets.token_urlsafe(24)
    pw = os.path.join(secret, "password")
    with open(os.open(pw, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(password + "\n")
    for name, usage in (("signing", "codeSigning"), ("tsa", "critical,timeStamping")):
        r = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-noenc", "-days", "2",
                 "-keyout", os.path.join(secret, name + ".key"), "-out", os.path.join(secret, name + ".pem"),
                 "-subj", "/CN=KORVEL essai %s" % name, "-addext", "extendedKeyUsage=" + usage,
                 "-addext", "keyUsage=critical,digitalSignature"])
        if r.returncode != 0:
            raise RuntimeError("openssl req failed:\n" + r.stdout.decode(errors="replace"))
    pfx = os.path.join(secret, "signing.pfx")
    r = run(["openssl", "pkcs12", "-export", "-inkey", os.path.join(secret, "signing.key"),
             "-in", os.path.join(secret, "signing.pem"), "-out", pfx, "-passout", "file:" + pw])
    if r.returncode != 0:
        raise RuntimeError("openssl pkcs12 failed:\n" + r.stdout.decode(errors="replace"))
    os.remove(os.path.join(secret, "signing.key"))
    return password, pfx, pw


class TimeStampServer:
    """An RFC 3161 time-stamping server on the loopback address, answering
    with `openssl ts -reply`."""

    def __init__(self, secret):
        self.requests = 0
        config = os.path.join(secret, "tsa.cnf")
        with open(config, "w") as f:
            f.write("[tsa]\ndefault_tsa = korvel\n[korvel]\n"
                    "serial = %s\nsigner_cert = %s\nsigner_key = %s\nsigner_digest = sha256\n"
                    "default_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\n"
                    "accuracy = secs:1\ness_cert_id_alg = sha256\n"
                    % (os.path.join(secret, "tsa.serial"), os.path.join(secret, "tsa.pem"),
                       os.path.join(secret, "tsa.key")))
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with tempfile.TemporaryDirectory(dir=secret) as d:
                    with open(os.path.join(d, "q.tsq"), "wb") as f:
                        f.write(query)
                    r = run(["openssl", "ts", "-reply", "-config", config, "-queryfile",
                             os.path.join(d, "q.tsq"), "-out", os.path.join(d, "r.tsr")])
                    reply = open(os.path.join(d, "r.tsr"), "rb").read() if r.returncode == 0 else b""
                server.requests += 1
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def installed(prog, target):
    """The summary line, the status, and every path below the target with the
    digest of each file's contents."""
    r = prog.run({UNATTENDED: prog.os_path(target)})
    found = []
    for rel in h.tree(target):
        path = os.path.join(target, rel)
        found.append((rel, hashlib.sha256(h.read(path)).hexdigest() if os.path.isfile(path) else None))
    return r.stdout, r.returncode, found


def main():
    a = h.arguments("program", "runner", "work", package="the package file the installer carries")
    work = h.fresh_dir(os.path.join(a.work, "signing"))
    c = h.Checks()
    secret = tempfile.mkdtemp(prefix="korvel-sign-")  # outside the build tree, removed at the end
    tsa = None
    try:
        password, pfx, pw = make_certificates(secret)
        tsa = TimeStampServer(secret)
        env = dict(os.environ, KORVEL_SIGN_PFX=pfx, KORVEL_SIGN_PASSWORD_FILE=pw,
                   KORVEL_SIGN_TIMESTAMP_URL=tsa.url)
        signed = os.path.join(work, "KORVEL_Setup.exe")
        r = run([SIGN, a.program, signed], env=env)
        out = r.stdout.decode(errors="replace")
        c.check(r.returncode == 0 and os.path.isfile(signed), "sign.sh signs", out)
        c.check(password not in out, "the password is not in sign.sh's output")
        c.check(tsa.requests == 1, "the time-stamping server was asked once", str(tsa.requests))

        verify = ["osslsigncode", "verify", "-CAfile", os.path.join(secret, "signing.pem"),
                  "-TSA-CAfile", os.path.join(secret, "tsa.pem"), "-in"]
        r = run(verify + [signed])
        out = r.stdout.decode(errors="replace")
        c.check(r.returncode == 0 and "Signature verification: ok" in out and
                "Timestamp Server Signature verification: ok" in out,
                "osslsigncode verify accepts the signature and its time stamp", out)
        r = run(verify + [a.program])
        c.check(r.returncode != 0, "the unsigned installer has no signature to accept")
        tampered = bytearray(h.read(signed))
        package = h.read(a.package)
        at = tampered.find(package)
        c.check(at >= 0, "the package is in the signed installer unchanged")
        tampered[at + len(package) // 2] ^= 0x20
        tampered_path = os.path.join(work, "KORVEL_Setup_modifie.exe")
        with open(tampered_path, "wb") as f:
            f.write(tampered)
        r = run(verify + [tampered_path])
        c.check(r.returncode != 0, "a changed package breaks the signature")
        os.remove(tampered_path)

        # Signing fails, and writes nothing, when the password is wrong or the
        # time-stamping server cannot be reached.
        wrong = os.path.join(secret, "wrong")
        with open(wrong, "w") as f:
            f.write("pas le bon\n")
        for what, extra in (("a wrong password", {"KORVEL_SIGN_PASSWORD_FILE": wrong}),
                            ("no time-stamping server", {"KORVEL_SIGN_TIMESTAMP_URL": "http://127.0.0.1:9/"})):
            failed_out = os.path.join(work, "echec.exe")
            r = run([SIGN, a.program, failed_out], env=dict(env, **extra))
            c.check(r.returncode != 0 and not os.path.exists(failed_out) and
                    not os.path.exists(failed_out + ".partial"),
                    "%s: sign.sh fails and writes nothing" % what, r.stdout.decode(errors="replace"))
            c.check(password not in r.stdout.decode(errors="replace"),
                    "%s: the password is not in the output" % what)

        # The signed installer installs exactly as the unsigned one.
        plain = installed(h.Program(a.program, a.runner), os.path.join(work, "non_signe"))
        sign = installed(h.Program(signed, a.runner), os.path.join(work, "signe"))
        c.check(sign[0] == summary(SAMPLE_FILES, 0).encode() and sign[1] == 0,
                "the signed installer installs", repr(sign[:2]))
        files = [path for path, digest in plain[2] if digest is not None]
        c.check(sign == plain and len(files) == SAMPLE_FILES,
                "the same line, status and tree as the unsigned one",
                "%d and %d entries" % (len(sign[2]), len(plain[2])))
    finally:
        if tsa:
            tsa.close()
        shutil.rmtree(secret, ignore_errors=True)
    shutil.rmtree(work, ignore_errors=True)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
