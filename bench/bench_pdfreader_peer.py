"""The PDF for bench_pdfreader and poppler's figure for it.

    /usr/bin/python3 bench_pdfreader_peer.py make PDF MEGABYTES
        writes a one-page PDF of about MEGABYTES MB: a Flate content stream of
        closed curved paths (a fixed pseudo-random drawing), a classic
        cross-reference table
    /usr/bin/python3 bench_pdfreader_peer.py svg PDF SVG
        runs pdftocairo -svg on the first page; prints the seconds it took and
        its peak resident size in KB
"""
import random
import resource
import subprocess
import sys
import time
import zlib


def make(path, megabytes):
    target = megabytes * 1000000
    rng = random.Random(89)
    packer = zlib.compressobj(6)
    packed = []
    size = 0
    while size < target:
        lines = []
        for _ in range(2000):
            x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
            lines.append('%.2f %.2f m' % (x, y))
            for _ in range(8):
                lines.append('%.2f %.2f %.2f %.2f %.2f %.2f c' % tuple(rng.uniform(0, 1000) for _ in range(6)))
            lines.append('h f')
        chunk = packer.compress(('\n'.join(lines) + '\n').encode())
        packed.append(chunk)
        size += len(chunk)
    packed.append(packer.flush())
    data = b''.join(packed)
    out = bytearray(b'%PDF-1.4\n')
    offsets = []
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1000 1000] /Contents 4 0 R >>',
               b'<< /Filter /FlateDecode /Length %d >>\nstream\n' % len(data) + data + b'\nendstream']
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 5\n0000000000 65535 f \n'
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % xref
    with open(path, 'wb') as f:
        f.write(out)


if sys.argv[1] == 'make':
    make(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == 'svg':
    start = time.perf_counter()
    run = subprocess.run(['pdftocairo', '-svg', '-f', '1', '-l', '1', sys.argv[2], sys.argv[3]])
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit(1)
    print(elapsed, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
