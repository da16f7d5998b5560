"""Serves the web edition's site folder on localhost and prints its address.
   python3 web/serve.py <site folder> [<port>]   (default: a free port)"""

import functools
import http.server
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print("Serving the web edition at http://127.0.0.1:%d/ (Ctrl+C stops)"
              % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
