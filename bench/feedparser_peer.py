#!/usr/bin/python3
"""The peer's figure for bench/feed_publish: Python's feedparser (Debian's python3-feedparser) parsing
the same generated 1,000-item feed from its bytes. Run:
    build/bench/feed_publish --write-feed=/tmp/feed.xml && /usr/bin/python3 bench/feedparser_peer.py /tmp/feed.xml
"""
import statistics
import sys
import time

import feedparser


def main():
    with open(sys.argv[1], "rb") as f:
        document = f.read()
    runs = []
    for _ in range(9):
        start = time.perf_counter()
        parsed = feedparser.parse(document)
        runs.append(time.perf_counter() - start)
    assert len(parsed.entries) == 1000, len(parsed.entries)
    print(f"feedparser {feedparser.__version__}: {len(document)} bytes, median {statistics.median(runs) * 1000:.1f} ms "
          f"(min {min(runs) * 1000:.1f}, max {max(runs) * 1000:.1f}) over {len(runs)} runs")


if __name__ == "__main__":
    main()
