#!/usr/bin/env python3
# The share of a fill's time spent in the travel search, from a perf
# recording of the bench program:
#   perf record -F 2000 --call-graph dwarf,16384 -o travel.data \
#     build/release/bench/tolvane_bench --benchmark_filter=BM_IconOfManySubpaths --benchmark_min_time=2
#   bench/scripts/travel_share.py travel.data
# A sample counts for the fill when fill_object_runs is on its stack, and for
# the travel search when route::InsideTravel is; the most frequent leaf
# functions of the travel samples follow.
import collections
import subprocess
import sys


def main():
    data = sys.argv[1]
    shown = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    out = subprocess.run(["perf", "script", "-i", data, "-F", "ip,sym"], capture_output=True, text=True).stdout
    samples, cur = [], []
    for line in out.split("\n"):
        if not line.strip():
            if cur:
                samples.append(cur)
                cur = []
            continue
        parts = line.strip().split(None, 1)
        cur.append(parts[1] if len(parts) > 1 else parts[0])
    if cur:
        samples.append(cur)
    fill = sum(1 for s in samples if any("fill_object_runs" in f for f in s))
    travel = [s for s in samples if any("InsideTravel" in f for f in s)]
    print(f"samples {len(samples)} fill {fill} travel {len(travel)} share {len(travel) / max(fill, 1):.3f}")
    for name, n in collections.Counter(s[0] for s in travel).most_common(shown):
        print(f"  {n:6d} {name[:150]}")


if __name__ == "__main__":
    main()
