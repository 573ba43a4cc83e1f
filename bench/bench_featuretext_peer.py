"""fontTools' figure for bench_featuretext: builds about MEGABYTES of feature
file text (lookups of glyph substitutions and kerning pairs, with comments
and strings, like the OTLFD text of the benchmark) and times feaLib's lexer
over all of it; prints the seconds the lexing took and the token count.

    /usr/bin/python3 bench_featuretext_peer.py MEGABYTES
"""
import sys
import time

from fontTools.feaLib.lexer import Lexer


def feature_text(megabytes):
    parts = []
    size = 0
    n = 0
    while size < megabytes * 1000000:
        block = ('# block %d\n'
                 'lookup liga%d {\n'
                 '  lookupflag IgnoreMarks;\n'
                 '  sub f i by f_i;\n'
                 '  sub [a b c.sc] by [a.alt b.alt uni0063];\n'
                 '  pos T o -%d;\n'
                 '  pos @caps @round <0 0 -%d 0>;\n'
                 '} liga%d;\n'
                 'feature ss01 { featureNames { name "Set %d"; }; lookup liga%d; } ss01;\n') % (
                     n, n, n % 100, n % 50, n, n, n)
        parts.append(block)
        size += len(block)
        n += 1
    return ''.join(parts)


text = feature_text(float(sys.argv[1]))
start = time.perf_counter()
tokens = 0
for _ in Lexer(text, 'bench.fea'):
    tokens += 1
print(time.perf_counter() - start, tokens)
