"""A one-connection peer for the network tests.

Listens on a free port of 127.0.0.1 and prints the port; takes one connection, reads what the
client sends (the header block and Content-Length bytes of body), sends the reply given as the
first argument (Python escapes allowed) and closes. The request it read goes to the file named
by the second argument before the reply is sent.
"""
import socket
import sys

reply = sys.argv[1].encode("latin-1").decode("unicode_escape").encode("latin-1")
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.settimeout(10)
data = b""
while b"\r\n\r\n" not in data:
    chunk = connection.recv(4096)
    if not chunk:
        break
    data += chunk
head, _, body = data.partition(b"\r\n\r\n")
length = 0
for line in head.split(b"\r\n")[1:]:
    name, _, value = line.partition(b":")
    if name.strip().lower() == b"content-length":
        length = int(value.strip())
while len(body) < length:
    chunk = connection.recv(4096)
    if not chunk:
        break
    body += chunk
with open(sys.argv[2], "wb") as out:
    out.write(head + b"\r\n\r\n" + body)
try:
    connection.sendall(reply)
except OSError:
    pass  # the client gave up on its request: nothing to answer
connection.close()
