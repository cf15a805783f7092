#!/usr/bin/env python3
"""Fails when any of the given files holds the name of an update test hook's
environment variable. Usage: test_hook_names.py <file>..."""
import sys

NAMES = [b"TOLVANE_UPDATE_TEST_CA", b"TOLVANE_UPDATE_TEST_PUBLIC_KEY", b"TOLVANE_UPDATE_TEST_KEEP_RUNNING",
         b"TOLVANE_UPDATE_TEST_DOWNLOAD_LIMIT_S"]


def main():
    found = []
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        found += [f"{path}: {name.decode()}" for name in NAMES if name in data]
    for line in found:
        print(line)
    if not sys.argv[1:]:
        print("no file to search")
        return 2
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
