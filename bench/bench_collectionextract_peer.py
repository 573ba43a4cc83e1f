"""fontTools' figure for bench_collectionextract: reads the collection with
TTCollection and writes every member as FOLDER/PREFIX<index>.ttf, the
tables copied as they are; prints the seconds that took.

    /usr/bin/python3 bench_collectionextract_peer.py COLLECTION FOLDER PREFIX
"""
import sys
import time

from fontTools.ttLib import TTCollection

start = time.perf_counter()
collection = TTCollection(sys.argv[1], lazy=True)
for index, font in enumerate(collection.fonts):
    font.save("%s/%s%d.ttf" % (sys.argv[2], sys.argv[3], index), reorderTables=False)
print(time.perf_counter() - start)
