#!/usr/bin/env python3
"""A local stand-in for the title services, answering as MusicBrainz's /ws/2/discid and
gnudb's CDDB-over-HTTP script do. Usage: lookup_stand_in.py MODE PORTFILE LOGFILE
MODE: musicbrainz | gnudb (good answers), or a fault: http500, garbage, cddb-error, slow.
Each request is logged as "<monotonic seconds> <user agent> <path>" to LOGFILE."""
import http.server
import json
import sys
import time
import urllib.parse

MODE, PORT_FILE, LOG_FILE = sys.argv[1:4]
TRACKS = 12


def musicbrainz(disc_id):
    tracks = [{"position": n, "number": str(n), "title": f"Song {n}",
               "artist-credit": [{"name": "The Stand-ins", "joinphrase": ""}]}
              for n in range(1, TRACKS + 1)]
    tracks[1]["artist-credit"] = [{"name": "A Guest", "joinphrase": " & "},
                                  {"name": "The Stand-ins", "joinphrase": ""}]
    other = {"format": "CD", "discs": [{"id": "another-disc-id"}],
             "tracks": [{"title": "Wrong medium"}]}
    medium = {"format": "CD", "discs": [{"id": disc_id}], "tracks": tracks}
    return {"id": disc_id, "releases": [{
        "title": "Stand-in Album",
        "artist-credit": [{"name": "The Stand-ins", "joinphrase": ""}],
        "media": [other, medium]}]}


def cddb(command):
    words = command.split(" ")
    if words[:2] == ["cddb", "query"]:
        return f"200 rock {words[2]} The Stand-ins / Stand-in Album\r\n"
    if words[:2] == ["cddb", "read"]:
        lines = ["210 rock " + words[3], "# xmcd", "DISCID=" + words[3],
                 "DTITLE=The Stand-ins / Stand-", "DTITLE=in Album"]
        lines += [f"TTITLE{n}=Song {n + 1}" for n in range(TRACKS)]
        lines[5] = "TTITLE0=Song"
        lines.insert(6, "TTITLE0= 1")
        return "\r\n".join(lines + ["EXTD=", "."]) + "\r\n"
    return "500 Command syntax error\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="text/plain"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with open(LOG_FILE, "a") as log:
            log.write(f"{time.monotonic():.3f} {self.headers.get('User-Agent')} {self.path}\n")
        url = urllib.parse.urlsplit(self.path)
        if MODE == "slow":
            time.sleep(8)
            return self.answer(200, "{}")
        if MODE == "http500":
            return self.answer(500, "Internal Server Error")
        if MODE == "garbage":
            return self.answer(200, "{ not json", "application/json")
        if url.path.startswith("/ws/2/discid/"):
            disc_id = url.path.rsplit("/", 1)[1]
            return self.answer(200, json.dumps(musicbrainz(disc_id)), "application/json")
        if url.path == "/cddb.cgi":
            if MODE == "cddb-error":
                return self.answer(200, "403 Database entry is corrupt\r\n")
            query = urllib.parse.parse_qs(url.query)
            return self.answer(200, cddb(query.get("cmd", [""])[0]))
        return self.answer(404, "not found")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(PORT_FILE + ".new", "w") as port:
    port.write(str(server.server_address[1]))
import os
os.rename(PORT_FILE + ".new", PORT_FILE)
server.serve_forever()
