#!/usr/bin/env python3
"""tarvik-lsp as a client sees it: a small client of our own starts the
server, opens a source with an error, receives the diagnostic, asks for
hover, definition, references, completion and formatting, edits the text
until the error is gone, sends garbage and a request before initialize,
and shuts the server down. Every byte the server writes to standard output
must belong to a framed message.

    protocol_test.py PATH-TO-tarvik-lsp
"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

SERVER = None


class Client:
    """Frames requests, reads framed messages, keeps every byte read."""

    def __init__(self, env):
        self.proc = subprocess.Popen([SERVER, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.next_id = 0
        self.raw = bytearray()  # all of stdout, to check it is protocol only
        self.stderr = b""
        self._stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._stderr_reader.start()

    def _read_stderr(self):
        self.stderr = self.proc.stderr.read()

    def write(self, data: bytes):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode("utf-8")
        self.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def _read_exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.proc.stdout.read(n - len(data))
            if not chunk:
                raise EOFError("the server closed its output")
            data += chunk
        self.raw += data
        return data

    def receive(self):
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            header += self._read_exactly(1)
        length = None
        for line in header.decode("ascii").split("\r\n"):
            if line.lower().startswith("content-length:"):
                length = int(line.split(":", 1)[1])
        if length is None:
            raise AssertionError("a header without Content-Length: %r" % header)
        return json.loads(self._read_exactly(length).decode("utf-8"))

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.response(self.next_id)

    def response(self, wanted, seen=None):
        """The response to `wanted`; notifications on the way go to `seen`."""
        while True:
            m = self.receive()
            if m.get("id") == wanted and "method" not in m:
                return m
            if seen is not None:
                seen.append(m)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, uri):
        """Waits for the next diagnostics of `uri`."""
        while True:
            m = self.receive()
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                return m["params"]


def position(uri, line, character):
    return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}


class ProtocolTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tarvik_lsp_")
        self.dir = Path(self.tmp.name)
        settings = self.dir / "settings.ini"
        settings.write_text("[Columns]\nColumn1=4\nColumn2=10\nColumn3=24\n")
        env = dict(os.environ, TARVIK_SETTINGS=str(settings))
        self.client = Client(env)

    def tearDown(self):
        if self.client.proc.poll() is None:
            self.client.proc.kill()
            self.client.proc.wait()
        for stream in (self.client.proc.stdin, self.client.proc.stdout, self.client.proc.stderr):
            stream.close()
        self.tmp.cleanup()

    def test_a_whole_session(self):
        c = self.client
        # Garbage first, then a request before initialize: a parse error and
        # "not initialized", and the server is still there.
        c.write(b"this is no message\r\n\r\n")
        garbage = c.receive()
        self.assertEqual(garbage["error"]["code"], -32700)
        self.assertIsNone(garbage["id"])
        early = c.request("textDocument/hover", position("file:///x.psm", 0, 0))
        self.assertEqual(early["error"]["code"], -32002)

        init = c.request("initialize", {"processId": os.getpid(), "rootUri": self.dir.as_uri(), "capabilities": {}})
        caps = init["result"]["capabilities"]
        for provider in ("hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider",
                         "documentFormattingProvider"):
            self.assertTrue(caps[provider], provider)
        self.assertIn("completionProvider", caps)
        c.notify("initialized", {})

        # A source with an error and a name defined in an include file.
        (self.dir / "ports.psm").write_text("leds DSOUT $01\n")
        source = self.dir / "blink.psm"
        text = ("; variant: 3\n"
                "  INCL \"ports.psm\"\n"
                "start: load s0,$01\n"
                "  OUT s0, leds\n"
                "  JUMP strat\n")
        source.write_text(text)
        uri = source.as_uri()
        c.notify("textDocument/didOpen",
                 {"textDocument": {"uri": uri, "languageId": "picoblaze", "version": 1, "text": text}})
        published = c.diagnostics(uri)
        self.assertEqual(published["version"], 1)
        self.assertEqual(len(published["diagnostics"]), 1, published)
        d = published["diagnostics"][0]
        self.assertEqual(d["range"], {"start": {"line": 4, "character": 2}, "end": {"line": 4, "character": 12}})
        self.assertEqual(d["code"], "Undefined")
        self.assertEqual(d["message"],
                         "Undefined: The expression uses a name that is not defined "
                         "(an EQU may only use names defined above it).")

        hover = c.request("textDocument/hover", position(uri, 3, 11))["result"]
        self.assertEqual(hover["contents"]["value"], "leds: output port $01\nDefined in ports.psm, line 1")
        definition = c.request("textDocument/definition", position(uri, 3, 11))["result"]
        self.assertEqual(definition, {"uri": (self.dir / "ports.psm").as_uri(),
                                      "range": {"start": {"line": 0, "character": 0},
                                                "end": {"line": 0, "character": 4}}})
        references = c.request("textDocument/references",
                               dict(position(uri, 2, 1), context={"includeDeclaration": True}))["result"]
        self.assertEqual(sorted((r["uri"] == uri, r["range"]["start"]["line"]) for r in references),
                         [(True, 2)])
        completion = c.request("textDocument/completion", position(uri, 4, 5))["result"]
        labels = [item["label"] for item in completion["items"]]
        self.assertEqual(labels, ["JUMP"])

        # Formatting with the settings file's columns (4, 10, 24).
        edits = c.request("textDocument/formatting",
                          {"textDocument": {"uri": uri}, "options": {"tabSize": 8, "insertSpaces": True}})["result"]
        self.assertEqual([(e["range"]["start"]["line"], e["newText"]) for e in edits],
                         [(1, "    INCL  \"ports.psm\""), (2, "start: LOAD s0, $01"), (3, "    OUT   s0, leds"),
                          (4, "    JUMP  strat")])

        # Fix the typo: the diagnostic goes.
        c.notify("textDocument/didChange",
                 {"textDocument": {"uri": uri, "version": 2},
                  "contentChanges": [{"range": {"start": {"line": 4, "character": 7},
                                                "end": {"line": 4, "character": 12}},
                                      "text": "start"}]})
        published = c.diagnostics(uri)
        self.assertEqual(published["version"], 2)
        self.assertEqual(published["diagnostics"], [])
        references = c.request("textDocument/references",
                               dict(position(uri, 2, 1), context={"includeDeclaration": False}))["result"]
        self.assertEqual([r["range"]["start"]["line"] for r in references], [4])

        # Garbage in the middle of the session: answered, and the server goes on.
        c.write(b"Content-Length: 7\r\n\r\nnotjson")
        self.assertEqual(c.receive()["error"]["code"], -32700)
        self.assertEqual(c.request("textDocument/hover", position(uri, 4, 8))["result"]["contents"]["value"],
                         "start: label at $000\nDefined in line 3")

        self.assertIsNone(c.request("shutdown", None)["result"])
        c.notify("exit", None)
        self.assertEqual(c.proc.wait(timeout=10), 0)
        rest = c.proc.stdout.read()
        self.assertEqual(rest, b"", "bytes after the last message")
        c._stderr_reader.join(timeout=10)
        self.assertEqual(c.stderr, b"")

    def test_end_of_input_without_exit_fails(self):
        c = self.client
        c.request("initialize", {"capabilities": {}})
        c.proc.stdin.close()
        self.assertEqual(c.proc.wait(timeout=10), 1)


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
