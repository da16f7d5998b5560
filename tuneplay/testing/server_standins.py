"""Sound servers that misbehave, for the end-to-end tests: a unix socket
that takes connections and never says a word, and one that hands each
connection on to a real server only after a delay (a server slow to wake).
Each serves from a thread of its own while it lives (a `with` block)."""

import os
import socket
import threading
import time


class _Listener:
    def __init__(self, path):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(16)
        self.listener.settimeout(0.1)
        self.connections = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def _serve(self):
        while not self.done.is_set():
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.connections.append(connection)
            self.take(connection)

    def take(self, connection):
        pass

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join(5)
        for connection in self.connections:
            connection.close()
        self.listener.close()
        os.unlink(self.path)


class SilentServer(_Listener):
    """Accepts every connection and never answers."""


class SlowServer(_Listener):
    """Passes each connection on to the server at `upstream` (a unix socket
    path) after `delay` seconds, then relays both ways."""

    def __init__(self, path, upstream, delay):
        super().__init__(path)
        self.upstream = upstream
        self.delay = delay

    def take(self, connection):
        threading.Thread(target=self._relay, args=(connection,), daemon=True).start()

    def _relay(self, connection):
        time.sleep(self.delay)
        far = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            far.connect(self.upstream)
        except OSError:
            connection.close()
            return
        self.connections.append(far)

        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        threading.Thread(target=pump, args=(far, connection), daemon=True).start()
        pump(connection, far)
